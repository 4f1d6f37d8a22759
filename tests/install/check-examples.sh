#!/bin/sh
# check-examples.sh VELDRO MKAREADAT SOURCE_DIR VELDRO_AFTER_SESSION CASE
# The sysop's examples in examples/, one CASE a run, in a scratch folder:
#   ticcfg     the commented TIC.CFG read by VELDRO;
#   settings   veldro.conf against the settings veldro-after-session
#              prints, and the service, binkd's drop-in and exec line and
#              the logrotate snippet against veldro.conf;
#   units      the systemd units and binkd's drop-in verified by
#              systemd-analyze (skipped, exit 77, where it is missing);
#   logrotate  the logrotate snippet run by logrotate;
#   cron       the cron line read field by field.
# (check-binkd.sh runs veldro-after-session from binkd.)
set -eu
# logrotate is in /usr/sbin, which a user's PATH may lack.
PATH=$PATH:/usr/sbin:/sbin
export PATH
veldro=$1
mkareadat=$2
source=$3
kit=$4
case=$5
case $case in ticcfg | settings | units | logrotate | cron) ;; *) echo "no case $case" >&2; exit 2 ;; esac
[ -x "$kit" ] || { echo "FAIL: no program $kit: veldro-after-session is not built" >&2; exit 1; }
examples=$source/examples
installed_kit=/usr/bin/veldro-after-session
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
# expect NAME FILE: FILE holds exactly what stdin holds.
expect() {
  cat > "$scratch/expected"
  cmp -s "$scratch/expected" "$2" || { diff -u "$scratch/expected" "$2" >&2 || true; fail "$1"; }
}
masktime() { sed 's/^# [0-3][0-9] [A-Z][a-z][a-z] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] VLDR /# <time> VLDR /' "$1"; }

# --- the commented TIC.CFG ---------------------------------------------------
# Every AREA line is read, the one with a lower-case keyword too; the echo
# whose directory no area has is left out.
case_ticcfg() {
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
}

# --- the settings the examples share -----------------------------------------
# veldro.conf is the one place of every setting: each of its lines is
# veldro-after-session's default, so that a missing file changes nothing. The
# service, binkd with the drop-in, the cron line and logrotate agree with it
# on the program's place, the user, and the folders a run writes.
conf=$examples/veldro.conf
service=$examples/veldro.service
# kit_settings: the program's settings with no environment and no file of
# its own, into $scratch/settings: every one is its default.
kit_settings() {
  env -i PATH=/usr/bin:/bin VELDRO_CONF="$scratch/no-such.conf" "$kit" --settings > "$scratch/settings" \
    2> "$scratch/settings.err" || { cat "$scratch/settings.err" >&2; fail "veldro-after-session --settings"; }
  [ ! -s "$scratch/settings.err" ] || fail "veldro-after-session --settings said: $(cat "$scratch/settings.err")"
  grep -Evx '[A-Z_]+=.*  # default' "$scratch/settings" > "$scratch/settings.odd" &&
    fail "veldro-after-session --settings, with no environment and no file, prints: $(cat "$scratch/settings.odd")"
  [ "$(wc -l < "$scratch/settings")" -ge 10 ] || fail "veldro-after-session --settings prints: $(cat "$scratch/settings")"
}
# unquote VALUE: VALUE without the quotes of the file, or of --settings: single
# quotes kept verbatim, double quotes with their backslash escapes.
unquote() {
  case $1 in
    \"*\") printf '%s\n' "$1" | sed -e 's/^"//' -e 's/"$//' -e 's/\\\(.\)/\1/g' ;;
    \'*\') printf '%s\n' "$1" | sed -e "s/^'//" -e "s/'\$//" ;;
    *) printf '%s\n' "$1" ;;
  esac
}
# default NAME: the program's default of NAME, without its quotes.
default() { unquote "$(sed -n "s/^$1=\(.*\)  # default\$/\1/p" "$scratch/settings")"; }
setting() { sed -n "s|^$1=||p" "$conf"; }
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
case_settings() {
  kit_settings
  grep -E '^[A-Z_]+=' "$conf" > "$scratch/conf.lines"
  [ "$(wc -l < "$scratch/conf.lines")" -ge 8 ] || fail "veldro.conf sets too few settings: $(cat "$scratch/conf.lines")"
  while IFS='=' read -r name value; do
    grep -q "^$name=" "$scratch/settings" || fail "veldro.conf sets $name, which veldro-after-session does not print"
    [ "$(default "$name")" = "$(unquote "$value")" ] ||
      fail "veldro.conf sets $name=$value, veldro-after-session's default is $(default "$name")"
  done < "$scratch/conf.lines"
  # The settings the file leaves commented out are settings of the program too.
  sed -n 's/^#\(VELDRO[A-Z_]*\)=.*/\1/p' "$conf" > "$scratch/conf.commented"
  [ -s "$scratch/conf.commented" ] || fail "veldro.conf shows no optional setting"
  while read -r name; do
    grep -q "^$name=" "$scratch/settings" || fail "veldro.conf names $name, which veldro-after-session does not take"
  done < "$scratch/conf.commented"
  grep -qx "ExecStart=$installed_kit" "$service" || fail "veldro.service does not start $installed_kit"
  grep -qx "EnvironmentFile=-/etc/veldro/veldro.conf" "$service" || fail "veldro.service does not read veldro.conf"
  grep -qx 'User=ftn' "$service" || fail "veldro.service does not run as ftn"
  grep -qx 'ProtectSystem=strict' "$service" || fail "veldro.service is not ProtectSystem=strict"
  grep -q '^TimeoutStartSec=' "$service" || fail "veldro.service has no time limit"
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
  # htick, which the kit runs, writes its log into its LogFileDir: the
  # examples' is Husky's usual folder.
  allowed /var/log/husky "$service" || fail "veldro.service does not let htick write its log folder /var/log/husky"
  allowed /var/log/husky "$scratch/binkd.service" "$examples/binkd-dropin.conf" ||
    fail "binkd.service with the drop-in does not let htick write its log folder /var/log/husky"
  grep -qx "exec \"$installed_kit\" \*" "$examples/binkd.conf" ||
    fail "binkd.conf does not exec $installed_kit after a session with files"
  grep -qx "$(dirname "$(setting VELDRO_LOG)")/\*.log {" "$examples/veldro.logrotate" ||
    fail "veldro.logrotate does not rotate the logs of $(dirname "$(setting VELDRO_LOG)")"
}

# --- the systemd units -------------------------------------------------------
case_units() {
  if ! command -v systemd-analyze >/dev/null 2>&1; then
    echo "SKIP: systemd-analyze is not installed (Debian's package systemd, of the group tests:" \
      "sh tools/ensure-packages.sh tests): the units and binkd's drop-in are not verified"
    exit 77
  fi
  d=$scratch/systemd
  mkdir -p "$d"
  # The units as installed, but starting the program from here: verify wants
  # the program to be there.
  cp "$kit" "$d/veldro-after-session" && chmod 755 "$d/veldro-after-session"
  sed "s|^ExecStart=$installed_kit\$|ExecStart=$d/veldro-after-session|" "$service" > "$d/veldro.service"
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
}

# --- the logrotate snippet ---------------------------------------------------
# Parsed with -d, then one forced rotation of a log here. The FidoNet user is
# not on a build machine: the rotation runs as the user of this test instead.
case_logrotate() {
  kit_settings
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
}

# --- the cron line -----------------------------------------------------------
# One line for /etc/cron.d: five time fields, the user, the program by its
# full path.
case_cron() {
  grep -v -e '^#' -e '^[[:space:]]*$' "$examples/veldro.cron" > "$scratch/cron"
  [ "$(wc -l < "$scratch/cron")" -eq 1 ] || fail "veldro.cron has not one line: $(cat "$scratch/cron")"
  read -r minute hour day month weekday user command rest < "$scratch/cron"
  [ -n "$command" ] && [ -z "$rest" ] || fail "the cron line has not seven fields: $(cat "$scratch/cron")"
  for field in "$minute" "$hour" "$day" "$month" "$weekday"; do
    echo "$field" | grep -Eqx '[*0-9][-0-9,/*]*' || fail "the cron line's time field $field"
  done
  [ "$user" = ftn ] || fail "the cron line runs as $user, not ftn"
  [ "$command" = "$installed_kit" ] || fail "the cron line runs $command, not $installed_kit"
}

"case_$case"
echo "examples: $case as expected"
