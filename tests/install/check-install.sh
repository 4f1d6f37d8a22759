#!/bin/sh
# check-install.sh BUILD_DIR SOURCE_DIR
# Installs into a scratch DESTDIR and runs the installed program, checks that
# the man page renders without warnings, and builds the .tar.gz and .deb
# packages and reads their file lists.
set -eu
build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$scratch/stage" cmake --install "$build" --prefix /usr >/dev/null
root="$scratch/stage/usr"
for f in bin/VELDRO bin/veldro-check share/man/man1/VELDRO.1 share/man/man1/veldro-check.1 \
         share/doc/veldro/README.md share/doc/veldro/LICENSE; do
  [ -f "$root/$f" ] || fail "not installed: $f"
done
[ "$(readlink "$root/bin/veldro")" = VELDRO ] || fail "bin/veldro is not a link to VELDRO"

# The installed program, under both names.
status=0
"$root/bin/veldro" -h 2>"$scratch/usage" || status=$?
[ "$status" -eq 1 ] || fail "veldro -h exited with $status"
grep -q '^Usage: VELDRO -a\[area.dat\]' "$scratch/usage" || fail "no usage text"
mkdir "$scratch/run" && cd "$scratch/run"
printf 'AREA /bbs/x X\r\n' > TIC.CFG
: > AREA.DAT
status=0
"$root/bin/VELDRO" -bUPDATE.BAT 2>/dev/null || status=$?
[ "$status" -eq 0 ] || fail "installed VELDRO exited with $status"
[ -f UPDATE.BAT ] || fail "installed VELDRO wrote no batch file"
status=0
"$root/bin/veldro-check" -q -bUPDATE.BAT >"$scratch/check" || status=$?
[ "$status" -eq 0 ] || fail "installed veldro-check exited with $status"
[ "$(cat "$scratch/check")" = "no problems" ] || fail "installed veldro-check said: $(cat "$scratch/check")"
cd "$scratch"

# The man pages render without a warning.
for page in VELDRO.1 veldro-check.1; do
  warnings=$(groff -man -ww -z "$source/docs/$page" 2>&1)
  [ -z "$warnings" ] || fail "man page $page warnings: $warnings"
done

# The packages and what they hold.
cpack -G "TGZ;DEB" -B "$scratch/packages" --config "$build/CPackConfig.cmake" >/dev/null
tarball=$(ls "$scratch"/packages/*.tar.gz)
deb=$(ls "$scratch"/packages/*.deb)
tar tzf "$tarball" | sed 's|^[^/]*/||' | sort > "$scratch/tar.list"
for f in bin/VELDRO bin/veldro bin/veldro-check share/man/man1/VELDRO.1 share/man/man1/veldro-check.1 \
         share/doc/veldro/README.md share/doc/veldro/LICENSE; do
  grep -qx "$f" "$scratch/tar.list" || fail "not in $tarball: $f"
done
dpkg-deb -c "$deb" > "$scratch/deb.list"
for f in ./usr/bin/VELDRO ./usr/bin/veldro ./usr/bin/veldro-check ./usr/share/man/man1/veldro-check.1 \
         ./usr/share/man/man1/VELDRO.1 ./usr/share/doc/veldro/LICENSE; do
  grep -q " $f\( \|$\)" "$scratch/deb.list" || fail "not in $deb: $f"
done
[ "$(dpkg-deb -f "$deb" Section)" = comm ] || fail "the package's section is not comm"
[ -z "$(dpkg-deb -f "$deb" Depends)" ] || fail "a static VELDRO needs no Depends: $(dpkg-deb -f "$deb" Depends)"
echo "installed, ran, rendered and packaged: all as expected"
