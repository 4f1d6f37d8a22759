#!/bin/sh
# trial.sh [JOBS]: what a new user does on a bare machine, from this tree's
# last commit: a clean clone in a folder only its owner may enter (as root's
# 0700 home is on Debian, as mktemp -d makes one), then the README's two
# commands, make demo and make test. Work that is not committed is not tried.
set -eu
top=$(git rev-parse --show-toplevel)
trial=$(mktemp -d)
trap 'rm -rf "$trial"' EXIT
chmod 700 "$trial"
git clone --quiet --no-hardlinks "$top" "$trial/veldro"
cd "$trial/veldro"
echo "trial: a clone of $(git log -1 --format='%h %s') in $trial (mode 0700)"
make demo ${1:+JOBS=$1}
make test ${1:+JOBS=$1}
echo "trial: make demo and make test pass in a clean clone below a 0700 folder"
