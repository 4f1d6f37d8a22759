#!/bin/sh
# ensure-packages.sh GROUP...
# ensure-packages.sh --list GROUP...
# Installs the Debian packages that a group of make targets needs, when they
# are missing: with apt-get as root; any other user is told what to install
# (and with which command) and the script fails, with nothing tried. Each
# package is looked up by its own name in dpkg's database, and the package
# lists are updated only when something must be installed. --list prints the
# groups' packages, one a line, and installs nothing. The programs the tests
# call, and the group of each, are listed in tests/install/test-commands.list.
#   base     building VELDRO and mkareadat: make demo
#   tests    the test suites, the man page, example and package checks: make test
#   package  the .deb's Depends and stripped programs: make package
#   lint     lintian over the .deb in the package check (CI)
#   tidy     clang-tidy (it reads the Windows files too: add windows)
#   format   clang-format
#   windows  the Windows build and its tests under wine
set -eu
list=no
if [ "${1-}" = --list ]; then
  list=yes
  shift
elif ! command -v dpkg-query >/dev/null 2>&1; then
  exit 0  # not Debian: CMake says what it cannot find
fi
missing=""
need() {
  for package in "$@"; do
    if [ "$list" = yes ]; then
      echo "$package"
      continue
    fi
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) || status=""
    [ "$status" = installed ] || missing="$missing $package"
  done
}
for group in "$@"; do
  case $group in
    base) need cmake g++ make nlohmann-json3-dev ;;
    tests) need libgtest-dev groff-base dpkg-dev logrotate file binutils binkd strace python3 python3-jsonschema systemd shellcheck ;;
    package) need dpkg-dev file binutils ;;
    lint) need lintian ;;
    tidy) need clang-tidy ;;
    format) need clang-format ;;
    windows) need g++-mingw-w64-x86-64 wine64 wine googletest groff-base nlohmann-json3-dev ;;
    *) echo "ensure-packages.sh: unknown group $group" >&2; exit 2 ;;
  esac
done
[ "$list" = no ] || exit 0
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  # shellcheck disable=SC2086
  apt-get install -y -q --no-install-recommends $missing
  case " $missing " in
    *" binkd "*)
      # Debian's binkd package enables and starts its daemon, which listens
      # on every address; the tests start binkd themselves, on the loopback.
      if command -v systemctl >/dev/null 2>&1; then
        systemctl disable --now binkd.service >/dev/null 2>&1 || true
      fi
      echo "binkd.service is left disabled: systemctl enable --now binkd.service runs binkd as a service"
      ;;
  esac
else
  # Only root installs: a user is told what to install, and nothing is tried.
  echo "missing packages:$missing" >&2
  if [ "$(id -u)" -ne 0 ]; then
    echo "these are installed as root: apt-get install$missing (sudo apt-get install$missing where sudo is set up)," >&2
    echo "then run the same make command again as this user" >&2
  else
    echo "no apt-get here: install them with this system's package tool" >&2
  fi
  exit 1
fi
