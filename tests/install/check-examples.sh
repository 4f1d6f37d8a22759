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
installed_script=/usr/local/bin/veldro-after-session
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

# setup NAME: a fresh copy of the demo with its AREA.DAT, a log folder and a
# batch folder; sets $d.
setup() {
  d=$scratch/$1
  mkdir -p "$d/log" "$d/work"
  cp -R "$source/examples/demo/." "$d/"
  "$mkareadat" "$d/areas.txt" "$d/AREA.DAT" || fail "mkareadat for $1"
}
# run_script [VAR=VALUE...]: the script on the demo copy in $d, the settings
# given in place of the copy's, the words of $args as its arguments, and the
# words of $wrap before it; sets $status, its output in $d/out and $d/err.
args=""
wrap=""
run_script() {
  status=0
  # shellcheck disable=SC2086
  $wrap env VELDRO="$veldro" VELDRO_CHECK="$veldro_check" VELDRO_TICCFG="$d/TIC.CFG" VELDRO_AREADAT="$d/AREA.DAT" \
    VELDRO_INBOUND="$d/inbound" VELDRO_FBP="$d/FBP" VELDRO_LOG="$d/log/veldro.log" \
    VELDRO_WORK="$d/work" "$@" sh "$script" $args > "$d/out" 2> "$d/err" || status=$?
}

setup good
run_script
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "a good run exited with $status"; }
expect "the file-base program's output of a good run" "$d/out" <<EOF
FBP: updating the file base from $d/AREA.DAT
FBP:   area Games
FBP:   area Nodelist
FBP:   area Utilities
EOF
expect "a good run prints nothing on stderr" "$d/err" < /dev/null
expect "the batch file of a good run" "$d/work/fbupdate.sh" <<EOF
$d/FBP $d/AREA.DAT Games Nodelist Utilities 
EOF
masktime "$d/log/veldro.log" > "$d/log.masked"
expect "the log of a good run" "$d/log.masked" <<EOF
# <time> VLDR Begin Veldro $version
# <time> VLDR Search for $d/inbound/*.TIC.
# <time> VLDR New Files in Area: GAMES - Games
# <time> VLDR New Files in Area: NODELIST - Nodelist
# <time> VLDR New Files in Area: UTILS - Utilities
# <time> VLDR Create Bat/Cmd file: $d/work/fbupdate.sh.
# <time> VLDR End Veldro $version

EOF
# Every .TIC file it read is gone, the lower-case one and the unpaired echo's too.
[ -z "$(ls "$d/inbound")" ] || fail "a good run left in the inbound: $(ls "$d/inbound")"

# With nothing in the inbound the next run ends at once and logs nothing.
cp "$d/log/veldro.log" "$d/log.before"
run_script
[ "$status" -eq 0 ] || fail "a run on an empty inbound exited with $status"
[ ! -s "$d/out" ] && [ ! -s "$d/err" ] || fail "a run on an empty inbound printed: $(cat "$d/out" "$d/err")"
cmp -s "$d/log.before" "$d/log/veldro.log" || fail "a run on an empty inbound wrote to the log"

# The file-base program fails: its exit code is the script's, the files stay.
setup fbp-fails
printf '#!/bin/sh\necho "FBP: no file base"\nexit 3\n' > "$d/FBP"
run_script
[ "$status" -eq 3 ] || fail "a run whose file-base program failed exited with $status, not 3"
echo "FBP: no file base" | expect "the failing file-base program's output" "$d/out"
expect "the message of a failed file-base program" "$d/err" <<EOF
veldro-after-session: the file-base program exited with 3; the .TIC files stay for the next run
EOF
[ "$(ls "$d/inbound" | wc -l)" -eq 4 ] || fail "a failed file-base run removed .TIC files"

# A .TIC file that arrives while the run goes on waits for the next run.
setup arrives-meanwhile
printf '#!/bin/sh\nprintf "Area GAMES\\r\\n" > "%s/inbound/LATE0001.TIC"\n' "$d" > "$d/FBP"
run_script
[ "$status" -eq 0 ] || fail "the run with a late .TIC file exited with $status"
[ "$(ls "$d/inbound")" = LATE0001.TIC ] || fail "after a run the inbound holds: $(ls "$d/inbound")"

# Blanks in every path and in an area's name: the batch line is quoted.
setup "with blanks"
sed 's/^Games|/Games and Fun|/' "$source/examples/demo/areas.txt" > "$d/areas.txt"
"$mkareadat" "$d/areas.txt" "$d/AREA.DAT" || fail "mkareadat for blanks"
run_script
[ "$status" -eq 0 ] || { cat "$d/err" >&2; fail "a run with blanks exited with $status"; }
expect "the file-base program's output of a run with blanks" "$d/out" <<EOF
FBP: updating the file base from $d/AREA.DAT
FBP:   area Games and Fun
FBP:   area Nodelist
FBP:   area Utilities
EOF
[ -z "$(ls "$d/inbound")" ] || fail "a run with blanks left in the inbound: $(ls "$d/inbound")"

# VELDRO fails (its log cannot be opened, exit 1): its messages are shown,
# nothing is run and every .TIC file stays.
setup veldro-fails
run_script VELDRO_LOG="$d/nolog/veldro.log"
[ "$status" -eq 1 ] || fail "a run whose VELDRO failed exited with $status, not 1"
# VELDRO says this one on its standard output, which is the script's.
echo "Error opening logfile $d/nolog/veldro.log" | expect "VELDRO's message, and no file-base program" "$d/out"
grep -q '^VELDRO [0-9.]* - ' "$d/err" || fail "VELDRO's console is not shown: $(cat "$d/err")"
tail -n 1 "$d/err" > "$d/err.last"
expect "the message of a failed VELDRO run" "$d/err.last" <<EOF
veldro-after-session: VELDRO exited with 1; the .TIC files stay for the next run
EOF
[ "$(ls "$d/inbound" | wc -l)" -eq 4 ] || fail "a failed VELDRO run removed .TIC files"

# refuse MESSAGE [VAR=VALUE...]: the run in $d stops with exit code 1 and
# MESSAGE, before it writes or removes anything.
refuse() {
  message=$1
  shift
  ls -A "$d/work" > "$scratch/work.before"
  run_script "$@"
  # What as_other took away, back for the looks below and the clean-up.
  chmod -R u+rwX "$d"
  [ "$status" -eq 1 ] || { cat "$d/err" >&2; fail "refused ($message): exit code $status, not 1"; }
  echo "veldro-after-session: $message" | expect "the message of a refused run" "$d/err"
  [ ! -s "$d/out" ] || fail "refused ($message): printed $(cat "$d/out")"
  [ ! -e "$d/log/veldro.log" ] || fail "refused ($message): VELDRO ran"
  [ "$(ls "$d/inbound" | wc -l)" -eq 4 ] || fail "refused ($message): .TIC files were removed"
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
chmod 711 "$scratch"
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
setup work-unwritable
as_other "$d/work"
refuse "the work folder cannot be written: VELDRO_WORK=$d/work"
wrap=""
setup inbound-unwritable
as_other "$d/inbound"
refuse "the inbound cannot be written, so no .TIC file could be removed: VELDRO_INBOUND=$d/inbound"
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
  refuse "run it as $(id -nu 65534), the owner of the work folder VELDRO_WORK=$d/work, not as root"
else
  refuse "run it as root, the owner of the work folder VELDRO_WORK=/, not as $(id -un)" VELDRO_WORK=/
fi

# An argument other than --check is refused with the usage line.
setup usage
args=--bogus
run_script
args=""
[ "$status" -eq 2 ] || fail "a run with --bogus exited with $status, not 2"
echo "usage: veldro-after-session [--check]" | expect "the usage line" "$d/err"

# --check: veldro-check with the very switches of a run, its report and its
# exit code, and nothing written: for the demo (0: HOLD, with no file area,
# is a pass-through echo, a note), the demo without HOLD (0), the demo
# without its file-base program (1, which the batch file's script must
# find), and the demo without TIC.CFG (2).
for case in demo without-hold without-fbp without-ticcfg; do
  setup "check-$case"
  case $case in
    demo) code=0 ;;
    without-fbp)
      code=1
      rm "$d/FBP"
      ;;
    without-hold)
      code=0
      sed -i '/HOLD/d' "$d/TIC.CFG"
      rm "$(grep -l 'Area HOLD' "$d"/inbound/*)"
      ;;
    without-ticcfg)
      code=2
      rm "$d/TIC.CFG"
      ;;
  esac
  status=0
  "$veldro_check" "-t$d/TIC.CFG" "-a$d/AREA.DAT" "-i$d/inbound" "-f$d/FBP" "-l$d/log/veldro.log" \
    "-b$d/work/fbupdate.sh" > "$d/check.out" 2> "$d/check.err" || status=$?
  [ "$status" -eq "$code" ] || fail "veldro-check on check-$case exited with $status, not $code"
  ls "$d/inbound" > "$d/inbound.before"
  args=--check
  run_script
  args=""
  [ "$status" -eq "$code" ] || fail "--check on check-$case exited with $status, not $code"
  expect "the report of --check on check-$case" "$d/out" < "$d/check.out"
  expect "the errors of --check on check-$case" "$d/err" < "$d/check.err"
  for switch in "-l$d/log/veldro.log" "-b$d/work/fbupdate.sh"; do
    grep -q -- "$switch" "$d/out" || fail "--check on check-$case does not give $switch: $(cat "$d/out")"
  done
  [ -z "$(ls -A "$d/work")" ] && [ ! -e "$d/log/veldro.log" ] || fail "--check on check-$case wrote a file"
  ls "$d/inbound" | cmp -s - "$d/inbound.before" || fail "--check on check-$case changed the inbound"
done

# While another run holds the lock, a run that may not wait does nothing.
for wait in 0 1; do
  setup "locked-$wait"
  case $wait in 1) unit=second ;; *) unit=seconds ;; esac
  wrap="flock $d/work/lock"
  run_script VELDRO_LOCK_WAIT=$wait
  wrap=""
  [ "$status" -eq 1 ] || fail "a run that found the lock taken exited with $status, not 1"
  expect "the message of a run that found the lock taken" "$d/err" <<EOF
veldro-after-session: another run still holds $d/work/lock after $wait $unit
EOF
  [ ! -e "$d/log/veldro.log" ] || fail "VELDRO ran while another run held the lock"
  [ "$(ls "$d/inbound" | wc -l)" -eq 4 ] || fail "a locked-out run removed .TIC files"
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
# The service, the cron line and the script agree on the script's place, the
# user, and the folders the run writes.
default() { sed -n "s|^$1=\${$1:-\(.*\)}\$|\1|p" "$script"; }
inbound=$(default VELDRO_INBOUND)
logdir=$(dirname "$(default VELDRO_LOG)")
work=$(default VELDRO_WORK)
[ -n "$inbound" ] && [ -n "$logdir" ] && [ -n "$work" ] || fail "the script's default folders are not found"
service=$examples/veldro.service
grep -qx "ExecStart=$installed_script" "$service" || fail "veldro.service does not start $installed_script"
grep -qx 'User=ftn' "$service" || fail "veldro.service does not run as ftn"
grep -qx 'ProtectSystem=strict' "$service" || fail "veldro.service is not ProtectSystem=strict"
for folder in "$inbound" "$logdir" "$work"; do
  grep '^ReadWritePaths=' "$service" | tr ' =' '\n\n' | grep -qx "$folder" ||
    fail "veldro.service does not let the run write $folder"
done
# binkd's drop-in lets the script write what the service lets it write; the
# exec line starts the installed script after the session ("!" would start
# it at once).
paths() { sed -n 's/^ReadWritePaths=//p' "$1" | tr ' ' '\n' | sed '/^$/d' | sort; }
paths "$service" > "$scratch/service.paths"
paths "$examples/binkd-dropin.conf" > "$scratch/dropin.paths"
expect "the drop-in's ReadWritePaths are veldro.service's" "$scratch/dropin.paths" < "$scratch/service.paths"
grep -qx "exec \"$installed_script\" \*\.tic" "$examples/binkd.conf" ||
  fail "binkd.conf does not exec $installed_script after a session with .tic files"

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
grep -qx "$log {" "$examples/veldro.logrotate" || fail "veldro.logrotate does not rotate $log"
user=$(id -un)
group=$(id -gn)
sed -e "s|^$log {|$d/log/veldro.log {|" -e "s/^\([[:space:]]*\)\(su\|create 0640\) ftn ftn\$/\1\2 $user $group/" \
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
