#!/bin/sh
# check-example-cmd.sh VELDRO.EXE MKAREADAT.EXE SOURCE_DIR
# The Windows post-session example under wine's cmd against the demo setup:
# a good run, and a run whose VELDRO fails. WINEPREFIX comes from the test
# preset.
set -eu
veldro=$1
mkareadat=$2
source=$3
script=$source/examples/veldro-after-session.cmd
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
win() { echo "Z:$1" | tr / '\\'; }
# expect NAME FILE: FILE, with CR LF read as LF, holds exactly what stdin holds.
expect() {
  tr -d '\r' < "$2" > "$2.lf"
  cat > "$scratch/expected"
  cmp -s "$scratch/expected" "$2.lf" || { diff -u "$scratch/expected" "$2.lf" >&2 || true; fail "$1"; }
}
setup() {
  d=$scratch/$1
  mkdir -p "$d/log" "$d/work"
  cp -R "$source/examples/demo/." "$d/"
  (cd "$d" && wine "$mkareadat" areas.txt AREA.DAT) || fail "mkareadat for $1"
}
run_cmd() {
  status=0
  (cd "$d" && VELDRO=$(win "$veldro") VELDRO_TICCFG=$(win "$d/TIC.CFG") VELDRO_AREADAT=$(win "$d/AREA.DAT") \
    VELDRO_INBOUND=$(win "$d/inbound") VELDRO_FBP=$(win "$d/FBP.bat") VELDRO_LOG=$(win "$d/log/VELDRO.LOG") \
    VELDRO_WORK=$(win "$d/work") wine cmd /c "$(win "$script")" > "$d/out" 2> "$d/err") || status=$?
}

setup good
run_cmd
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "a good run exited with $status"; }
expect "the file-base program's output of a good run" "$d/out" <<END
FBP: updating the file base from $(win "$d/AREA.DAT")
FBP:   area Games
FBP:   area Nodelist
FBP:   area Utilities
END
expect "the batch file of a good run" "$d/work/FBUPDATE.CMD" <<END
$(win "$d/FBP.bat") $(win "$d/AREA.DAT") Games Nodelist Utilities 
END
[ -z "$(ls "$d/inbound")" ] || fail "a good run left in the inbound: $(ls "$d/inbound")"

setup veldro-fails
rm "$d/TIC.CFG"
run_cmd
[ "$status" -eq 255 ] || fail "a run whose VELDRO failed exited with $status, not 255"
[ ! -s "$d/out" ] || fail "the file-base program ran after VELDRO failed"
tr -d '\r' < "$d/err" | grep -qx "veldro-after-session: VELDRO exited with 255; the .TIC files stay for the next run" ||
  fail "no word that the .TIC files stay: $(cat "$d/err")"
[ "$(find "$d/inbound" -type f | wc -l)" -eq 4 ] || fail "a failed VELDRO run removed .TIC files"
echo "the Windows post-session example: as expected under wine"
