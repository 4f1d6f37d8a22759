#!/bin/sh
# check-scripts.sh SOURCE_DIR
# The project's shell scripts, the tests', the tools' and CI's, as
# ShellCheck reads them: nothing of severity warning or worse (its notes
# and style remarks are left to the reader). Skipped (exit 77), saying so,
# where it is not installed. The planted scripts, made to be refused by
# other checks, are left out.
set -eu
source=$1
if ! command -v shellcheck > /dev/null 2>&1; then
  echo "SKIP: shellcheck is not installed (Debian's package shellcheck, of the group tests:" \
    "sh tools/ensure-packages.sh tests): the shell scripts are not checked"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
find "$source/tests" "$source/tools" -name planted -prune -o -name '*.sh' -print | sort > "$scratch/scripts"
[ -f "$source/.ci/run" ] && echo "$source/.ci/run" >> "$scratch/scripts"
[ "$(wc -l < "$scratch/scripts")" -ge 5 ] || { echo "FAIL: too few scripts found below $source" >&2; exit 1; }
status=0
# shellcheck disable=SC2046
shellcheck --severity=warning --format=gcc $(cat "$scratch/scripts") > "$scratch/found" 2>&1 || status=$?
if [ "$status" -ne 0 ] || [ -s "$scratch/found" ]; then
  cat "$scratch/found" >&2
  echo "FAIL: shellcheck warns of the scripts above (exit $status)" >&2
  exit 1
fi
echo "shellcheck: no warning in $(wc -l < "$scratch/scripts" | tr -d ' ') shell scripts"
