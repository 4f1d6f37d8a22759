#!/bin/sh
# check-example-cmd.sh VELDRO.EXE MKAREADAT.EXE SOURCE_DIR
# The Windows post-session example under wine's cmd against the demo setup:
# a good run that leaves the files VELDRO does not read, folders with blanks
# and trailing backslashes, each setting that names nothing, each way a run
# can fail, the lock (a run that gives up, two runs that overlap), the log
# kept short, and the Task Scheduler's action as the README gives it.
# WINEPREFIX comes from the test preset.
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
# The inbound's files, one a line, in name order.
listing() { (cd "$1" && LC_ALL=C ls -A); }

# setup NAME: a fresh copy of the demo with its AREA.DAT and a work folder;
# sets $d.
setup() {
  d=$scratch/$1
  mkdir -p "$d/work"
  cp -R "$source/examples/demo/." "$d/"
  (cd "$d" && wine "$mkareadat" areas.txt AREA.DAT) || fail "mkareadat for $1"
}
# invoke SUFFIX [NAME=VALUE...]: the .cmd on the demo copy in $d, its
# output in $d/outSUFFIX and $d/errSUFFIX; a setting given overrides the
# copy's. A run still going after two minutes is stopped, with exit code 124.
invoke() {
  suffix=$1
  shift
  (cd "$d" && env VELDRO="$(win "$veldro")" VELDRO_TICCFG="$(win "$d/TIC.CFG")" VELDRO_AREADAT="$(win "$d/AREA.DAT")" \
    VELDRO_INBOUND="$(win "$d/inbound")" VELDRO_FBP="$(win "$d/FBP.bat")" VELDRO_LOG="$(win "$d/VELDRO.LOG")" \
    VELDRO_WORK="$(win "$d/work")" "$@" timeout 120 wine cmd /c "$(win "$script")" > "$d/out$suffix" 2> "$d/err$suffix")
}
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
# good_log INBOUND: the log of a good run of the demo, its inbound written
# as VELDRO got it.
good_log() {
  cat <<END
# <time> VLDR Begin Veldro 3.00
# <time> VLDR Search for $1\\*.TIC.
# <time> VLDR New Files in Area: GAMES - Games
# <time> VLDR New Files in Area: NODELIST - Nodelist
# <time> VLDR New Files in Area: UTILS - Utilities
# <time> VLDR Create Bat/Cmd file: $(win "$d/work/FBUPDATE.CMD").
# <time> VLDR End Veldro 3.00

END
}

# --- a good run ---------------------------------------------------------------
# Beside the demo's .TIC files (one with a lower-case name) the inbound holds
# files that VELDRO does not read, each naming an echo it would otherwise
# update: notes.ticket, which *.TIC matches by its short name (wine makes
# NOTE~KEP.TIC of it), as it does x.TICX; a hidden and a system .TIC file; a
# folder. All of them stay.
setup good
for name in notes.ticket x.TICX HIDDEN.TIC SYSTEM.TIC; do
  printf 'Area TEXTS\r\nFile TEXT.ZIP\r\n' > "$d/inbound/$name"
done
mkdir "$d/inbound/FOLDER.TIC"
wine attrib +h "$(win "$d/inbound/HIDDEN.TIC")"
wine attrib +s "$(win "$d/inbound/SYSTEM.TIC")"
run_cmd
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "a good run exited with $status"; }
expect "the file-base program's output of a good run" "$d/out" <<END
FBP: updating the file base from $(win "$d/AREA.DAT")
FBP:   area Games
FBP:   area Nodelist
FBP:   area Utilities
END
expect "a good run prints nothing on stderr" "$d/err" < /dev/null
expect "the batch file of a good run" "$d/work/FBUPDATE.CMD" <<END
$(win "$d/FBP.bat") $(win "$d/AREA.DAT") Games Nodelist Utilities 
END
masktime "$d/VELDRO.LOG" > "$d/log.masked"
good_log "$(win "$d/inbound")" | expect "the log of a good run" "$d/log.masked"
listing "$d/inbound" > "$d/kept"
expect "the files a good run keeps" "$d/kept" <<'END'
FOLDER.TIC
HIDDEN.TIC
SYSTEM.TIC
notes.ticket
x.TICX
END
the_lock_is_gone "a good run"

# With no .TIC file left to read the next run ends at once and logs nothing.
cp "$d/VELDRO.LOG" "$d/log.before"
run_cmd
[ "$status" -eq 0 ] || fail "a run on an inbound without .TIC files exited with $status"
[ ! -s "$d/out" ] && [ ! -s "$d/err" ] || fail "a run without .TIC files printed: $(cat "$d/out" "$d/err")"
cmp -s "$d/log.before" "$d/VELDRO.LOG" || fail "a run without .TIC files wrote to the log"
the_lock_is_gone "a run without .TIC files"

# A .TIC file whose echo has no file area: the batch file is empty, nothing
# is run, and the file has done its job.
setup no-area
rm "$d"/inbound/*
cp "$source/examples/demo/inbound/B0B0B0B0.TIC" "$d/inbound/"
run_cmd
[ "$status" -eq 0 ] || fail "a run that updates no area exited with $status"
[ ! -s "$d/out" ] && [ ! -s "$d/err" ] || fail "a run that updates no area printed: $(cat "$d/out" "$d/err")"
[ -f "$d/work/FBUPDATE.CMD" ] && [ ! -s "$d/work/FBUPDATE.CMD" ] || fail "a run that updates no area left no empty batch file"
[ -z "$(listing "$d/inbound")" ] || fail "a run that updates no area left in the inbound: $(listing "$d/inbound")"
the_lock_is_gone "a run that updates no area"

# --- blanks and trailing backslashes ------------------------------------------
# The folders have blanks and are given with a trailing backslash, an area
# name has a blank, and a .TIC file's name holds blanks, & and %.
setup blanks
cp -R "$d/inbound" "$d/in bound"
rm -rf "$d/inbound"
mkdir "$d/my work"
sed 's/^Pascal|/Pascal Sources|/' "$source/examples/demo/areas.txt" > "$d/areas.txt"
(cd "$d" && wine "$mkareadat" areas.txt AREA.DAT) || fail "mkareadat for blanks"
printf 'Area PASCAL\r\n' > "$d/in bound/pascal & co 100%.tic"
run_cmd VELDRO_INBOUND="$(win "$d/in bound")\\" VELDRO_WORK="$(win "$d/my work")\\"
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
[ -z "$(listing "$d/in bound")" ] || fail "the run with blanks left in the inbound: $(listing "$d/in bound")"
[ ! -e "$d/my work/LOCK" ] || fail "the run with blanks left its lock folder"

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
  [ ! -s "$d/out" ] || fail "a run with a wrong $setting ran the file-base program"
  [ ! -e "$d/VELDRO.LOG" ] || fail "a run with a wrong $setting ran VELDRO"
  [ "$(listing "$d/inbound" | wc -l)" -eq 4 ] || fail "a run with a wrong $setting removed .TIC files"
  [ ! -e "$d/work/LOCK" ] || fail "a run with a wrong $setting left a lock folder"
done <<'END'
VELDRO_INBOUND|inbuond|folder
VELDRO_WORK|no-work|folder
VELDRO_TICCFG|TICK.CFG|file
VELDRO_AREADAT|MAX/AREA.DAT|file
VELDRO_TICCFG|inbound|file
VELDRO_AREADAT|work|file
VELDRO_INBOUND|TIC.CFG|folder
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

# --- a run that fails -------------------------------------------------------------
# VELDRO reports a line in error in TIC.CFG and exits with 1: its messages
# are shown, nothing is run and every .TIC file stays.
setup veldro-fails
line=$(($(wc -l < "$d/TIC.CFG") + 1))
printf 'AREA /bbs/files/games\r\n' >> "$d/TIC.CFG"
run_cmd
[ "$status" -eq 1 ] || fail "a run whose VELDRO failed exited with $status, not 1"
[ ! -s "$d/out" ] || fail "the file-base program ran after VELDRO failed"
tr -d '\r' < "$d/err" > "$d/err.lf"
grep -qx "Error in TIC.CFG line $line" "$d/err.lf" || fail "VELDRO's message is not shown: $(cat "$d/err.lf")"
[ "$(tail -n 1 "$d/err.lf")" = "veldro-after-session: VELDRO exited with 1; the .TIC files stay for the next run" ] ||
  fail "no word that the .TIC files stay: $(cat "$d/err.lf")"
[ "$(listing "$d/inbound" | wc -l)" -eq 4 ] || fail "a failed VELDRO run removed .TIC files"
the_lock_is_gone "a run whose VELDRO failed"

# The file-base program fails: its exit code is the run's, the files stay.
setup fbp-fails
bat "$d/FBP.bat" <<'END'
@echo off
echo FBP: no file base
exit /b 3
END
run_cmd
[ "$status" -eq 3 ] || fail "a run whose file-base program failed exited with $status, not 3"
echo "FBP: no file base" | expect "the failing file-base program's output" "$d/out"
expect "the message of a failed file-base program" "$d/err" <<END
veldro-after-session: the file-base program exited with 3; the .TIC files stay for the next run
END
[ "$(listing "$d/inbound" | wc -l)" -eq 4 ] || fail "a failed file-base run removed .TIC files"
the_lock_is_gone "a run whose file-base program failed"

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
[ "$(listing "$d/inbound" | wc -l)" -eq 4 ] || fail "a locked-out run removed .TIC files"

# Two runs that overlap. The first one's file-base program drops a new .TIC
# file into the inbound and waits for the file release; meanwhile a run that
# may not wait gives up, and one that may waits. Once the first run has
# ended the second one runs VELDRO, on the new file alone.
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
run_background first
wait_for "the first run's file-base program" "$d/events" "start Games"
run_cmd VELDRO_LOCK_WAIT=0
[ "$status" -eq 1 ] || fail "a run that may not wait for the lock exited with $status, not 1"
expect "the message of a run that may not wait" "$d/err" <<END
veldro-after-session: another run still holds "$(win "$d/work/LOCK")" after 0 seconds; if no run is going, remove that folder
END
run_background second VELDRO_LOCK_WAIT=600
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
  good_log "$(win "$d/inbound")"
  cat <<END
# <time> VLDR Begin Veldro 3.00
# <time> VLDR Search for $(win "$d/inbound")\\*.TIC.
# <time> VLDR New Files in Area: GAMES - Games
# <time> VLDR Create Bat/Cmd file: $(win "$d/work/FBUPDATE.CMD").
# <time> VLDR End Veldro 3.00

END
} | expect "the log of two runs, one after the other" "$d/log.masked"
expect "the first of two runs prints nothing on stderr" "$d/err.first" < /dev/null
[ -z "$(listing "$d/inbound")" ] || fail "two runs left in the inbound: $(listing "$d/inbound")"
the_lock_is_gone "two runs"

# --- the log kept short -------------------------------------------------------------
# A log under VELDRO_LOG_LIMIT bytes is appended to; one over it becomes
# VELDRO.OLD, in place of the one before, and the run starts a new log.
setup log-limit
head -c 900 /dev/zero | tr '\0' x > "$d/VELDRO.LOG"
echo "an older log" > "$d/VELDRO.OLD"
run_cmd VELDRO_LOG_LIMIT=1000
[ "$status" -eq 0 ] || fail "the run with a short log exited with $status"
[ "$(head -c 900 "$d/VELDRO.LOG")" = "$(head -c 900 /dev/zero | tr '\0' x)" ] || fail "a log under the limit lost its start"
[ "$(cat "$d/VELDRO.OLD")" = "an older log" ] || fail "a log under the limit was renamed"
cp "$d/VELDRO.LOG" "$d/log.before"
cp "$source"/examples/demo/inbound/* "$d/inbound/"
run_cmd VELDRO_LOG_LIMIT=1000
[ "$status" -eq 0 ] || fail "the run with a long log exited with $status"
cmp -s "$d/log.before" "$d/VELDRO.OLD" || fail "a log over the limit did not become VELDRO.OLD"
masktime "$d/VELDRO.LOG" > "$d/log.masked"
good_log "$(win "$d/inbound")" | expect "the new log after the limit" "$d/log.masked"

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
  VELDRO_LOG="$(win "$d/VELDRO/VELDRO.LOG")" VELDRO_WORK="$(win "$d/VELDRO/WORK")" \
  wine ${action} > "$d/out" 2> "$d/err") || status=$?
set +f
[ "$status" -eq 0 ] || fail "the scheduled action exited with $status: $action"
win "$d/MAX" | expect "the working folder of the scheduled run's file-base program" "$d/cwd"
expect "the output of the scheduled run" "$d/VELDRO/WORK/SCHEDULED.TXT" <<END
FBP: updating the file base from $(win "$d/AREA.DAT")
FBP:   area Games
FBP:   area Nodelist
FBP:   area Utilities
END
[ -z "$(listing "$d/inbound")" ] || fail "the scheduled run left in the inbound: $(listing "$d/inbound")"
echo "the Windows post-session example: as expected under wine"
