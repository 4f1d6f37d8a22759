#!/bin/sh
# check-htick.sh MKTICCFG VELDRO MKAREADAT CASE
# mkticcfg against the real htick and tparser, found in HTICK_BIN (a folder
# that holds both), else in a folder of PATH (exit 77, a skip, where there
# are none).
# A fidoconfig with every form of file echo: plain, the word Passthrough,
# -pass, FileAreaDefaults, area-group defaults, an included file, variables
# of the configuration and of the environment, [configdir], if/else,
# [module], a continued line, CommentChar, a quoted tag in a group and a tag
# in two groups. One CASE a run:
#   tparser  tparser -E's output converts to the same AREA lines as the
#            configuration itself, for it and for two more of escapes,
#            quoted values, conditions and comments;
#   areas    each form of echo gets the directory mkticcfg means for it
#            (mkticcfg alone: no htick needed);
#   toss     for each echo htick tosses a .TIC into, the file lands in the
#            directory of its AREA line, and VELDRO with that TIC.CFG and an
#            AREA.DAT of the echoes' directories updates exactly the areas
#            tossed into;
#   group    an echo of an area group whose path does not end in '/':
#            htick puts its files beside the directory, and mkticcfg leaves
#            it out (exit 3), naming it.
set -eu
mkticcfg=$1
veldro=$2
mkareadat=$3
case=$4
case $case in tparser | areas | toss | group) ;; *) echo "no case $case" >&2; exit 2 ;; esac
bin=""
# The areas case reads with mkticcfg alone.
if [ "$case" = areas ]; then
  :
elif [ -n "${HTICK_BIN-}" ]; then
  [ -x "$HTICK_BIN/htick" ] && [ -x "$HTICK_BIN/tparser" ] && bin=$HTICK_BIN
  [ -n "$bin" ] || { echo "SKIP: HTICK_BIN=$HTICK_BIN holds no htick and tparser"; exit 77; }
else
  saved_ifs=$IFS
  IFS=:
  for folder in $PATH; do
    [ -x "$folder/htick" ] && [ -x "$folder/tparser" ] && { bin=$folder; break; }
  done
  IFS=$saved_ifs
  [ -n "$bin" ] || { echo "SKIP: no real htick and tparser: set HTICK_BIN to a folder that holds both, or put them on PATH"; exit 77; }
fi
htick=$bin/htick
tparser=$bin/tparser
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
# crc32 FILE: the CRC-32 of a .TIC's Crc line, from the end of gzip's
# output, where it stands least significant byte first.
crc32() { gzip -c < "$1" | tail -c 8 | od -An -tx1 -N4 | awk '{ print $4 $3 $2 $1 }'; }

s=$scratch
mkdir -p "$s/in" "$s/pin" "$s/out" "$s/pass" "$s/base" "$s/log" "$s/tmp" "$s/saved" "$s/inbound" \
  "$s/fa/plain" "$s/fa/var" "$s/fa/env" "$s/fa/inc" "$s/fa/cont" "$s/fa/os" "$s/fa/idle" \
  "$s/fa/grpoff" "$s/fa/after" "$s/fa/mod" "$s/fa/cdir" "$s/fa/qt" "$s/fa/fw"
cat > "$s/areas.cfg" <<EOF
FileArea INCLUDED $s/fa/inc 2:1/2
EOF
cat > "$s/config" <<EOF
address 2:1/1
sysop Test
set base=$s
inbound [base]/in
protInbound [base]/pin
outbound [base]/out
tempDir [base]/tmp
logFileDir [base]/log
FileAreaBaseDir [base]/base
SaveTic * [base]/saved
link Up
aka 2:1/2
ticPwd secret
link Down
aka 2:1/3
ticPwd other

FileArea PLAIN $s/fa/plain 2:1/2 -d "not -pass, a description"  # a comment
FileArea VARIABLE [base]/fa/var 2:1/2
FileArea ENVIRON [MKTICCFG_TEST_FA]/env 2:1/2
fileArea CONTINUED $s/fa/cont \\
  2:1/2 -p 3
if [OS]==UNIX
FileArea ONUNIX [base]/fa/os 2:1/2
else
FileArea ELSEWHERE [base]/fa/idle 2:1/2
endif
FileArea IDLE [base]/fa/idle 2:1/2
if [module]==htick
FileArea MODULE [base]/fa/mod 2:1/2
endif
FileArea PASSWORD passthrough 2:1/2 2:1/3
FileArea PASSOPTION [base]/fa/idle -pass 2:1/2 2:1/3
FileAreaDefaults passthrough
FileArea DEFAULTED [base]/fa/idle 2:1/2 2:1/3
FileAreaDefaults -pass -p 5
FileArea DEFOPTION [base]/fa/idle 2:1/2 2:1/3
FileAreaDefaults
AreaGroup HUB hub.*
AreaGroupDefaults HUB -pass
FileArea HUB.ONE [base]/fa/idle 2:1/2 2:1/3
AreaGroup NOPASS quiet.*
FileAreaDefaults passthrough
FileArea QUIET.ONE [base]/fa/grpoff/ 2:1/2
FileAreaDefaults off
FileArea CONFDIR [configdir]fa/cdir 2:1/2
AreaGroup QT qt*
AreaGroupDefaults QT -pass
FileArea "QTAREA" [base]/fa/qt 2:1/2
AreaGroup FW fw.*
AreaGroup FX *.one
AreaGroupDefaults FX -pass
FileArea FW.ONE [base]/fa/fw/ 2:1/2
commentChar ;
FileArea AFTER [base]/fa/after 2:1/2 ; a comment of the other kind
include $s/areas.cfg
; After the echoes that use it: htick reads it all before it tosses.
PassFileAreaDir [base]/pass
EOF

# The configuration read directly: every case starts from its echoes.
MKTICCFG_TEST_FA=$s/fa
export MKTICCFG_TEST_FA
"$mkticcfg" "$s/config" > "$s/direct" || fail "mkticcfg on the configuration"
grep '^AREA ' "$s/direct" > "$s/direct.areas"
[ "$(wc -l < "$s/direct.areas")" -eq 18 ] || { cat "$s/direct" >&2; fail "not 18 echoes"; }

# tparser: the configuration as tparser -E gives it, and more shapes.
case_tparser() {
  # tparser is told the module, as htick is, for the if [module] block.
  "$tparser" -Dmodule=htick -E "$s/config" > "$s/expanded" 2> "$s/tparser.err" || { cat "$s/tparser.err" >&2; fail "tparser -E"; }
  "$mkticcfg" - < "$s/expanded" > "$s/piped" || fail "mkticcfg on tparser -E"
  grep '^AREA ' "$s/piped" > "$s/piped.areas"
  cmp -s "$s/direct.areas" "$s/piped.areas" || { diff -u "$s/direct.areas" "$s/piped.areas" >&2 || true; fail "tparser -E converts otherwise"; }

  # More shapes of the lines around the echoes, each read both ways.
  both() {
    "$mkticcfg" "$s/$1" > "$s/$1.direct" || fail "mkticcfg on $1"
    "$tparser" -E "$s/$1" > "$s/$1.expanded" 2> "$s/tparser.err" || { cat "$s/tparser.err" >&2; fail "tparser -E $1"; }
    "$mkticcfg" - < "$s/$1.expanded" > "$s/$1.piped" || fail "mkticcfg on tparser -E $1"
    grep '^AREA ' "$s/$1.direct" > "$s/$1.direct.areas" || fail "$1 gave no echo"
    grep '^AREA ' "$s/$1.piped" > "$s/$1.piped.areas" || true
    cmp -s "$s/$1.direct.areas" "$s/$1.piped.areas" ||
      { diff -u "$s/$1.direct.areas" "$s/$1.piped.areas" >&2 || true; fail "tparser -E converts $1 otherwise"; }
  }
  cat > "$s/shapes1" <<'EOF2'
set x="a\"b" c
FileArea A /f/[x]
FileArea C /f/c# 2:1/2
FileArea D[[]1] /f/d
FileArea H /f/h [#] x
FileArea Q /f/q[`]
ifdef MKTICCFG_TEST_EMPTY
FileArea E /f/e
endif
ifdef MKTICCFG_TEST_NONE
FileArea X /f/x
endif
if not [OS] == UNIX
FileArea N /f/n
elseif [OS]!=WIN
FileArea W /f/w
else
FileArea Y /f/y
endif
set x=
FileArea Z /f/z[x]
EOF2
  cat > "$s/shapes2.inc" <<'EOF2'
FileArea D [d]
ifndef MKTICCFG_TEST_NONE
FileArea E /f/e
endif
EOF2
  cat > "$s/shapes2" <<EOF2
FileArea A /f/a \\
  2:1/2
   fileAREA B /f/b # a comment
FileArea H /f/h#x
commentChar ;
FileArea C /f/c ; a comment
set d=/f/d
include $s/shapes2.inc
EOF2
  MKTICCFG_TEST_EMPTY='' both shapes1
  both shapes2
}

# areas: where each form is meant to land, by the mkticcfg reading.
expect_dir() {
  line=$(grep " $1\$" "$s/direct.areas") || fail "no AREA line for $1"
  [ "$line" = "AREA $2 $1" ] || fail "$1: $line, not in $2"
}
case_areas() {
  expect_dir PLAIN "$s/fa/plain"
  expect_dir ENVIRON "$s/fa/env"
  expect_dir CONTINUED "$s/fa/cont"
  expect_dir ONUNIX "$s/fa/os"
  expect_dir MODULE "$s/fa/mod"
  for tag in PASSWORD PASSOPTION DEFAULTED DEFOPTION HUB.ONE; do expect_dir $tag "$s/pass"; done
  # A group without defaults of its own takes none of FileAreaDefaults'.
  expect_dir QUIET.ONE "$s/fa/grpoff/"
  expect_dir INCLUDED "$s/fa/inc"
  # [configdir] is the configuration's folder; a group's pattern is matched
  # against the tag as written, quotes and all; the first group defined wins.
  expect_dir CONFDIR "$s/fa/cdir"
  expect_dir QTAREA "$s/fa/qt"
  expect_dir FW.ONE "$s/fa/fw/"
}

# toss: htick tosses one file into each echo but IDLE.
case_toss() {
  n=0
  for tag in $(sed 's/^AREA [^ ]* //' "$s/direct.areas"); do
    [ "$tag" = IDLE ] && continue
    n=$((n + 1))
    file=F$n.TXT
    printf 'a file for %s\n' "$tag" > "$s/pin/$file"
    crc=$(crc32 "$s/pin/$file")
    printf 'Area %s\r\nOrigin 2:1/2\r\nFrom 2:1/2\r\nTo 2:1/1\r\nFile %s\r\nSize %s\r\nCrc %s\r\nPw secret\r\nPath 2:1/2 1 UTC\r\nSeenby 2:1/1\r\n' \
      "$tag" "$file" "$(wc -c < "$s/pin/$file" | tr -d ' ')" "$crc" > "$s/pin/T$n.TIC"
    echo "$tag $file" >> "$s/tossed"
  done
  "$htick" -c "$s/config" toss > "$s/htick.out" 2>&1 || { cat "$s/htick.out" "$s/log/"* >&2; fail "htick toss"; }
  while read -r tag file; do
    dir=$(grep " $tag\$" "$s/direct.areas" | sed 's/^AREA \([^ ]*\) .*/\1/')
    [ -f "$dir/$file" ] || { cat "$s/log/"* >&2; ls -R "$s/fa" "$s/pass" >&2; fail "$tag: $file is not in $dir"; }
  done < "$s/tossed"
  [ -z "$(ls "$s/fa/idle")" ] || fail "a file landed in IDLE's directory"
  cp "$s/saved/"*.[Tt][Ii][Cc] "$s/inbound/" || fail "htick saved no .TIC files"

  # VELDRO with that TIC.CFG and an AREA.DAT area for each echo directory.
  n=0
  : > "$s/areas.txt"
  for dir in $(sed 's/^AREA \([^ ]*\) .*/\1/' "$s/direct.areas" | sort -u); do
    [ "$dir" = "$s/pass" ] && continue
    n=$((n + 1))
    echo "Area$n|$dir" >> "$s/areas.txt"
  done
  "$mkareadat" "$s/areas.txt" "$s/AREA.DAT" || fail "mkareadat"
  "$mkticcfg" -o "$s/TIC.CFG" "$s/config" || fail "mkticcfg -o"
  (cd "$s" && "$veldro" "-t$s/TIC.CFG" "-a$s/AREA.DAT" "-i$s/inbound" -fFBP "-b$s/batch") > "$s/veldro.out" 2>&1 ||
    { cat "$s/veldro.out" >&2; fail "VELDRO"; }
  # The areas htick tossed into: each file was found above in its AREA line's directory.
  expected="FBP $s/AREA.DAT"
  for name in $(while read -r tag file; do
    dir=$(grep " $tag\$" "$s/direct.areas" | sed 's/^AREA \([^ ]*\) .*/\1/')
    grep -F "|$dir" "$s/areas.txt" | grep "|$dir\$" | sed 's/|.*//'
  done < "$s/tossed" | LC_ALL=C sort -u); do expected="$expected $name"; done
  got=$(tr -d '\r' < "$s/batch" | grep '^FBP ' | sed 's/ *$//')
  [ "$got" = "$expected" ] || { cat "$s/veldro.out" "$s/batch" >&2; fail "VELDRO: '$got', not '$expected'"; }
  echo "htick placed each file where its AREA line says; VELDRO updated the areas: ${got#FBP "$s"/AREA.DAT }"
}

# group: an echo of an area group whose path does not end in '/': htick puts
# its files beside the directory, and mkticcfg leaves it out (exit 3), naming it.
case_group() {
  mkdir -p "$s/g/beside"
  # The settings of the first configuration: its lines up to the first blank one.
  sed -n '1,/^$/p' "$s/config" > "$s/config.group"
  printf 'PassFileAreaDir %s/pass\nAreaGroup G g.*\nFileArea G.X %s/g/beside 2:1/2\n' "$s" "$s" >> "$s/config.group"
  status=0
  "$mkticcfg" "$s/config.group" > /dev/null 2> "$s/group.err" || status=$?
  [ "$status" -eq 3 ] && grep -q "left out .*config.group:.*the echo G.X: it is in an AreaGroup.*beside $s/g/beside, not into it" "$s/group.err" ||
    { cat "$s/group.err" >&2; fail "mkticcfg took a group's path without '/' ($status)"; }
  printf 'a grouped file\n' > "$s/pin/G.TXT"
  crc=$(crc32 "$s/pin/G.TXT")
  printf 'Area G.X\r\nOrigin 2:1/2\r\nFrom 2:1/2\r\nTo 2:1/1\r\nFile G.TXT\r\nSize %s\r\nCrc %s\r\nPw secret\r\nPath 2:1/2 1 UTC\r\nSeenby 2:1/1\r\n' \
    "$(wc -c < "$s/pin/G.TXT" | tr -d ' ')" "$crc" > "$s/pin/G.TIC"
  "$htick" -c "$s/config.group" toss > "$s/htick.out" 2>&1 || { cat "$s/htick.out" >&2; fail "htick toss of G.X"; }
  [ -f "$s/g/besideG.TXT" ] && [ ! -f "$s/g/beside/G.TXT" ] || { ls -R "$s/g" >&2; fail "htick put G.X's file elsewhere"; }
}

"case_$case"
echo "check-htick: $case as expected"
