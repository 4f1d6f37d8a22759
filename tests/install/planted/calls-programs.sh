#!/bin/sh
# A test script for check-commands.sh to refuse with test-commands.list
# beside it: cmp is called but not listed, and so is a program looked for
# with command -v that is not installed; sh is listed with a group that does
# not install it, sed with a package that does not hold it.
sh -c 'sed -n 1p "$0" | cmp -s - "$0"' "$0"
if [ -n "$(command -v no-such-program-veldro)" ]; then
  no-such-program-veldro
fi
