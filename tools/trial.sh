#!/bin/sh
# trial.sh [JOBS]: what a new user does on a bare machine, from this tree's
# last commit: a clean clone in a folder only its owner may enter (as a home
# is on Debian, as mktemp -d makes one), then the README's two commands,
# make demo and make test. Work that is not committed is not tried.
#
# As root the trial runs twice: as root, whose run installs the packages
# the commands need, then as a user made for it, who clones the commit into
# its 0700 home (below the trial's folder) and runs both commands there with
# a login's PATH, which has no /usr/sbin. The user and its home are removed
# at the end. HTICK_BIN and MAXIMUS_ROOT reach the user's run where they are
# set. Any other user runs the trial once, as itself.
set -eu
jobs=${1-}
top=$(git rev-parse --show-toplevel)
trial=$(mktemp -d)
user=""
cleanup() {
  status=$?
  if [ -n "$user" ]; then
    userdel "$user" || { echo "trial: the user $user could not be removed" >&2; status=1; }
  fi
  rm -rf "$trial"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
chmod 700 "$trial"
git clone --quiet --no-hardlinks "$top" "$trial/veldro"
(
  cd "$trial/veldro"
  echo "trial: a clone of $(git log -1 --format='%h %s') in $trial (mode 0700), as $(id -un)"
  make demo ${jobs:+JOBS=$jobs}
  make test ${jobs:+JOBS=$jobs}
  echo "trial: make demo and make test pass as $(id -un) in a clean clone below a 0700 folder"
)
[ "$(id -u)" -eq 0 ] || exit 0

# A user of its own, under a name no other account has. Its home is below
# the trial's folder, which it may pass through.
n=0
while id "veldro-trial$n" > /dev/null 2>&1; do n=$((n + 1)); done
home=$trial/home
chmod 711 "$trial"
useradd --create-home --home-dir "$home" --shell /bin/sh --user-group "veldro-trial$n"
user=veldro-trial$n
chmod 700 "$home"
# The commit as a bundle, a plain file the user may clone from: git refuses
# to read a repository that another user owns.
git -C "$trial/veldro" bundle create --quiet "$trial/veldro.bundle" HEAD
chmod 644 "$trial/veldro.bundle"
passed=""
for name in HTICK_BIN MAXIMUS_ROOT; do
  eval "value=\${$name-}"
  [ -z "$value" ] || passed="$passed $name=$value"
done
# shellcheck disable=SC2086
runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" SHELL=/bin/sh LANG=C.UTF-8 \
  PATH=/usr/local/bin:/usr/bin:/bin $passed sh -c '
    set -eu
    git -c advice.detachedHead=false clone --quiet "$1" "$HOME/veldro"
    cd "$HOME/veldro"
    echo "trial: a clone of $(git log -1 --format="%h %s") in $HOME (mode $(stat -c %a "$HOME")), as $(id -un)"
    make demo ${2:+JOBS=$2}
    make test ${2:+JOBS=$2}
    echo "trial: make demo and make test pass as $(id -un), who is not root, in a clean clone in its 0700 home"
  ' sh "$trial/veldro.bundle" "$jobs"
echo "trial: make demo and make test pass as root and as $user, a user who is not root"
