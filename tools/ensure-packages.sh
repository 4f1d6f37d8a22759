#!/bin/sh
# ensure-packages.sh GROUP...
# Installs the Debian packages that a group of make targets needs, when they
# are missing: with apt-get as root, else it names them and fails.
#   base     building VELDRO and its tests
#   docs     the man page check
#   tidy     clang-tidy
#   windows  the Windows build and its tests under wine
set -eu
missing=""
need() {  # need PACKAGE [COMMAND]: missing when COMMAND (or the package) is not there
  if [ $# -gt 1 ]; then
    command -v "$2" >/dev/null 2>&1 && return 0
  elif command -v dpkg >/dev/null 2>&1; then
    dpkg -s "$1" >/dev/null 2>&1 && return 0
  else
    return 0  # not Debian: CMake says what it cannot find
  fi
  missing="$missing $1"
}
for group in "$@"; do
  case $group in
    base) need cmake cmake; need g++ g++; need make make; need libgtest-dev ;;
    docs) need groff-base groff ;;
    tidy) need clang-tidy clang-tidy ;;
    windows) need g++-mingw-w64-x86-64 x86_64-w64-mingw32-g++-posix; need wine64 wine; need wine wine; need googletest ;;
    *) echo "ensure-packages.sh: unknown group $group" >&2; exit 2 ;;
  esac
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  # shellcheck disable=SC2086
  apt-get install -y -q --no-install-recommends $missing
else
  echo "missing packages:$missing" >&2
  echo "install them with: sudo apt-get install$missing" >&2
  exit 1
fi
