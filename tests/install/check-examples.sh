#!/bin/sh
# check-examples.sh VELDRO MKAREADAT SOURCE_DIR
# The sysop's examples in examples/: the post-session script run against the
# demo setup (a good run, a second one, each way a run can fail, each setting
# it refuses, the owner of its work folder, the lock, --check), the commented
# TIC.CFG read by VELDRO, the systemd units and binkd's drop-in verified
# where systemd-analyze is installed, binkd's exec line, the logrotate
# snippet run by logrotate, and the cron line read field by field. Each case
# runs in a scratch folder. (check-binkd.sh runs the script from binkd.)
set -eu
veldro=$1
mkareadat=$2
source=$3
version=${VELDRO_VERSION:?the version comes from the build}
# veldro-check, beside VELDRO as the build puts it.
veldro_check=$(dirname "$veldro")/veldro-check
[ -x "$veldro_check" ] || { echo "FAIL: no $veldro_check" >&2; exit 1; }
examples=$source/examples
script=$examples/veldro-after-session.sh
installed_script=/usr/bin/veldro-after-session
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
# expect NAME FILE: FILE holds exactly what stdin holds.
expect() {
  cat > "$scratch/expected"
  cmp -s "$scratch/expected" "$2" || { diff -u "$scratch/expected" "$2" >&2 || true; fail "$1"; }
}
masktime() { sed 's/^# [0-3][0-9] [A-Z][a-z][a-z] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] VLDR /# <time> VLDR /' "$1"; }

# --- the post-session script -------------------------------------------------
sh -n "$script" || fail "sh -n $script"
if command -v shellcheck >/dev/null 2>&1; then
  shellcheck -s sh "$script" || fail "shellcheck $script"
fi

# Some runs are made by another user, who may not read this tree (a clone
# below a 0700 home): the script and the programs run from copies of the
# test's own, in a folder that user can read.
chmod 711 "$scratch"
bin=$scratch/bin
mkdir -p "$bin"
cp "$script" "$bin/veldro-after-session"
cp "$veldro" "$bin/VELDRO"
cp "$veldro_check" "$bin/veldro-check"
chmod 755 "$bin" "$bin/veldro-after-session" "$bin/VELDRO" "$bin/veldro-check"

# setup NAME: a fresh copy of the demo with its AREA.DAT, a log, a work and a
# spool folder, a stand-in TIC processor ($d/tick) and a file-base program
# ($d/FBP) that note each call in $d/calls; sets $d.
# The demo's /bbs paths are moved below a folder of the test's own that does
# not exist, so that a /bbs of the machine's pairs nothing by its directory.
off_host() { sed -e "s|/bbs/|$scratch/off-host/bbs/|g" -e "s|/BBS/|$scratch/off-host/BBS/|g"; }
setup() {
  d=$scratch/$1
  mkdir -p "$d/log" "$d/work" "$d/spool"
  cp -R "$source/examples/demo/." "$d/"
  for file in TIC.CFG areas.txt; do off_host < "$source/examples/demo/$file" > "$d/$file"; done
  "$mkareadat" "$d/areas.txt" "$d/AREA.DAT" > /dev/null || fail "mkareadat for $1"
  : > "$d/calls"
  : > "$d/waiting"
  : > "$d/bad"
  : > "$d/spool-to"
  echo 0 > "$d/toss-exit"
  echo 0 > "$d/fbp-exit"
  # The processor as htick's manual has it: it deletes each .TIC file it
  # tossed (copying it first into the folder $d/spool-to names, if any),
  # keeps one whose file has not arrived ($d/waiting), and renames a bad one
  # ($d/bad) to .bad.
  cat > "$d/tick" <<EOF
#!/bin/sh
d='$d'
echo "toss: \$*" >> "\$d/calls"
[ -e "\$d/work/fbupdate.sh" ] && echo "toss: the batch file is there" >> "\$d/calls"
for tic in "\$d/inbound"/*.[Tt][Ii][Cc]; do
  [ -f "\$tic" ] || continue
  name=\${tic##*/}
  grep -qxF "\$name" "\$d/waiting" && continue
  if grep -qxF "\$name" "\$d/bad"; then mv "\$tic" "\${tic%.*}.bad"; continue; fi
  spool=\$(cat "\$d/spool-to")
  [ -z "\$spool" ] || cp "\$tic" "\$spool/"
  rm "\$tic"
done
exit "\$(cat "\$d/toss-exit")"
EOF
  cat > "$d/FBP" <<EOF
#!/bin/sh
d='$d'
echo "fbp: \$*" >> "\$d/calls"
echo "FBP: updating the file base from \$1"
shift
for area in "\$@"; do echo "FBP:   area \$area"; done
exit "\$(cat "\$d/fbp-exit")"
EOF
  chmod 755 "$d/tick" "$d/FBP"
}
# run_script [VAR=VALUE...]: the script on the demo copy in $d, the settings
# given in place of the copy's, the words of $args as its arguments, and the
# words of $wrap before it; sets $status, its output in $d/out and $d/err.
args=""
wrap=""
run_script() {
  status=0
  # shellcheck disable=SC2086
  $wrap env VELDRO="$bin/VELDRO" VELDRO_CHECK="$bin/veldro-check" VELDRO_TICCFG="$d/TIC.CFG" \
    VELDRO_AREADAT="$d/AREA.DAT" VELDRO_INBOUND="$d/inbound" VELDRO_FBP="$d/FBP" \
    VELDRO_LOG="$d/log/veldro.log" VELDRO_WORK="$d/work" VELDRO_CONF="$d/veldro.conf" "$@" \
    sh "$bin/veldro-after-session" $args > "$d/out" 2> "$d/err" || status=$?
}
toss_flow() { run_script VELDRO_TOSS="'$d/tick' toss" "$@"; }
spool_flow() { run_script VELDRO_SPOOL="$d/spool" "$@"; }
# listing FOLDER: its names, one a line.
listing() { (cd "$1" && LC_ALL=C ls -A); }
# expect_listing NAME FOLDER: FOLDER holds exactly the names stdin holds.
expect_listing() {
  listing "$2" > "$scratch/names"
  expect "$1" "$scratch/names"
}
# expect_tail NAME N FILE: the last N lines of FILE are what stdin holds.
expect_tail() {
  tail -n "$2" "$3" > "$scratch/tail"
  expect "$1" "$scratch/tail"
}
fbp_output() {
  echo "FBP: updating the file base from $d/AREA.DAT"
  for area in "$@"; do echo "FBP:   area $area"; done
}
summary_line() { echo "veldro-after-session: $*"; }
demo_summary="areas updated: Games, Nodelist, Utilities; paired with no area: HOLD; failed: none"

# Neither flow set: nothing runs, and both settings are named.
setup no-flow
run_script
[ "$status" -eq 1 ] || fail "a run with no flow exited with $status, not 1"
expect "the refusal of a run with no flow" "$d/err" <<'EOF'
veldro-after-session: no flow is set: set VELDRO_TOSS to the TIC processor's toss command, or VELDRO_SPOOL to a folder of VELDRO's own into which the processor copies each .TIC file it tossed; see "Setting it up" in the README
EOF
[ ! -s "$d/calls" ] && [ ! -e "$d/log/veldro.log" ] || fail "a run with no flow ran something"
[ "$(listing "$d/inbound" | wc -l)" -eq 4 ] || fail "a run with no flow changed the inbound"

# --- the toss flow ---
# VELDRO reads the inbound before the toss, the processor deletes what it
# tossed, the file base is updated once for every area.
setup toss
toss_flow
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "a good run of the toss flow exited with $status"; }
fbp_output Games Nodelist Utilities | expect "the file-base program's output of the toss flow" "$d/out"
summary_line "toss flow; .TIC files read: 4; $demo_summary" | expect "the summary of the toss flow" "$d/err"
expect "the calls of the toss flow, in order" "$d/calls" <<EOF
toss: toss
toss: the batch file is there
fbp: $d/AREA.DAT Games Nodelist Utilities
EOF
expect "the batch file of the toss flow" "$d/work/fbupdate.sh" <<EOF
$d/FBP $d/AREA.DAT Games Nodelist Utilities 
EOF
masktime "$d/log/veldro.log" > "$d/log.masked"
expect "the log of the toss flow" "$d/log.masked" <<EOF
# <time> VLDR Begin Veldro $version
# <time> VLDR Search for $d/inbound/*.TIC.
# <time> VLDR New Files in Area: GAMES - Games
# <time> VLDR New Files in Area: NODELIST - Nodelist
# <time> VLDR New Files in Area: UTILS - Utilities
# <time> VLDR Create Bat/Cmd file: $d/work/fbupdate.sh.
# <time> VLDR End Veldro $version

EOF
[ -z "$(listing "$d/inbound")" ] || fail "the processor's toss left: $(listing "$d/inbound")"
# With nothing in the inbound the toss still runs; VELDRO does not, and the
# run says nothing.
: > "$d/calls"
rm "$d/work/fbupdate.sh"
cp "$d/log/veldro.log" "$d/log.before"
toss_flow
[ "$status" -eq 0 ] || fail "a toss-flow run on an empty inbound exited with $status"
[ ! -s "$d/out" ] && [ ! -s "$d/err" ] || fail "a run on an empty inbound printed: $(cat "$d/out" "$d/err")"
echo "toss: toss" | expect "the calls of a run on an empty inbound" "$d/calls"
cmp -s "$d/log.before" "$d/log/veldro.log" || fail "a run on an empty inbound wrote to the log"

# The kit removes nothing of the processor's: a .TIC file whose file is on
# its way stays and is read again by the next run, a bad one is renamed by
# the processor and not read again; when the file arrives it is tossed.
setup toss-waiting
echo A1B2C3D5.TIC > "$d/waiting"
echo B0B0B0B0.TIC > "$d/bad"
toss_flow
[ "$status" -eq 0 ] || fail "the toss flow with a waiting .TIC file exited with $status"
summary_line "toss flow; .TIC files read: 4; $demo_summary" | expect "the summary with a waiting .TIC file" "$d/err"
expect_listing "the inbound after a toss that left one waiting" "$d/inbound" <<'EOF'
A1B2C3D5.TIC
B0B0B0B0.bad
EOF
: > "$d/calls"
toss_flow
summary_line "toss flow; .TIC files read: 1; areas updated: Games; paired with no area: none; failed: none" |
  expect "the summary of the next run, the waiting file read again" "$d/err"
: > "$d/waiting"
toss_flow
[ "$status" -eq 0 ] || fail "the run after the late file arrived exited with $status"
echo B0B0B0B0.bad | expect_listing "the inbound once the late file was tossed" "$d/inbound"
expect "the calls of the two runs after the first" "$d/calls" <<EOF
toss: toss
toss: the batch file is there
fbp: $d/AREA.DAT Games
toss: toss
toss: the batch file is there
fbp: $d/AREA.DAT Games
EOF

# A toss that fails: the file-base command still runs, for the processor may
# have tossed (and deleted) some before it failed; the run ends with the
# toss's code and says so.
setup toss-fails
echo 5 > "$d/toss-exit"
toss_flow
[ "$status" -eq 5 ] || fail "a run whose toss failed exited with $status, not 5"
fbp_output Games Nodelist Utilities | expect "the file-base program after a failed toss" "$d/out"
expect "the messages of a failed toss" "$d/err" <<'EOF'
veldro-after-session: the toss exited with 5
veldro-after-session: toss flow; .TIC files read: 4; areas updated: Games, Nodelist, Utilities; paired with no area: HOLD; failed: the toss (exit 5)
EOF
# ... and both failed: the first one's code.
setup toss-and-fbp-fail
echo 5 > "$d/toss-exit"
echo 3 > "$d/fbp-exit"
toss_flow
[ "$status" -eq 5 ] || fail "a run whose toss and file-base program failed exited with $status, not 5"
expect_tail "the summary of two failed steps" 1 "$d/err" <<'EOF'
veldro-after-session: toss flow; .TIC files read: 4; areas updated: none; paired with no area: HOLD; failed: the toss (exit 5), the file-base program (exit 3)
EOF

# VELDRO fails (its log cannot be opened): no toss, no file-base program,
# the inbound as it was.
setup toss-veldro-fails
toss_flow VELDRO_LOG="$d/nolog/veldro.log"
[ "$status" -eq 1 ] || fail "a toss-flow run whose VELDRO failed exited with $status, not 1"
echo "Error opening logfile $d/nolog/veldro.log" | expect "VELDRO's message on its stdout" "$d/out"
grep -q '^VELDRO [0-9.]* - ' "$d/err" || fail "VELDRO's console is not shown: $(cat "$d/err")"
expect_tail "the messages of a failed VELDRO run" 2 "$d/err" <<'EOF'
veldro-after-session: VELDRO exited with 1; the toss did not run, the inbound waits for the next run
veldro-after-session: toss flow; .TIC files read: 4; areas updated: none; paired with no area: none; failed: VELDRO (exit 1)
EOF
[ ! -s "$d/calls" ] || fail "a run whose VELDRO failed ran: $(cat "$d/calls")"
[ "$(listing "$d/inbound" | wc -l)" -eq 4 ] || fail "a failed VELDRO run changed the inbound"

# The file-base program fails: its code is the run's.
setup toss-fbp-fails
echo 3 > "$d/fbp-exit"
toss_flow
[ "$status" -eq 3 ] || fail "a toss-flow run whose file-base program failed exited with $status, not 3"
expect "the messages of a failed file-base program" "$d/err" <<'EOF'
veldro-after-session: the file-base program exited with 3
veldro-after-session: toss flow; .TIC files read: 4; areas updated: none; paired with no area: HOLD; failed: the file-base program (exit 3)
EOF

# A dangling link and a folder with .TIC names, sorted first, are passed
# over; the run reads the rest.
setup odd-names
ln -s nowhere "$d/inbound/0000DEAD.TIC"
mkdir "$d/inbound/0000DIR.TIC"
echo A1B2C3D4.TIC > "$d/waiting"
toss_flow
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "a run with a dangling link first exited with $status"; }
summary_line "toss flow; .TIC files read: 4; $demo_summary" | expect "the summary with odd first names" "$d/err"

# Blanks in every path and in an area's name: the batch line is quoted.
setup "with blanks"
off_host < "$source/examples/demo/areas.txt" | sed 's/^Games|/Games and Fun|/' > "$d/areas.txt"
"$mkareadat" "$d/areas.txt" "$d/AREA.DAT" > /dev/null || fail "mkareadat for blanks"
toss_flow
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "a run with blanks exited with $status"; }
fbp_output "Games and Fun" Nodelist Utilities | expect "the file-base program's output with blanks" "$d/out"

# --- the configuration file ---
# Every setting from the one file, as the hook, cron and the timer find it:
# quotes, comments and blank lines; nothing in a value is expanded; a
# setting of the environment wins.
setup conf
cat > "$d/veldro.conf" <<EOF
# the kit's settings
VELDRO=$bin/VELDRO
VELDRO_TICCFG="$d/TIC.CFG"
VELDRO_AREADAT='$d/AREA.DAT'

VELDRO_INBOUND=$d/inbound
VELDRO_FBP=$d/FBP
VELDRO_LOG="$d/log/\$HOME.log"
VELDRO_WORK=$d/work
VELDRO_TOSS="'$d/tick' toss"
EOF
status=0
env -i VELDRO_CONF="$d/veldro.conf" VELDRO_LOCK_WAIT=0 HOME=/nonexistent /bin/sh "$bin/veldro-after-session" \
  > "$d/out" 2> "$d/err" || status=$?
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "a run set up by the configuration file exited with $status"; }
summary_line "toss flow; .TIC files read: 4; $demo_summary" | expect "the summary of a run from the file" "$d/err"
[ -f "$d/log/\$HOME.log" ] || fail "a value of the file was expanded: $(ls "$d/log")"
# The environment wins over the file.
setup conf-environment
printf 'VELDRO_INBOUND=%s\n' "$d/nowhere" > "$d/veldro.conf"
toss_flow
[ "$status" -eq 0 ] || fail "the environment's VELDRO_INBOUND did not win over the file's: $(cat "$d/err")"
# A line that is not a setting stops every run, named with its line.
for line in "VELDRO_INBOUNT=$d/inbound" "VELDRO_INBOUND $d/inbound" "PATH=/tmp"; do
  setup conf-wrong
  printf '# first\n%s\n' "$line" > "$d/veldro.conf"
  toss_flow
  case $line in
    *=*) message="$d/veldro.conf line 2 sets ${line%%=*}, which is not a setting of veldro-after-session" ;;
    *) message="$d/veldro.conf line 2 is not NAME=value: $line" ;;
  esac
  [ "$status" -eq 1 ] || fail "the configuration line $line: exit $status, not 1"
  echo "veldro-after-session: $message" | expect "the refusal of the configuration line $line" "$d/err"
  [ ! -s "$d/calls" ] || fail "the configuration line $line: something ran"
done

# --- the spool flow ---
# VELDRO reads the spool; after a good run the copies it read are removed,
# one whose echo pairs with no area or that names none is kept aside and
# named, and the inbound is not touched.
setup spool
cp "$d"/inbound/* "$d/spool/"
: > "$d/spool/EMPTY000.TIC"
listing "$d/inbound" > "$d/inbound.before"
spool_flow
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "a good run of the spool flow exited with $status"; }
fbp_output Games Nodelist Utilities | expect "the file-base program's output of the spool flow" "$d/out"
expect "the messages of the spool flow" "$d/err" <<EOF
veldro-after-session: HOLD pairs with no file area: kept as $d/spool/unpaired/B0B0B0B0.TIC
veldro-after-session: a copy names no echo: kept as $d/spool/unpaired/EMPTY000.TIC
veldro-after-session: spool flow; .TIC files read: 5; $demo_summary
EOF
expect_listing "the spool after a good run" "$d/spool" <<'EOF'
unpaired
EOF
expect_listing "the copies kept aside" "$d/spool/unpaired" <<'EOF'
B0B0B0B0.TIC
EMPTY000.TIC
EOF
expect_listing "the inbound after the spool flow" "$d/inbound" < "$d/inbound.before"
grep -q "Search for $d/spool/\*\.TIC\." "$d/log/veldro.log" || fail "VELDRO did not read the spool"
# A copy that arrives while the run goes on waits for the next run.
setup spool-late
cp "$d"/inbound/* "$d/spool/"
printf '#!/bin/sh\nprintf "Area GAMES\\r\\n" > "%s/spool/LATE0001.TIC"\n' "$d" > "$d/FBP"
spool_flow
[ "$status" -eq 0 ] || fail "the spool run with a late copy exited with $status"
[ "$(listing "$d/spool" | tr '\n' ' ')" = "LATE0001.TIC unpaired " ] || fail "after a run the spool holds: $(listing "$d/spool")"

# The toss first, then the spool it filled: one line for the mailer's hook.
setup spool-and-toss
echo "$d/spool" > "$d/spool-to"
spool_flow VELDRO_TOSS="'$d/tick' toss"
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "the spool flow with a toss exited with $status"; }
expect "the calls of the spool flow with a toss" "$d/calls" <<EOF
toss: toss
fbp: $d/AREA.DAT Games Nodelist Utilities
EOF
[ -z "$(listing "$d/inbound")" ] || fail "the toss left in the inbound: $(listing "$d/inbound")"
expect_tail "the summary of the spool flow with a toss" 1 "$d/err" <<EOF
veldro-after-session: spool flow; .TIC files read: 4; $demo_summary
EOF

# A failed step keeps every copy for the next run.
for step in fbp veldro; do
  setup "spool-$step-fails"
  cp "$d"/inbound/* "$d/spool/"
  case $step in
    fbp)
      echo 3 > "$d/fbp-exit"
      spool_flow
      code=3
      message="the file-base program exited with 3; the spool's .TIC files stay for the next run"
      ;;
    veldro)
      spool_flow VELDRO_LOG="$d/nolog/veldro.log"
      code=1
      message="VELDRO exited with 1; the spool's .TIC files stay for the next run"
      ;;
  esac
  [ "$status" -eq "$code" ] || fail "a spool run whose $step failed exited with $status, not $code"
  grep -qxF "veldro-after-session: $message" "$d/err" ||
    fail "no message of a spool run whose $step failed: $(cat "$d/err")"
  listing "$d/inbound" | expect_listing "the spool after its $step failed" "$d/spool"
done

# Many copies go in a few calls, not one a copy.
setup spool-large
i=0
while [ "$i" -lt 2000 ]; do
  printf 'Area GAMES\r\nFile F%05d.ZIP\r\n' "$i" > "$d/spool/$(printf 'F%07d' "$i").TIC"
  i=$((i + 1))
done
# (LeakSanitizer cannot run under strace: a sanitizer build's leak check is
# left out of this run.)
if command -v strace >/dev/null 2>&1; then
  wrap="env ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -e trace=execve -o $d/trace"
fi
start=$(date +%s)
spool_flow
wrap=""
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "the run on 2000 copies exited with $status"; }
[ -z "$(listing "$d/spool")" ] || fail "the run on 2000 copies left $(listing "$d/spool" | wc -l) files"
if [ -f "$d/trace" ]; then
  rms=$(grep -c 'execve("[^"]*/rm"' "$d/trace" || :)
  [ "$rms" -le 3 ] || fail "2000 copies were removed in $rms calls of rm"
  echo "2000 spool copies read and removed in $(($(date +%s) - start)) s, with $rms calls of rm"
fi

# The spool is a folder of VELDRO's own: never the inbound, by any name.
ln -s inbound "$scratch/spool-large/inbound-link"
for spool in "$d/inbound" "$d/inbound/" "$d/inbound-link"; do
  run_script VELDRO_SPOOL="$spool"
  [ "$status" -eq 1 ] || fail "the spool $spool exited with $status, not 1"
  echo "veldro-after-session: the spool must be a folder of VELDRO's own, not the inbound: VELDRO_SPOOL=$spool" |
    expect "the refusal of the spool $spool" "$d/err"
done

# No program the run starts holds the lock: a file-base program and a
# processor that leave a child behind do not block the next run.
setup lock-not-inherited
for program in tick FBP; do
  sed -i "2i sleep 60 > /dev/null 2>&1 < /dev/null & echo \$! >> '$d/children'" "$d/$program"
done
toss_flow
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "the run that left children exited with $status"; }
cp "$source/examples/demo/inbound/A1B2C3D5.TIC" "$d/inbound/"
toss_flow VELDRO_LOCK_WAIT=0
kill $(cat "$d/children") 2>/dev/null || :
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "a child of the last run held the lock: exit $status"; }

# A stop while a step runs (veldro.service's time limit sends SIGTERM to
# every process of the run) names that step, and the run ends by it.
setup stopped
printf '#!/bin/sh\n: > "%s/work/started"\nexec sleep 60\n' "$d" > "$d/FBP"
setsid sh -c 'echo $$ > "$1/work/group"; shift; exec "$@"' sh "$d" env VELDRO="$bin/VELDRO" VELDRO_TICCFG="$d/TIC.CFG" \
  VELDRO_AREADAT="$d/AREA.DAT" VELDRO_INBOUND="$d/inbound" VELDRO_FBP="$d/FBP" VELDRO_LOG="$d/log/veldro.log" \
  VELDRO_WORK="$d/work" VELDRO_CONF="$d/veldro.conf" VELDRO_TOSS="'$d/tick' toss" \
  sh "$bin/veldro-after-session" > "$d/out" 2> "$d/err" &
stopped_run=$!
i=0
until [ -e "$d/work/started" ]; do
  i=$((i + 1))
  [ "$i" -le 300 ] || fail "the stopped run's file-base program did not start"
  sleep 0.1
done
kill -TERM "-$(cat "$d/work/group")"
status=0
wait "$stopped_run" || status=$?
[ "$status" -eq 143 ] || fail "the stopped run exited with $status, not 143 (SIGTERM)"
# (sh may say "Terminated" of its stopped child first.)
echo "veldro-after-session: stopped by SIGTERM while the file-base program ($d/FBP) ran" |
  expect_tail "the message of a stopped run" 1 "$d/err"

# refuse MESSAGE [VAR=VALUE...]: the toss-flow run in $d stops with exit
# code 1 and MESSAGE, before it writes, runs or removes anything.
refuse() {
  message=$1
  shift
  ls -A "$d/work" > "$scratch/work.before"
  toss_flow "$@"
  # What as_other took away, back for the looks below and the clean-up.
  chmod -R u+rwX "$d"
  [ "$status" -eq 1 ] || { cat "$d/err" >&2; fail "refused ($message): exit code $status, not 1"; }
  echo "veldro-after-session: $message" | expect "the message of a refused run" "$d/err"
  [ ! -s "$d/out" ] || fail "refused ($message): printed $(cat "$d/out")"
  [ ! -e "$d/log/veldro.log" ] && [ ! -s "$d/calls" ] || fail "refused ($message): something ran"
  [ "$(listing "$d/inbound" | wc -l)" -eq 4 ] || fail "refused ($message): the inbound changed"
  ls -A "$d/work" > "$scratch/work.after"
  expect "refused ($message): the work folder as it was" "$scratch/work.after" < "$scratch/work.before"
}
# as_other SETTING...: the folders named are not writable for the run; as
# root the run is made by user 65534, who owns the copy in $d.
as_other() {
  for folder in "$@"; do chmod a-w "$folder"; done
  if [ "$(id -u)" -eq 0 ]; then
    chown -R 65534:65534 "$d"
    wrap="setpriv --reuid=65534 --regid=65534 --clear-groups"
  fi
}
setup no-inbound
refuse "the inbound is not a folder: VELDRO_INBOUND=$d/inbnd" VELDRO_INBOUND="$d/inbnd"
setup no-work
refuse "the work folder is not a folder: VELDRO_WORK=$d/wrk" VELDRO_WORK="$d/wrk"
setup no-ticcfg
rm "$d/TIC.CFG"
refuse "TIC.CFG is not a file that can be read: VELDRO_TICCFG=$d/TIC.CFG"
setup no-areadat
rm "$d/AREA.DAT"
refuse "AREA.DAT is not a file that can be read: VELDRO_AREADAT=$d/AREA.DAT"
setup lock-unwritable
mkdir "$d/work/lock"
refuse "the lock $d/work/lock cannot be written: VELDRO_WORK=$d/work"
setup no-spool
refuse "the spool is not a folder: VELDRO_SPOOL=$d/spol" VELDRO_SPOOL="$d/spol"
setup work-unwritable
as_other "$d/work"
refuse "the work folder cannot be written: VELDRO_WORK=$d/work"
wrap=""
setup spool-unwritable
as_other "$d/spool"
refuse "the spool cannot be searched and written: VELDRO_SPOOL=$d/spool" VELDRO_SPOOL="$d/spool"
wrap=""
setup inbound-unsearchable
chmod a-r "$d/inbound"
as_other
refuse "the inbound cannot be searched: VELDRO_INBOUND=$d/inbound"
wrap=""
# Another user's work folder: no file of the run is left to this user.
setup not-the-owner
if [ "$(id -u)" -eq 0 ]; then
  chown 65534 "$d/work"
  refuse "run it as $(id -nu 65534), the owner of the work folder VELDRO_WORK=$d/work: runuser -u $(id -nu 65534) -- $bin/veldro-after-session"
  # Root's own work folder and another user's run: the advice is a chown,
  # never to run as root.
  setup root-owns-the-work-folder
  chown -R 65534:65534 "$d"
  chown 0:0 "$d/work"
  wrap="setpriv --reuid=65534 --regid=65534 --clear-groups"
  refuse "the work folder VELDRO_WORK=$d/work belongs to root, not to $(id -nu 65534), the user of this run; as root: chown $(id -nu 65534):$(id -ng 65534) $d/work"
  wrap=""
else
  refuse "the work folder VELDRO_WORK=/ belongs to root, not to $(id -un), the user of this run; as root: chown $(id -un):$(id -gn) /" VELDRO_WORK=/
fi

# An argument other than --check is refused with the usage line.
setup usage
args=--bogus
toss_flow
args=""
[ "$status" -eq 2 ] || fail "a run with --bogus exited with $status, not 2"
echo "usage: veldro-after-session [--check]" | expect "the usage line" "$d/err"

# --check: veldro-check with the very switches of a run of the flow, its
# report and its exit code; no toss runs and nothing is written: for the
# demo in each flow (0: HOLD, with no file area, is a pass-through echo, a
# note), the demo without its file-base program (1), the demo without
# TIC.CFG (2); and with no flow set, the refusal.
for case in toss spool without-fbp without-ticcfg; do
  setup "check-$case"
  scanned=$d/inbound
  code=0
  case $case in
    spool)
      mv "$d"/inbound/* "$d/spool/"
      scanned=$d/spool
      ;;
    without-fbp)
      code=1
      rm "$d/FBP"
      ;;
    without-ticcfg)
      code=2
      rm "$d/TIC.CFG"
      ;;
  esac
  status=0
  "$veldro_check" "-t$d/TIC.CFG" "-a$d/AREA.DAT" "-i$scanned" "-f$d/FBP" "-l$d/log/veldro.log" \
    "-b$d/work/fbupdate.sh" > "$d/check.out" 2> "$d/check.err" || status=$?
  [ "$status" -eq "$code" ] || fail "veldro-check on check-$case exited with $status, not $code"
  listing "$scanned" > "$d/scanned.before"
  args=--check
  if [ "$case" = spool ]; then spool_flow VELDRO_TOSS="'$d/tick' toss"; else toss_flow; fi
  args=""
  [ "$status" -eq "$code" ] || fail "--check on check-$case exited with $status, not $code"
  expect "the report of --check on check-$case" "$d/out" < "$d/check.out"
  expect "the errors of --check on check-$case" "$d/err" < "$d/check.err"
  for switch in "-i$scanned" "-l$d/log/veldro.log" "-b$d/work/fbupdate.sh"; do
    grep -q -- "$switch" "$d/out" || fail "--check on check-$case does not give $switch: $(cat "$d/out")"
  done
  [ -z "$(ls -A "$d/work")" ] && [ ! -e "$d/log/veldro.log" ] || fail "--check on check-$case wrote a file"
  [ ! -s "$d/calls" ] || fail "--check on check-$case ran: $(cat "$d/calls")"
  listing "$scanned" | cmp -s - "$d/scanned.before" || fail "--check on check-$case changed $scanned"
done
setup check-no-flow
args=--check
run_script
args=""
[ "$status" -eq 1 ] && grep -q "no flow is set: set VELDRO_TOSS" "$d/err" ||
  fail "--check with no flow: exit $status, $(cat "$d/err")"

# While another run holds the lock, a run that may not wait does nothing.
for wait in 0 1; do
  setup "locked-$wait"
  case $wait in 1) unit=second ;; *) unit=seconds ;; esac
  wrap="flock $d/work/lock"
  toss_flow VELDRO_LOCK_WAIT=$wait
  wrap=""
  [ "$status" -eq 1 ] || fail "a run that found the lock taken exited with $status, not 1"
  expect "the message of a run that found the lock taken" "$d/err" <<EOF
veldro-after-session: another run still holds $d/work/lock after $wait $unit
EOF
  [ ! -e "$d/log/veldro.log" ] && [ ! -s "$d/calls" ] || fail "a run went on while another held the lock"
done

# --- the commented TIC.CFG ---------------------------------------------------
# Every AREA line is read, the one with a lower-case keyword too; the echo
# whose directory no area has is left out.
d=$scratch/ticcfg
mkdir -p "$d/inbound"
cat > "$d/areas.txt" <<'EOF'
Utilities|/bbs/files/util
Games|/BBS/FILES/GAMES/
Nodelist|/bbs/files/nodelist
Texts|/bbs/files/text
EOF
"$mkareadat" "$d/areas.txt" "$d/AREA.DAT" || fail "mkareadat for TIC.CFG"
for tag in UTILS GAMES NODELIST TEXTS HOLD; do
  printf 'Area %s\r\nFile %s.ZIP\r\n' "$tag" "$tag" > "$d/inbound/$tag.TIC"
done
status=0
(cd "$d" && "$veldro" "-t$examples/TIC.CFG" -iinbound -bUPDATE.SH -l 2> err) || status=$?
[ "$status" -eq 0 ] || fail "VELDRO on the example TIC.CFG exited with $status"
grep -q Error "$d/err" && fail "VELDRO reports an error in the example TIC.CFG: $(cat "$d/err")"
echo "FBP AREA.DAT Games Nodelist Texts Utilities " | expect "the batch file from the example TIC.CFG" "$d/UPDATE.SH"
grep 'New Files' "$d/VELDRO.LOG" | masktime /dev/stdin > "$d/new-files"
expect "the areas the example TIC.CFG pairs" "$d/new-files" <<'EOF'
# <time> VLDR New Files in Area: GAMES - Games
# <time> VLDR New Files in Area: NODELIST - Nodelist
# <time> VLDR New Files in Area: TEXTS - Texts
# <time> VLDR New Files in Area: UTILS - Utilities
EOF

# --- the settings the examples share -----------------------------------------
# veldro.conf is the one place of every setting: each of its lines is the
# script's default, so that a missing file changes nothing. The service,
# binkd with the drop-in, the cron line and logrotate agree with it on the
# script's place, the user, and the folders a run writes.
conf=$examples/veldro.conf
default() { sed -n "s|^$1=\${$1:-\(.*\)}\$|\1|p" "$script"; }
grep -E '^[A-Z_]+=' "$conf" > "$scratch/conf.lines"
[ "$(wc -l < "$scratch/conf.lines")" -ge 8 ] || fail "veldro.conf sets too few settings: $(cat "$scratch/conf.lines")"
while IFS='=' read -r name value; do
  [ "$(default "$name")" = "$value" ] || fail "veldro.conf sets $name=$value, the script's default is $(default "$name")"
done < "$scratch/conf.lines"
# The settings the file leaves commented out are settings of the script too.
sed -n 's/^#\(VELDRO[A-Z_]*\)=.*/\1/p' "$conf" > "$scratch/conf.commented"
[ -s "$scratch/conf.commented" ] || fail "veldro.conf shows no optional setting"
while read -r name; do
  grep -q " $name " "$script" || fail "veldro.conf names $name, which the script does not take"
done < "$scratch/conf.commented"
setting() { sed -n "s|^$1=||p" "$conf"; }
service=$examples/veldro.service
grep -qx "ExecStart=$installed_script" "$service" || fail "veldro.service does not start $installed_script"
grep -qx "EnvironmentFile=-/etc/veldro/veldro.conf" "$service" || fail "veldro.service does not read veldro.conf"
grep -qx 'User=ftn' "$service" || fail "veldro.service does not run as ftn"
grep -qx 'ProtectSystem=strict' "$service" || fail "veldro.service is not ProtectSystem=strict"
grep -q '^TimeoutStartSec=' "$service" || fail "veldro.service has no time limit"
# allowed FOLDER FILE...: one of the ReadWritePaths= of the files holds FOLDER.
allowed() {
  folder=$1
  shift
  for path in $(sed -n 's/^ReadWritePaths=//p' "$@" | tr ' ' '\n' | sed -e '/^$/d' -e 's|/$||'); do
    case $path in -*) ;; *) fail "ReadWritePaths=$path without a - stops the service where it is missing" ;; esac
    case $folder/ in "${path#-}"/*) return 0 ;; esac
  done
  return 1
}
binkd_unit=/lib/systemd/system/binkd.service
[ -f "$binkd_unit" ] || binkd_unit=/usr/lib/systemd/system/binkd.service
[ -f "$binkd_unit" ] || fail "no binkd.service: binkd is not installed (sh tools/ensure-packages.sh tests)"
# binkd's own unit has no "-": read its paths as if it had.
sed 's/^ReadWritePaths=/ReadWritePaths=-/' "$binkd_unit" > "$scratch/binkd.service"
for folder in "$(setting VELDRO_INBOUND)" "$(dirname "$(setting VELDRO_LOG)")" "$(setting VELDRO_WORK)" \
  "$(dirname "$(setting VELDRO_AREADAT)")" /bbs/files "$(sed -n 's/^#VELDRO_SPOOL=//p' "$conf")"; do
  allowed "$folder" "$service" || fail "veldro.service does not let the run write $folder"
  allowed "$folder" "$scratch/binkd.service" "$examples/binkd-dropin.conf" ||
    fail "binkd.service with the drop-in does not let the run write $folder"
done
grep -qx "exec \"$installed_script\" \*" "$examples/binkd.conf" ||
  fail "binkd.conf does not exec $installed_script after a session with files"
grep -qx "$(dirname "$(setting VELDRO_LOG)")/\*.log {" "$examples/veldro.logrotate" ||
  fail "veldro.logrotate does not rotate the logs of $(dirname "$(setting VELDRO_LOG)")"

# --- the systemd units -------------------------------------------------------
if command -v systemd-analyze >/dev/null 2>&1; then
  d=$scratch/systemd
  mkdir -p "$d"
  # The units as installed, but starting the script from here: verify wants
  # the program to be there.
  cp "$script" "$d/veldro-after-session" && chmod 755 "$d/veldro-after-session"
  sed "s|^ExecStart=$installed_script\$|ExecStart=$d/veldro-after-session|" "$service" > "$d/veldro.service"
  cp "$examples/veldro.timer" "$d/veldro.timer"
  systemd-analyze verify --man=no "$d/veldro.timer" "$d/veldro.service" > "$d/verify" 2>&1 ||
    { cat "$d/verify" >&2; fail "systemd-analyze verify"; }
  [ ! -s "$d/verify" ] || { cat "$d/verify" >&2; fail "systemd-analyze verify has remarks"; }
  # Debian's binkd.service with the drop-in beside it, as it is installed.
  binkd_unit=/lib/systemd/system/binkd.service
  [ -f "$binkd_unit" ] || fail "no $binkd_unit: binkd is not installed (sh tools/ensure-packages.sh tests)"
  mkdir -p "$d/binkd.service.d"
  cp "$binkd_unit" "$d/binkd.service"
  cp "$examples/binkd-dropin.conf" "$d/binkd.service.d/veldro.conf"
  systemd-analyze verify --man=no "$d/binkd.service" > "$d/verify" 2>&1 ||
    { cat "$d/verify" >&2; fail "systemd-analyze verify of binkd.service with the drop-in"; }
  [ ! -s "$d/verify" ] || { cat "$d/verify" >&2; fail "systemd-analyze verify of the drop-in has remarks"; }
else
  echo "systemd-analyze is not installed: the units and the drop-in are not verified"
fi

# --- the logrotate snippet ---------------------------------------------------
# Parsed with -d, then one forced rotation of a log here. The FidoNet user is
# not on a build machine: the rotation runs as the user of this test instead.
d=$scratch/logrotate
mkdir -p "$d/log"
log=$(default VELDRO_LOG)
user=$(id -un)
group=$(id -gn)
sed -e "s|^$(dirname "$log")/\\*\\.log {|$d/log/*.log {|" -e "s/^\([[:space:]]*\)\(su\|create 0640\) ftn ftn\$/\1\2 $user $group/" \
  "$examples/veldro.logrotate" > "$d/veldro.logrotate"
if command -v logrotate >/dev/null 2>&1; then
  logrotate -d -s "$d/state" "$d/veldro.logrotate" > "$d/debug" 2>&1 || { cat "$d/debug" >&2; fail "logrotate -d"; }
  grep -i 'error' "$d/debug" && fail "logrotate -d reports an error"
  echo "# a run" > "$d/log/veldro.log"
  logrotate -f -s "$d/state" "$d/veldro.logrotate" > "$d/forced" 2>&1 || { cat "$d/forced" >&2; fail "logrotate -f"; }
  [ "$(cat "$d/log/veldro.log.1")" = "# a run" ] || fail "logrotate kept no veldro.log.1"
  [ -f "$d/log/veldro.log" ] && [ ! -s "$d/log/veldro.log" ] || fail "logrotate made no new, empty veldro.log"
  [ "$(stat -c %a "$d/log/veldro.log")" = 640 ] || fail "the new veldro.log is not mode 640"
else
  fail "logrotate is not installed (sh tools/ensure-packages.sh tests)"
fi

# --- the cron line -----------------------------------------------------------
# One line for /etc/cron.d: five time fields, the user, the script by its
# full path.
grep -v -e '^#' -e '^[[:space:]]*$' "$examples/veldro.cron" > "$scratch/cron"
[ "$(wc -l < "$scratch/cron")" -eq 1 ] || fail "veldro.cron has not one line: $(cat "$scratch/cron")"
read -r minute hour day month weekday user command rest < "$scratch/cron"
[ -n "$command" ] && [ -z "$rest" ] || fail "the cron line has not seven fields: $(cat "$scratch/cron")"
for field in "$minute" "$hour" "$day" "$month" "$weekday"; do
  echo "$field" | grep -Eqx '[*0-9][-0-9,/*]*' || fail "the cron line's time field $field"
done
[ "$user" = ftn ] || fail "the cron line runs as $user, not ftn"
[ "$command" = "$installed_script" ] || fail "the cron line runs $command, not $installed_script"

echo "examples: script, TIC.CFG, units, binkd lines and drop-in, logrotate and cron line as expected"
