#!/bin/sh
# check-example-cmd.sh VELDRO.EXE MKAREADAT.EXE SOURCE_DIR
# The Windows post-session example under wine's cmd against the demo setup,
# with a stand-in TIC processor of its own that behaves as htick's manual
# says: it deletes the .TIC of each file it tossed (a pass-through one too),
# keeps the one of a file that has not arrived, and renames the one of an
# unknown echo to .BAD. The toss flow and the spool flow, the summary line,
# the refusals, a failing toss, VELDRO and file-base program, --check, the
# lock (a run that gives up, two that overlap, one that takes over from a
# gone owner), the log kept short, folders with blanks, and the Task
# Scheduler's action as the README gives it. WINEPREFIX comes from the test
# preset.
set -eu
veldro=$1
mkareadat=$2
source=$3
script=$source/examples/veldro-after-session.cmd
scratch=$(mktemp -d)
# A run left waiting in the background ends once its release file is there.
cleanup() {
  for r in "$scratch"/*/release; do [ -d "$(dirname "$r")" ] && : > "$r"; done
  wait
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
win() { echo "Z:$1" | tr / '\\'; }
# expect NAME FILE: FILE, with CR LF read as LF, holds exactly what stdin holds.
expect() {
  tr -d '\r' < "$2" > "$2.lf"
  cat > "$scratch/expected"
  cmp -s "$scratch/expected" "$2.lf" || { diff -u "$scratch/expected" "$2.lf" >&2 || true; fail "$1"; }
}
# bat FILE: a batch file with CR LF line ends from stdin.
bat() { tr -d '\r' | sed 's/$/\r/' > "$1"; }
masktime() { tr -d '\r' < "$1" | sed 's/^# [0-3][0-9] [A-Z][a-z][a-z] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] VLDR /# <time> VLDR /'; }
# A folder's files, one a line, in name order.
listing() { (cd "$1" && LC_ALL=C ls -A); }
# summary FILE: the summary line of a run's stderr, its list of tags that
# paired with no area in name order (the order of a folder's names is wine's).
summary() {
  tr -d '\r' < "$1" | sed -n 's/^veldro-after-session: \(toss\|spool\) flow; /&/p' | awk -F'; ' '{
    n = split($4, t, ", "); sub(/^paired with no area: /, "", t[1])
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (t[j] < t[i]) { x = t[i]; t[i] = t[j]; t[j] = x }
    s = t[1]; for (i = 2; i <= n; i++) s = s ", " t[i]
    $4 = "paired with no area: " s; print }' OFS='; '
}
# expect_summary NAME LINE: the run's stderr in $d/err ends its run with LINE.
expect_summary() {
  got=$(summary "$d/err")
  [ "$got" = "veldro-after-session: $2" ] || { cat "$d/err" >&2; fail "$1: the summary is \"$got\", not \"veldro-after-session: $2\""; }
}

# setup NAME: a fresh copy of the demo with its AREA.DAT, a work folder and
# the stand-in processor TOSS.BAT; sets $d. The inbound holds, beside the
# demo's .TIC files, the files of UTILS, GAMES and HOLD (a pass-through echo
# here: the BBS has no area for it), but not NODELIST's, which is still on
# its way, and NOSUCH.TIC, of an echo the processor does not know.
setup() {
  d=$scratch/$1
  mkdir -p "$d/work" "$d/files"
  cp -R "$source/examples/demo/." "$d/"
  (cd "$d" && wine "$mkareadat" areas.txt AREA.DAT) || fail "mkareadat for $1"
  for file in UNZIP60.ZIP NETHK37.ZIP PATCH1.ZIP NOSUCH.ZIP; do echo "$file" > "$d/inbound/$file"; done
  printf 'Area NOSUCH\r\nFile NOSUCH.ZIP\r\n' > "$d/inbound/NOSUCH.TIC"
  # The stand-in processor: TOSS_EXIT is its exit code, TOSS_SAVETIC a
  # folder into which it copies each .TIC file it tossed (htick's SaveTic).
  bat "$d/TOSS.BAT" <<END
@echo off
setlocal
>> "$(win "$d/events")" echo toss
cd /d "$(win "$d/inbound")"
rem The demo's names and the test's own, none with an odd character.
for %%T in (A*.TIC B*.TIC 1*.TIC N*.TIC L*.TIC) do call :one "%%~nxT"
if not defined TOSS_EXIT set TOSS_EXIT=0
exit /b %TOSS_EXIT%
:one
set AREA=
set FILE=
for /f "usebackq tokens=1,2" %%a in ("%~1") do call :word %%a %%b
if not exist "%FILE%" echo TOSS: %~1: %FILE% has not been received, waiting
if not exist "%FILE%" exit /b 0
for %%E in (UTILS GAMES NODELIST HOLD) do if /i "%%E"=="%AREA%" goto known
echo TOSS: %~1: no echo %AREA%, renamed to %~n1.BAD
ren "%~1" "%~n1.BAD"
exit /b 0
:known
move /y "%FILE%" "$(win "$d/files")\\" >nul
if defined TOSS_SAVETIC copy /y "%~1" "%TOSS_SAVETIC%\\" >nul
del "%~1"
echo TOSS: %~1: tossed to %AREA%
exit /b 0
:word
if /i "%1"=="Area" set "AREA=%2"
if /i "%1"=="File" set "FILE=%2"
exit /b 0
END
}
# invoke SUFFIX [NAME=VALUE...]: the .cmd on the demo copy in $d, in the
# toss flow with the stand-in processor, its output in $d/outSUFFIX and
# $d/errSUFFIX; a setting given overrides the copy's (VELDRO_TOSS= unsets
# it). A run still going after two minutes is stopped, with exit code 124.
invoke() {
  suffix=$1
  shift
  (
    cd "$d"
    export VELDRO="$(win "$veldro")" VELDRO_TICCFG="$(win "$d/TIC.CFG")" VELDRO_AREADAT="$(win "$d/AREA.DAT")" \
      VELDRO_INBOUND="$(win "$d/inbound")" VELDRO_FBP="$(win "$d/FBP.bat")" VELDRO_LOG="$(win "$d/VELDRO.LOG")" \
      VELDRO_WORK="$(win "$d/work")" VELDRO_TOSS="$(win "$d/TOSS.BAT")"
    # An empty value unsets: wine would hand Windows an empty variable.
    for setting in "$@"; do
      if [ -n "${setting#*=}" ]; then export "$setting"; else unset "${setting%%=*}"; fi
    done
    # shellcheck disable=SC2086
    exec timeout 120 wine cmd /c "$(win "$script")" $args > "$d/out$suffix" 2> "$d/err$suffix"
  )
}
args=
# run_cmd [NAME=VALUE...]: invoke in the foreground; sets $status, output in
# $d/out and $d/err.
run_cmd() {
  status=0
  invoke "" "$@" || status=$?
  [ "$status" -ne 124 ] || fail "a run with $* was still going after two minutes"
}
# run_background TAG [NAME=VALUE...]: invoke, output in $d/out.TAG and
# $d/err.TAG, its exit code into $d/status.TAG.
run_background() {
  tag=$1
  shift
  (status=0; invoke ".$tag" "$@" || status=$?; echo "$status" > "$d/status.$tag") &
}
# wait_for NAME FILE LINE: FILE gets LINE within a minute.
wait_for() {
  i=0
  until [ -f "$2" ] && tr -d '\r' < "$2" | grep -qxF "$3"; do
    i=$((i + 1))
    [ "$i" -le 240 ] || fail "$1: no line \"$3\" in $2 after a minute"
    sleep 0.25
  done
}
the_lock_is_gone() { [ ! -e "$d/work/LOCK" ] || fail "$1 left the lock folder: $(ls -A "$d/work/LOCK")"; }
# fbp_output AREA...: what the demo's FBP.bat prints for the areas.
fbp_output() {
  printf 'FBP: updating the file base from %s\n' "$(win "$d/AREA.DAT")"
  for area in "$@"; do printf 'FBP:   area %s\n' "$area"; done
}
# good_log FOLDER AREA_LINE...: the log of a good run, its folder written as
# VELDRO got it.
good_log() {
  folder=$1
  shift
  printf '# <time> VLDR Begin Veldro 3.00\n# <time> VLDR Search for %s\\*.TIC.\n' "$folder"
  for line in "$@"; do printf '# <time> VLDR New Files in Area: %s\n' "$line"; done
  printf '# <time> VLDR Create Bat/Cmd file: %s.\n# <time> VLDR End Veldro 3.00\n\n' "$(win "$d/work/FBUPDATE.CMD")"
}

# --- the toss flow ----------------------------------------------------------------
# VELDRO reads the inbound before the toss: Utilities and Games, whose .TIC
# files the toss deletes, are updated, and so is Nodelist, whose .TIC waits
# for its file (a listing, nothing lost). The kit removes nothing: what is
# left is what the processor left. Beside them the inbound holds files that
# VELDRO does not read, each naming an echo it would otherwise update:
# notes.ticket, which *.TIC matches by its short name (wine makes
# NOTE~KEP.TIC of it), as it does x.TICX; a hidden and a system .TIC file; a
# folder; and .TIC files with odd names, which neither end the run early
# nor count as syntax.
setup toss
for name in notes.ticket x.TICX HIDDEN.TIC SYSTEM.TIC; do
  printf 'Area TEXTS\r\nFile TEXT.ZIP\r\n' > "$d/inbound/$name"
done
mkdir "$d/inbound/FOLDER.TIC"
wine attrib +h "$(win "$d/inbound/HIDDEN.TIC")"
wine attrib +s "$(win "$d/inbound/SYSTEM.TIC")"
for name in '-&calc.TIC' '!x^.TIC' '(odd) 1.TIC'; do printf 'Area NOSUCH\r\nFile NONE.ZIP\r\n' > "$d/inbound/$name"; done
run_cmd
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "a good run of the toss flow exited with $status"; }
tr -d '\r' < "$d/out" | grep -v '^TOSS: ' > "$d/out.fbp"
fbp_output Games Nodelist Utilities | expect "the file-base program's output of the toss flow" "$d/out.fbp"
tr -d '\r' < "$d/out" | grep -q '^TOSS: A1B2C3D4.TIC: tossed to UTILS$' || fail "the toss did not run: $(cat "$d/out")"
expect_summary "the toss flow" "toss flow; .TIC files read: 8; areas updated: Games, Nodelist, Utilities; paired with no area: HOLD, NOSUCH; failed: none"
[ "$(wc -l < "$d/err")" -eq 1 ] || fail "the toss flow printed more than its summary: $(cat "$d/err")"
listing "$d/inbound" > "$d/kept"
expect "what the toss flow leaves in the inbound" "$d/kept" <<'END'
!x^.TIC
(odd) 1.TIC
-&calc.TIC
1f2e3d4c.tic
FOLDER.TIC
HIDDEN.TIC
NOSUCH.BAD
NOSUCH.ZIP
SYSTEM.TIC
notes.ticket
x.TICX
END
masktime "$d/VELDRO.LOG" > "$d/log.masked"
good_log "$(win "$d/inbound")" "GAMES - Games" "NODELIST - Nodelist" "UTILS - Utilities" | expect "the log of the toss flow" "$d/log.masked"
the_lock_is_gone "the toss flow"

# The late file arrives: the next run tosses it and updates its area.
rm "$d/inbound/"-* "$d/inbound/"'!'* "$d/inbound/("*
echo late > "$d/inbound/NODELIST.Z56"
run_cmd
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "the run after the late file exited with $status"; }
tr -d '\r' < "$d/out" | grep -v '^TOSS: ' > "$d/out.fbp"
fbp_output Nodelist | expect "the file-base program's output after the late file" "$d/out.fbp"
expect_summary "the run after the late file" "toss flow; .TIC files read: 1; areas updated: Nodelist; paired with no area: none; failed: none"
[ ! -e "$d/inbound/1f2e3d4c.tic" ] && [ -f "$d/files/NODELIST.Z56" ] || fail "the late file was not tossed"

# Nothing to read: the toss still runs, and the run prints nothing.
cp "$d/VELDRO.LOG" "$d/log.before"
: > "$d/events"
run_cmd
[ "$status" -eq 0 ] || fail "a run on an inbound without .TIC files exited with $status"
[ ! -s "$d/err" ] || fail "a run without .TIC files printed: $(cat "$d/err")"
echo toss | expect "the toss of a run without .TIC files" "$d/events"
cmp -s "$d/log.before" "$d/VELDRO.LOG" || fail "a run without .TIC files wrote to the log"
the_lock_is_gone "a run without .TIC files"

# --- a step that fails ----------------------------------------------------------------
# The toss fails: its code is the run's, and the batch file still runs for
# what it tossed before it failed.
setup toss-fails
run_cmd TOSS_EXIT=2
[ "$status" -eq 2 ] || fail "a run whose toss failed exited with $status, not 2"
tr -d '\r' < "$d/out" | grep -v '^TOSS: ' > "$d/out.fbp"
fbp_output Games Nodelist Utilities | expect "the file-base program after a failed toss" "$d/out.fbp"
tr -d '\r' < "$d/err" | grep -qx 'veldro-after-session: the toss exited with 2' || fail "no word of the failed toss: $(cat "$d/err")"
expect_summary "a failed toss" "toss flow; .TIC files read: 5; areas updated: Games, Nodelist, Utilities; paired with no area: HOLD, NOSUCH; failed: the toss (exit 2)"
the_lock_is_gone "a run whose toss failed"

# VELDRO reports a line in error in TIC.CFG and exits with 1: its messages
# are shown, neither the toss nor the file-base program runs.
setup veldro-fails
line=$(($(wc -l < "$d/TIC.CFG") + 1))
printf 'AREA /bbs/files/games\r\n' >> "$d/TIC.CFG"
run_cmd
[ "$status" -eq 1 ] || fail "a run whose VELDRO failed exited with $status, not 1"
[ ! -s "$d/out" ] && [ ! -e "$d/events" ] || fail "the toss or the file-base program ran after VELDRO failed: $(cat "$d/out")"
tr -d '\r' < "$d/err" > "$d/err.lf"
grep -qx "Error in TIC.CFG line $line" "$d/err.lf" || fail "VELDRO's message is not shown: $(cat "$d/err.lf")"
grep -qx "veldro-after-session: VELDRO exited with 1; the toss did not run, the inbound waits for the next run" "$d/err.lf" ||
  fail "no word that the inbound waits: $(cat "$d/err.lf")"
expect_summary "a failed VELDRO" "toss flow; .TIC files read: 5; areas updated: none; paired with no area: none; failed: VELDRO (exit 1)"
[ "$(listing "$d/inbound" | grep -c '\.[Tt][Ii][Cc]$')" -eq 5 ] || fail "a failed VELDRO run lost .TIC files"
the_lock_is_gone "a run whose VELDRO failed"

# The file-base program fails: its exit code is the run's.
setup fbp-fails
bat "$d/FBP.bat" <<'END'
@echo off
echo FBP: no file base
exit /b 3
END
run_cmd
[ "$status" -eq 3 ] || fail "a run whose file-base program failed exited with $status, not 3"
tr -d '\r' < "$d/err" | grep -qx 'veldro-after-session: the file-base program exited with 3' || fail "no word of the failed file-base program: $(cat "$d/err")"
expect_summary "a failed file-base program" "toss flow; .TIC files read: 5; areas updated: none; paired with no area: HOLD, NOSUCH; failed: the file-base program (exit 3)"
the_lock_is_gone "a run whose file-base program failed"

# --- the spool flow -------------------------------------------------------------------
# The processor copies each .TIC file it tossed into the spool. VELDRO reads
# the spool; the copies of UTILS and GAMES go, the one of the pass-through
# echo HOLD is moved to unpaired\ and named, as is a copy with no Area line;
# a read-only copy goes too. Files VELDRO does not read stay, and the
# inbound holds what the processor left.
setup spool
mkdir "$d/spool"
printf 'Area GAMES\r\nFile OLD.ZIP\r\n' > "$d/spool/READONLY.TIC"
wine attrib +r "$(win "$d/spool/READONLY.TIC")"
printf 'File NOAREA.ZIP\r\n' > "$d/spool/NOAREA.TIC"
printf 'Area TEXTS\r\n' > "$d/spool/notes.ticket"
run_cmd VELDRO_SPOOL="$(win "$d/spool")" TOSS_SAVETIC="$(win "$d/spool")"
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "a good run of the spool flow exited with $status"; }
tr -d '\r' < "$d/out" | grep -v '^TOSS: ' > "$d/out.fbp"
fbp_output Games Utilities | expect "the file-base program's output of the spool flow" "$d/out.fbp"
expect_summary "the spool flow" "spool flow; .TIC files read: 5; areas updated: Games, Utilities; paired with no area: HOLD; failed: none"
tr -d '\r' < "$d/err" | grep -v '; failed: ' | LC_ALL=C sort > "$d/err.kept"
expect "the copies the spool flow kept" "$d/err.kept" <<END
veldro-after-session: HOLD pairs with no file area: kept as $(win "$d/spool/unpaired/B0B0B0B0.TIC")
veldro-after-session: a copy names no echo in an Area line: kept as $(win "$d/spool/unpaired/NOAREA.TIC")
END
listing "$d/spool" > "$d/kept"
printf 'notes.ticket\nunpaired\n' | expect "what the spool flow leaves in the spool" "$d/kept"
listing "$d/spool/unpaired" > "$d/kept"
printf 'B0B0B0B0.TIC\nNOAREA.TIC\n' | expect "the spool's unpaired copies" "$d/kept"
listing "$d/inbound" > "$d/kept"
printf '1f2e3d4c.tic\nNOSUCH.BAD\nNOSUCH.ZIP\n' | expect "what the spool flow leaves in the inbound" "$d/kept"
masktime "$d/VELDRO.LOG" > "$d/log.masked"
good_log "$(win "$d/spool")" "GAMES - Games" "UTILS - Utilities" | expect "the log of the spool flow" "$d/log.masked"
the_lock_is_gone "the spool flow"
# The next run finds nothing in the spool (the unpaired copies are never
# read again) and prints nothing.
run_cmd VELDRO_SPOOL="$(win "$d/spool")" VELDRO_TOSS=
[ "$status" -eq 0 ] && [ ! -s "$d/err" ] || fail "a run on an empty spool exited with $status: $(cat "$d/err")"

# A failed file-base program leaves every copy for the next run.
setup spool-fails
mkdir "$d/spool"
cp "$d/inbound/A1B2C3D4.TIC" "$d/inbound/B0B0B0B0.TIC" "$d/spool/"
bat "$d/FBP.bat" <<'END'
@echo off
exit /b 4
END
run_cmd VELDRO_SPOOL="$(win "$d/spool")" VELDRO_TOSS=
[ "$status" -eq 4 ] || fail "a spool run whose file-base program failed exited with $status, not 4"
tr -d '\r' < "$d/err" | grep -qx "veldro-after-session: the file-base program exited with 4; the spool's .TIC files stay for the next run" ||
  fail "no word that the copies stay: $(cat "$d/err")"
expect_summary "a failed spool run" "spool flow; .TIC files read: 2; areas updated: none; paired with no area: HOLD; failed: the file-base program (exit 4)"
listing "$d/spool" > "$d/kept"
printf 'A1B2C3D4.TIC\nB0B0B0B0.TIC\n' | expect "the copies after a failed spool run" "$d/kept"

# A copy that cannot be deleted, as another program holds it open, is
# named (wine deletes it once it is let go, Windows does not); the other
# copy goes.
setup spool-held
mkdir "$d/spool"
cp "$d/inbound/A1B2C3D4.TIC" "$d/spool/"
cp "$d/inbound/A1B2C3D5.TIC" "$d/spool/HELD.TIC"
# The holder appends to the copy until the file release is there.
bat "$d/HOLD.BAT" <<END
@echo off
echo holding
:again
if exist "$(win "$d/release")" exit /b 0
ping -n 2 127.0.0.1 >nul
goto again
END
(wine cmd /c "$(win "$d/HOLD.BAT") >> $(win "$d/spool/HELD.TIC")" > /dev/null 2>&1 || true) &
holder=$!
i=0
until tr -d '\r' < "$d/spool/HELD.TIC" | grep -qx holding; do
  i=$((i + 1))
  [ "$i" -le 120 ] || fail "the program that holds a copy open did not start"
  sleep 0.25
done
run_cmd VELDRO_SPOOL="$(win "$d/spool")" VELDRO_TOSS=
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "a spool run with a copy held open exited with $status"; }
tr -d '\r' < "$d/err" | grep -qxF "veldro-after-session: could not remove $(win "$d/spool/HELD.TIC"); if it is still there, the next run reads it again" ||
  fail "no word of the copy that could not be removed: $(cat "$d/err")"
[ "$(listing "$d/spool")" = HELD.TIC ] || fail "a spool run with a copy held open left: $(listing "$d/spool")"
: > "$d/release"
wait "$holder"

# A large spool: every copy goes, and the time it takes is printed.
setup spool-large
mkdir "$d/spool"
i=0
while [ "$i" -lt 2000 ]; do printf 'Area UTILS\r\nFile F%d.ZIP\r\n' "$i" > "$d/spool/F$i.TIC"; i=$((i + 1)); done
began=$(date +%s)
run_cmd VELDRO_SPOOL="$(win "$d/spool")" VELDRO_TOSS=
echo "a spool of 2000 copies took $(($(date +%s) - began)) s"
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "the run on a large spool exited with $status"; }
expect_summary "a large spool" "spool flow; .TIC files read: 2000; areas updated: Utilities; paired with no area: none; failed: none"
[ -z "$(listing "$d/spool")" ] || fail "the run on a large spool left $(listing "$d/spool" | wc -l) copies"

# --- the refusals ---------------------------------------------------------------------
# Neither flow set; a spool that is the inbound, by another name. Nothing
# runs and nothing changes.
setup refusals
mkdir "$d/spool"
listing "$d/inbound" > "$d/before"
while IFS='|' read -r setting message; do
  run_cmd VELDRO_TOSS= "$setting"
  [ "$status" -eq 1 ] || fail "a run with $setting exited with $status, not 1"
  printf 'veldro-after-session: %s\n' "$message" | expect "the refusal of $setting" "$d/err"
  [ ! -s "$d/out" ] && [ ! -e "$d/events" ] && [ ! -e "$d/VELDRO.LOG" ] || fail "a run with $setting ran something"
  listing "$d/inbound" > "$d/after"
  cmp -s "$d/before" "$d/after" || fail "a run with $setting changed the inbound"
  [ ! -e "$d/work/LOCK" ] || fail "a run with $setting left a lock folder"
done <<END
VELDRO_SPOOL=|no flow is set: set VELDRO_TOSS to the TIC processor's toss command, or VELDRO_SPOOL to a folder of VELDRO's own into which the processor copies each .TIC file it tossed; see "Setting it up" in the README
VELDRO_SPOOL=$(win "$d/INBOUND")\\|the spool must be a folder of VELDRO's own, not the inbound: VELDRO_SPOOL=$(win "$d/INBOUND")
VELDRO_SPOOL=$(win "$d/spool/../inbound")|the spool must be a folder of VELDRO's own, not the inbound: VELDRO_SPOOL=$(win "$d/spool/../inbound")
END

# --- --check --------------------------------------------------------------------------
# veldro-check with the chosen flow's folder; no toss, no lock, no log, and
# the inbound as it was. Its exit code is the run's.
setup check
mkdir "$d/spool"
# The echo TIC.CFG lacks is a problem veldro-check reports with exit code 1.
rm "$d/inbound/NOSUCH.TIC"
cp "$d/inbound/A1B2C3D5.TIC" "$d/spool/"
listing "$d/inbound" > "$d/before"
args=--check
for flow in toss spool; do
  if [ "$flow" = toss ]; then run_cmd; folder=$d/inbound; else run_cmd VELDRO_SPOOL="$(win "$d/spool")"; folder=$d/spool; fi
  [ "$status" -eq 0 ] || { cat "$d/out" "$d/err" >&2; fail "--check in the $flow flow exited with $status"; }
  tr -d '\r' < "$d/out" | grep -qF "$(win "$folder")" || fail "--check in the $flow flow did not read $(win "$folder"): $(cat "$d/out")"
  [ ! -e "$d/events" ] && [ ! -e "$d/VELDRO.LOG" ] && [ ! -e "$d/work/LOCK" ] && [ ! -e "$d/work/FBUPDATE.CMD" ] ||
    fail "--check in the $flow flow changed something: $(ls -A "$d" "$d/work")"
  listing "$d/inbound" > "$d/after"
  cmp -s "$d/before" "$d/after" || fail "--check in the $flow flow changed the inbound"
done
[ "$(listing "$d/spool")" = A1B2C3D5.TIC ] || fail "--check changed the spool"
# A TIC.CFG line in error: veldro-check's exit code is the run's.
printf 'AREA /bbs/files/games\r\n' >> "$d/TIC.CFG"
run_cmd
[ "$status" -ne 0 ] || fail "--check on a TIC.CFG in error exited with 0"
args=

# --- a setting that names nothing -----------------------------------------------
# Each ends the run before VELDRO, named with what it should be; a file
# setting that names a folder too. Table: setting, value, what is missing.
setup settings
while IFS='|' read -r setting value what; do
  value=$(win "$d/$value")
  run_cmd "$setting=$value"
  [ "$status" -eq 1 ] || fail "a run with a wrong $setting exited with $status, not 1"
  expect "the message for a wrong $setting" "$d/err" <<END
veldro-after-session: $setting: there is no $what "$value"
END
  [ ! -s "$d/out" ] && [ ! -e "$d/events" ] || fail "a run with a wrong $setting ran the toss or the file-base program"
  [ ! -e "$d/VELDRO.LOG" ] || fail "a run with a wrong $setting ran VELDRO"
  [ ! -e "$d/work/LOCK" ] || fail "a run with a wrong $setting left a lock folder"
done <<'END'
VELDRO_INBOUND|inbuond|folder
VELDRO_WORK|no-work|folder
VELDRO_TICCFG|TICK.CFG|file
VELDRO_AREADAT|MAX/AREA.DAT|file
VELDRO_TICCFG|inbound|file
VELDRO_AREADAT|work|file
VELDRO_INBOUND|TIC.CFG|folder
VELDRO_SPOOL|no-spool|folder
END
# All at once: every one is named, in the order above.
run_cmd VELDRO_INBOUND="$(win "$d/inbuond")" VELDRO_WORK="$(win "$d/no-work")" \
  VELDRO_TICCFG="$(win "$d/TICK.CFG")" VELDRO_AREADAT="$(win "$d/AREA.DA")"
[ "$status" -eq 1 ] || fail "a run with four wrong settings exited with $status, not 1"
expect "the messages for four wrong settings" "$d/err" <<END
veldro-after-session: VELDRO_INBOUND: there is no folder "$(win "$d/inbuond")"
veldro-after-session: VELDRO_WORK: there is no folder "$(win "$d/no-work")"
veldro-after-session: VELDRO_TICCFG: there is no file "$(win "$d/TICK.CFG")"
veldro-after-session: VELDRO_AREADAT: there is no file "$(win "$d/AREA.DA")"
END

# --- blanks and trailing backslashes ------------------------------------------
# With a toss that does nothing. The folders have blanks and are given with a trailing backslash, an area
# name has a blank, and a .TIC file's name holds blanks, & and %.
setup blanks
cp -R "$d/inbound" "$d/in bound"
rm -rf "$d/inbound"
mkdir "$d/my work"
sed 's/^Pascal|/Pascal Sources|/' "$source/examples/demo/areas.txt" > "$d/areas.txt"
(cd "$d" && wine "$mkareadat" areas.txt AREA.DAT) || fail "mkareadat for blanks"
printf 'Area PASCAL\r\n' > "$d/in bound/pascal & co 100%.tic"
run_cmd VELDRO_INBOUND="$(win "$d/in bound")\\" VELDRO_WORK="$(win "$d/my work")\\" VELDRO_TOSS=rem
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "the run with blanks and backslashes exited with $status"; }
expect "the file-base program's output with blanks" "$d/out" <<END
FBP: updating the file base from $(win "$d/AREA.DAT")
FBP:   area Games
FBP:   area Nodelist
FBP:   area Pascal Sources
FBP:   area Utilities
END
expect "the batch file with blanks" "$d/my work/FBUPDATE.CMD" <<END
$(win "$d/FBP.bat") $(win "$d/AREA.DAT") Games Nodelist "Pascal Sources" Utilities 
END
# VELDRO got each folder without its backslash.
masktime "$d/VELDRO.LOG" > "$d/log.masked"
expect "the log with blanks" "$d/log.masked" <<END
# <time> VLDR Begin Veldro 3.00
# <time> VLDR Search for $(win "$d/in bound")\\*.TIC.
# <time> VLDR New Files in Area: GAMES - Games
# <time> VLDR New Files in Area: NODELIST - Nodelist
# <time> VLDR New Files in Area: PASCAL - Pascal Sources
# <time> VLDR New Files in Area: UTILS - Utilities
# <time> VLDR Create Bat/Cmd file: $(win "$d/my work")\\FBUPDATE.CMD.
# <time> VLDR End Veldro 3.00

END
[ "$(listing "$d/in bound" | grep -c '\.[Tt][Ii][Cc]$')" -eq 6 ] || fail "the run with blanks lost .TIC files: $(listing "$d/in bound")"
[ ! -e "$d/my work/LOCK" ] || fail "the run with blanks left its lock folder"

# --- the lock -------------------------------------------------------------------------
# A lock folder left by a run that was stopped: a run waits its VELDRO_LOCK_WAIT
# seconds, gives up with a message and leaves the folder to its owner.
setup stale
mkdir "$d/work/LOCK"
run_cmd VELDRO_LOCK_WAIT=1
[ "$status" -eq 1 ] || fail "a run that found the lock taken exited with $status, not 1"
expect "the messages of a run that found the lock taken" "$d/err" <<END
veldro-after-session: waiting for another run, which holds "$(win "$d/work/LOCK")"
veldro-after-session: another run still holds "$(win "$d/work/LOCK")" after 1 seconds; if no run is going, remove that folder
END
[ -d "$d/work/LOCK" ] || fail "a run that gave up removed the lock folder of another"
# A wait that is no number is none.
run_cmd VELDRO_LOCK_WAIT=soon
[ "$status" -eq 1 ] || fail "a run with VELDRO_LOCK_WAIT=soon exited with $status, not 1"
expect "the message of a run with VELDRO_LOCK_WAIT=soon" "$d/err" <<END
veldro-after-session: another run still holds "$(win "$d/work/LOCK")" after 0 seconds; if no run is going, remove that folder
END
[ ! -e "$d/VELDRO.LOG" ] || fail "VELDRO ran while another run held the lock"
[ ! -e "$d/events" ] || fail "a locked-out run ran the toss"
# An owner line that names no process, as where wmic is missing: the same.
echo "unknown 12/25/2026 5:46 PM" > "$d/work/LOCK/OWNER.TXT"
run_cmd VELDRO_LOCK_WAIT=0
[ "$status" -eq 1 ] || fail "a run that found an unknown owner exited with $status, not 1"
[ ! -e "$d/VELDRO.LOG" ] || fail "VELDRO ran while an unknown owner held the lock"

# A lock whose owner is gone (a run that was killed: its process id names
# no cmd now): the next run says so, takes it over, and ends it as its own.
setup takeover
mkdir "$d/work/LOCK"
echo "99999 12/25/2026 5:46 PM" > "$d/work/LOCK/OWNER.TXT"
run_cmd VELDRO_TOSS=rem VELDRO_LOCK_WAIT=3
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "a run that took over the lock exited with $status"; }
tr -d '\r' < "$d/err" | grep -qxF "veldro-after-session: the run that held \"$(win "$d/work/LOCK")\" is gone (process 99999, started 12/25/2026 5:46 PM); this run takes the lock over" ||
  fail "no word of the takeover: $(cat "$d/err")"
fbp_output Games Nodelist Utilities | expect "the run that took over the lock" "$d/out"
the_lock_is_gone "a run that took over the lock"

# Two runs that overlap, with a toss that does nothing. The first one's
# file-base program drops a new .TIC file into the inbound and waits for
# the file release; meanwhile a run that may not wait gives up, and one that
# may waits: the first run's owner line names a cmd that is alive. Once the
# first run has ended the second one runs VELDRO, on the new file too.
setup overlap
events=$(win "$d/events")
bat "$d/FBP.bat" <<END
@echo off
>> "$events" echo start %~2
if exist "$(win "$d/late-made")" goto wait
> "$(win "$d/inbound/LATE0001.TIC")" echo Area GAMES
type nul > "$(win "$d/late-made")"
:wait
set /a waited=0
:again
if exist "$(win "$d/release")" goto done
set /a waited+=1
if %waited% geq 300 goto done
ping -n 2 127.0.0.1 >nul
goto again
:done
>> "$events" echo end %~2
END
run_background first VELDRO_TOSS=rem
wait_for "the first run's file-base program" "$d/events" "start Games"
run_cmd VELDRO_LOCK_WAIT=0 VELDRO_TOSS=rem
[ "$status" -eq 1 ] || fail "a run that may not wait for the lock exited with $status, not 1"
expect "the message of a run that may not wait" "$d/err" <<END
veldro-after-session: another run still holds "$(win "$d/work/LOCK")" after 0 seconds; if no run is going, remove that folder
END
run_background second VELDRO_LOCK_WAIT=600 VELDRO_TOSS=rem
wait_for "the second run" "$d/err.second" "veldro-after-session: waiting for another run, which holds \"$(win "$d/work/LOCK")\""
[ "$(grep -c 'VLDR Begin' "$d/VELDRO.LOG")" -eq 1 ] || fail "VELDRO ran again while the first run held the lock"
: > "$d/release"
wait
[ "$(cat "$d/status.first")" -eq 0 ] || fail "the first of two runs exited with $(cat "$d/status.first")"
[ "$(cat "$d/status.second")" -eq 0 ] || fail "the second of two runs exited with $(cat "$d/status.second")"
expect "the file-base programs of two runs, one after the other" "$d/events" <<'END'
start Games
end Games
start Games
end Games
END
masktime "$d/VELDRO.LOG" > "$d/log.masked"
{
  good_log "$(win "$d/inbound")" "GAMES - Games" "NODELIST - Nodelist" "UTILS - Utilities"
  good_log "$(win "$d/inbound")" "GAMES - Games" "NODELIST - Nodelist" "UTILS - Utilities"
} | expect "the log of two runs, one after the other" "$d/log.masked"
expect_summary_of() { d_err=$d/err; d_saved=$1; cp "$d_saved" "$d_err"; }
expect_summary_of "$d/err.first"
expect_summary "the first of two runs" "toss flow; .TIC files read: 5; areas updated: Games, Nodelist, Utilities; paired with no area: HOLD, NOSUCH; failed: none"
expect_summary_of "$d/err.second"
expect_summary "the second of two runs" "toss flow; .TIC files read: 6; areas updated: Games, Nodelist, Utilities; paired with no area: HOLD, NOSUCH; failed: none"
! tr -d '\r' < "$d/err.second" | grep -q 'takes the lock over' || fail "the second run took over the lock of a live run"
the_lock_is_gone "two runs"

# --- the log kept short -------------------------------------------------------------
# A log under VELDRO_LOG_LIMIT bytes is appended to; one over it becomes
# VELDRO.OLD, in place of the one before, and the run starts a new log.
setup log-limit
head -c 900 /dev/zero | tr '\0' x > "$d/VELDRO.LOG"
echo "an older log" > "$d/VELDRO.OLD"
run_cmd VELDRO_LOG_LIMIT=1000 VELDRO_TOSS=rem
[ "$status" -eq 0 ] || fail "the run with a short log exited with $status"
[ "$(head -c 900 "$d/VELDRO.LOG")" = "$(head -c 900 /dev/zero | tr '\0' x)" ] || fail "a log under the limit lost its start"
[ "$(cat "$d/VELDRO.OLD")" = "an older log" ] || fail "a log under the limit was renamed"
cp "$d/VELDRO.LOG" "$d/log.before"
run_cmd VELDRO_LOG_LIMIT=1000 VELDRO_TOSS=rem
[ "$status" -eq 0 ] || fail "the run with a long log exited with $status"
cmp -s "$d/log.before" "$d/VELDRO.OLD" || fail "a log over the limit did not become VELDRO.OLD"
masktime "$d/VELDRO.LOG" > "$d/log.masked"
good_log "$(win "$d/inbound")" "GAMES - Games" "NODELIST - Nodelist" "UTILS - Utilities" | expect "the new log after the limit" "$d/log.masked"

# --- the Task Scheduler's action ----------------------------------------------------
# The /tr action of the README's schtasks line, with the kit in $d/VELDRO and
# the BBS in $d/MAX, run from System32 as the Task Scheduler starts it: the
# file-base program runs in the BBS's folder and the run's output lands in
# the file the action names.
setup scheduled
action=$(sed -n 's/^ *schtasks \/create .*\/tr "\([^"]*\)".*/\1/p' "$source/README.md")
[ -n "$action" ] || fail "no schtasks /create line with a /tr action in README.md"
mkdir -p "$d/VELDRO/WORK" "$d/MAX"
cp "$script" "$d/VELDRO/"
{ echo '@echo off'; printf 'cd > "%s"\n' "$(win "$d/cwd")"; tail -n +2 "$source/examples/demo/FBP.bat"; } | bat "$d/FBP.bat"
# replace FROM TO: each FROM in stdin's lines becomes TO, backslashes and all.
replace() {
  FROM=$1 TO=$2 awk '{ out = ""; s = $0
    while ((i = index(s, ENVIRON["FROM"])) > 0) { out = out substr(s, 1, i - 1) ENVIRON["TO"]; s = substr(s, i + length(ENVIRON["FROM"])) }
    print out s }'
}
action=$(printf '%s\n' "$action" | replace 'C:\VELDRO' "$(win "$d/VELDRO")" | replace 'C:\MAX' "$(win "$d/MAX")")
case $action in "cmd.exe "*) ;; *) fail "the scheduled action does not start cmd.exe: $action" ;; esac
status=0
# The action's words hold no blank here, so wine gives cmd.exe the command line as written.
set -f
# shellcheck disable=SC2086
(cd "$WINEPREFIX/drive_c/windows/system32" && env VELDRO="$(win "$veldro")" VELDRO_TICCFG="$(win "$d/TIC.CFG")" \
  VELDRO_AREADAT="$(win "$d/AREA.DAT")" VELDRO_INBOUND="$(win "$d/inbound")" VELDRO_FBP="$(win "$d/FBP.bat")" \
  VELDRO_LOG="$(win "$d/VELDRO/VELDRO.LOG")" VELDRO_WORK="$(win "$d/VELDRO/WORK")" VELDRO_TOSS=rem \
  wine ${action} > "$d/out" 2> "$d/err") || status=$?
set +f
[ "$status" -eq 0 ] || fail "the scheduled action exited with $status: $action"
win "$d/MAX" | expect "the working folder of the scheduled run's file-base program" "$d/cwd"
{
  fbp_output Games Nodelist Utilities
  echo "veldro-after-session: toss flow; .TIC files read: 5; areas updated: Games, Nodelist, Utilities; paired with no area: HOLD, NOSUCH; failed: none"
} > "$d/expected.scheduled"
tr -d '\r' < "$d/VELDRO/WORK/SCHEDULED.TXT" > "$d/scheduled.lf"
grep -q '^FBP: ' "$d/scheduled.lf" && grep -q '; failed: none$' "$d/scheduled.lf" || fail "the output of the scheduled run: $(cat "$d/scheduled.lf")"
echo "the Windows post-session example: as expected under wine"
