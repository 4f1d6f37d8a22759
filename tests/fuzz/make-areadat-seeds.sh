#!/bin/sh
# Regenerates the AREA.DAT seeds of the areadat fuzz target.
# Usage: tests/fuzz/make-areadat-seeds.sh build/default/mkareadat
set -eu
mkareadat=$1
here=$(cd "$(dirname "$0")" && pwd)
out="$here/corpus/areadat"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/areas.txt" <<'AREAS'
Utilities|C:\FILES\UTIL\
Games|/bbs/files
NoPath|
Twice|/BBS/FILES/
A Name Of Exactly Thirty-Nine Characters|a
AREAS
"$mkareadat" -r1120 "$work/areas.txt" "$out/r1120.dat"
"$mkareadat" -r600 "$work/areas.txt" "$out/r600.dat"
"$mkareadat" -r1500 "$work/areas.txt" "$out/r1500.dat"
head -c 1700 "$out/r600.dat" > "$out/r600-truncated.dat"
head -c 5 "$out/r1120.dat" > "$out/too-short.dat"
head -c 450 "$out/r1120.dat" > "$out/first-record-cut.dat"
