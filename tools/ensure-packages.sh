#!/bin/sh
# ensure-packages.sh GROUP...
# Installs the Debian packages that a group of make targets needs, when they
# are missing: with apt-get as root, else it names them and fails. Each
# package is looked up by its own name in dpkg's database, and the package
# lists are updated only when something must be installed.
#   base     building VELDRO and mkareadat: make demo
#   tests    the test suites, the man page, example and package checks: make test
#   lint     lintian over the .deb in the package check (CI)
#   tidy     clang-tidy
#   windows  the Windows build and its tests under wine
set -eu
command -v dpkg-query >/dev/null 2>&1 || exit 0  # not Debian: CMake says what it cannot find
missing=""
need() {
  for package in "$@"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) || status=""
    [ "$status" = installed ] || missing="$missing $package"
  done
}
for group in "$@"; do
  case $group in
    base) need cmake g++ make nlohmann-json3-dev ;;
    tests) need libgtest-dev groff-base dpkg-dev logrotate python3-jsonschema ;;
    lint) need lintian ;;
    tidy) need clang-tidy ;;
    windows) need g++-mingw-w64-x86-64 wine64 wine googletest nlohmann-json3-dev ;;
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
