#!/bin/sh
# check-binkd.sh KIT TICKSTANDIN MKAREADAT SOURCE_DIR PROCESSOR CASE [FLOW [sandboxed]]
# veldro-after-session (KIT) started by binkd, as examples/binkd.conf has it:
# real binkd nodes on the loopback. Node B (binkd -s) ends its binkd.cfg with
# the example's one exec line, which starts the kit after each session that
# brought a file; the kit runs the TIC processor's toss and a stand-in
# file-base program, with its settings in a veldro.conf that B's environment
# names (VELDRO_CONF). The nodes that call B (binkd -p -P, one session a
# call): A and C with a password, into B's inbound; N without one, into B's
# separate non-secure inbound.
#
# PROCESSOR is stand-in, the stand-in TICKSTANDIN, or htick, the real htick
# where HTICK_BIN (a folder that holds htick) or PATH has one; without it
# the case is skipped (exit 77) with a message naming HTICK_BIN. CASE, in
# the flow FLOW (toss: VELDRO_TOSS alone; spool: SaveTic * into
# VELDRO_SPOOL, with the kit's toss), runs from a fresh node B of its own:
#   a. one session;
#   b. a file-base program that fails, then the next session: the first
#      run's area is updated with the second's;
#   c. SIGTERM to the kit while the file-base program runs, then the next
#      session: the stopped run's area is updated then;
#   d. a second session that brings a .TIC file while the first session's
#      toss is slow: each area is updated once across the runs, or (toss
#      flow only) the kit names the file it did not see;
#   e. a session without a password, into the non-secure inbound, which
#      VELDRO_INBOUND lists after a ':' (toss flow);
#   f. one .TIC file name sent three times while the queue owes the
#      earlier ones (spool flow, the file-base program failing twice);
#   g. a .TIC file whose file comes two sessions later.
# In every case each area that got a file is updated exactly once, and the
# file-base program's calls, the kit's lines, binkd's exit codes of the kit
# and what is left in the inbounds, the spool and the work folder are
# checked whole.
#
# Node B's side keeps the examples' layout below a folder of its own, $root:
# $root/var/spool/ftn/inb, $root/var/lib/veldro and so on. As root, where unshare
# can make a mount namespace, B runs with $root read-only but the folders
# that Debian's binkd.service and the drop-in binkd-dropin.conf let it write,
# as ProtectSystem=strict has it; elsewhere B runs without that, and a case
# run with the word sandboxed, which must run there, is skipped (77).
set -eu
export LC_ALL=C
# binkd is in /usr/sbin, which a user's PATH may lack.
PATH=$PATH:/usr/sbin:/sbin
export PATH
# The usual umask, whatever ctest got: the kit refuses a work folder or a
# spool that others may write.
umask 022
# check-binkd.sh --sandbox ROOT WRITABLE COMMAND...: COMMAND, in the mount
# namespace that unshare made for it, with ROOT (node B's image of /) bound
# onto itself read-only and each folder listed in the file WRITABLE bound
# onto itself writable, as ProtectSystem=strict with ReadWritePaths= has it
# for that layout. Only the mounts made here are changed, none of the
# machine's. The probe proves that the rest of ROOT cannot be written.
if [ "${1-}" = --sandbox ]; then
  root=$2
  writable=$3
  shift 3
  mount --bind "$root" "$root"
  mount -o remount,bind,ro "$root"
  # A folder that is not there is passed over, as systemd does with a "-".
  # Its bind takes the read-only flag of the one above it at first.
  while read -r folder; do
    [ -d "$folder" ] || continue
    mount --bind "$folder" "$folder"
    mount -o remount,bind,rw "$folder"
  done < "$writable"
  if (: > "$root/probe") 2>/dev/null; then
    echo "the sandbox left node B's root writable" >&2
    exit 1
  fi
  exec "$@"
fi
kit=$1
tickstandin=$2
mkareadat=$3
source=$4
processor=$5
case_name=$6
flow_name=${7-}
required=${8-}
case $case_name in
  a | b | c | d | g) case $flow_name in toss | spool) ;; *) echo "case $case_name: no flow toss or spool: $flow_name" >&2; exit 2 ;; esac ;;
  e) flow_name=toss ;;
  f) flow_name=spool ;;
  *) echo "no case $case_name: a to g" >&2; exit 2 ;;
esac
case $processor in stand-in | htick) ;; *) echo "no processor $processor: stand-in or htick" >&2; exit 2 ;; esac
examples=$source/examples
installed_kit=/usr/bin/veldro-after-session
scratch=$(mktemp -d)
b_pid=""
cleanup() {
  if [ -n "$b_pid" ]; then
    kill "$b_pid" 2>/dev/null || true
    wait "$b_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
b_err=/nonexistent
b_log=/nonexistent
# A failure shows what node B's exec lines said on stderr, and B's log.
fail() {
  if [ -s "$b_err" ]; then
    echo "node B's stderr:" >&2
    cat "$b_err" >&2
  fi
  if [ -s "$b_log" ]; then
    echo "the end of node B's log:" >&2
    tail -n 40 "$b_log" >&2
  fi
  printf 'FAIL: %s: %s\n' "${half-}" "$*" >&2
  exit 1
}
# A check whose outcome is wrong is counted, and the case goes on with the
# next check.
mismatches=0
mismatch() {
  printf 'FAIL: %s: %s\n' "$half" "$*" >&2
  mismatches=$((mismatches + 1))
}
# expect NAME FILE: FILE holds exactly what stdin holds.
expect() {
  cat > "$scratch/expected"
  cmp -s "$scratch/expected" "$2" || { diff -u "$scratch/expected" "$2" >&2 || true; mismatch "$1"; }
}
[ -x "$kit" ] || fail "no program $kit: veldro-after-session is not built"
[ -x "$tickstandin" ] || fail "no program $tickstandin: the stand-in TIC processor is not built"
command -v binkd >/dev/null 2>&1 || fail "binkd is not installed (sh tools/ensure-packages.sh tests)"
# The real htick: in HTICK_BIN when it is set, else in a folder of PATH.
htick=""
if [ -n "${HTICK_BIN-}" ]; then
  [ -x "$HTICK_BIN/htick" ] && htick=$HTICK_BIN/htick
else
  saved_ifs=$IFS
  IFS=:
  for folder in $PATH; do
    [ -x "$folder/htick" ] && { htick=$folder/htick; break; }
  done
  IFS=$saved_ifs
fi
if [ "$processor" = htick ] && [ -z "$htick" ]; then
  where="HTICK_BIN is not set, and no folder of PATH holds htick"
  [ -z "${HTICK_BIN-}" ] || where="HTICK_BIN=$HTICK_BIN holds no htick"
  echo "SKIP: no real htick: $where (set HTICK_BIN to a folder that holds htick and tparser)"
  exit 77
fi
# ReadWritePaths= of a unit file, one folder a line.
writable_paths() { sed -n 's/^ReadWritePaths=//p' "$1" | tr ' ' '\n' | sed -e '/^$/d' -e 's|/$||'; }
# wait_for WHAT SECONDS COMMAND...: until COMMAND succeeds, at most SECONDS.
wait_for() {
  what=$1
  tries=$(($2 * 10))
  shift 2
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "no $what within the time allowed"
    sleep 0.1
  done
}
# crc32 FILE: the CRC-32 of a .TIC file's Crc line, from the end of gzip's
# output, where it stands least significant byte first.
crc32() { gzip -c < "$1" | tail -c 8 | od -An -tx1 -N4 | awk '{ print toupper($4 $3 $2 $1) }'; }
listing() { (cd "$1" && ls -A); }

# The example's exec line, its command below a root.
grep '^exec ' "$examples/binkd.conf" > "$scratch/exec-line"
[ "$(wc -l < "$scratch/exec-line")" -eq 1 ] || fail "binkd.conf has not one exec line: $(cat "$scratch/exec-line")"
grep -q "^exec \"$installed_kit\" " "$scratch/exec-line" || fail "binkd.conf does not exec $installed_kit"
# The folders B may write under the sandbox: Debian's binkd.service's and the
# drop-in's, each below a root.
unit=/lib/systemd/system/binkd.service
[ -f "$unit" ] || unit=/usr/lib/systemd/system/binkd.service
[ -f "$unit" ] || fail "binkd.service is not installed with binkd"
{ writable_paths "$unit"; writable_paths "$examples/binkd-dropin.conf"; } | sed 's|^-||' > "$scratch/writable"
[ "$(wc -l < "$scratch/writable")" -ge 4 ] || fail "too few writable folders: $(cat "$scratch/writable")"
sandboxed=no
if [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null; then
  sandboxed=yes
fi
if [ "$required" = sandboxed ] && [ "$sandboxed" = no ]; then
  why="it needs root, for a mount namespace of its own"
  [ "$(id -u)" -ne 0 ] || why="unshare cannot make a mount namespace here"
  echo "SKIP: node B under the read-only root of binkd.service and the drop-in: $why"
  exit 77
fi

# --- node B with the processor $processor ------------------------------------
# setup_b: node B's layout, its kit, its processor, its file-base program,
# below $scratch/$half; sets the paths the cases use.
setup_b() {
  base=$scratch/$half
  root=$base/root
  inbound=$root/var/spool/ftn/inb
  insecure=$root/var/spool/ftn/insecure
  work=$root/var/lib/veldro
  spool=$work/spool
  ctl=$root/var/spool/ftn/test
  calls=$ctl/calls
  areadat=$root/bbs/max/AREA.DAT
  fido=$root/etc/fido/config
  conf=$root/etc/veldro/veldro.conf
  b_err=$base/b.err
  b_log=$root/var/log/binkd/binkd.log
  mkdir -p "$root/etc/veldro" "$root/etc/fido" "$inbound" "$insecure" "$root/bbs/max" "$spool" "$ctl" \
    "$root/var/log/veldro" "$root/var/log/binkd" "$root/var/log/husky" "$root/var/spool/ftn/outb" "$root/usr/bin" \
    "$root/bbs/files/games" "$root/bbs/files/util" "$root/bbs/files/text" "$root/var/spool/ftn/pass" \
    "$root/var/spool/ftn/tmp" "$root/var/spool/ftn/dupe" "$root/var/spool/ftn/msg"
  cat > "$root/etc/veldro/TIC.CFG" <<EOF
AREA $root/bbs/files/games GAMES Games
AREA $root/bbs/files/util UTILS Utilities
AREA $root/bbs/files/text TEXTS Texts
EOF
  printf 'Games|%s\nUtilities|%s\nTexts|%s\n' "$root/bbs/files/games" "$root/bbs/files/util" \
    "$root/bbs/files/text" > "$base/areas.txt"
  "$mkareadat" "$base/areas.txt" "$areadat" > "$base/mkareadat.out" || fail "mkareadat"
  # The programs B starts are copies below $root, where a package installs
  # them.
  cp "$kit" "$root$installed_kit"
  cp "$tickstandin" "$root/usr/bin/tickstandin"
  chmod 755 "$root$installed_kit" "$root/usr/bin/tickstandin"
  case $processor in
    htick) toss_line="$htick -c $fido toss" ;;
    *) toss_line="$root/usr/bin/tickstandin -c $fido toss" ;;
  esac
  # The slow toss of case d: it tells that it began, and is slow where the
  # second session comes. The stand-in pauses before each .TIC file; htick,
  # which has no such knob, starts when the test says so.
  {
    echo '#!/bin/sh'
    echo ": > \"$ctl/toss-started\""
    if [ "$processor" = htick ]; then
      echo "tries=600"
      echo "until [ -e \"$ctl/toss-go\" ]; do"
      echo "  tries=\$((tries - 1))"
      echo "  [ \"\$tries\" -gt 0 ] || { echo 'the slow toss was never let go' >&2; exit 70; }"
      echo "  sleep 0.1"
      echo "done"
      echo "exec $toss_line"
    else
      echo "TICKSTANDIN_DELAY_MS=1500 exec $toss_line"
    fi
  } > "$ctl/slow-toss"
  # The stand-in file-base program: notes each call; $ctl/fbp-exit holds its
  # exit code. With $ctl/fbp-slow it waits to be stopped, once it has told
  # its parent's number, the kit's, in $ctl/fbp-parent.
  cat > "$root/bbs/max/fbp" <<EOF
#!/bin/sh
echo "\$*" >> "$calls"
if [ -e "$ctl/fbp-slow" ]; then
  trap 'kill "\$sleeper" 2>/dev/null; exit 143' TERM
  sleep 60 &
  sleeper=\$!
  echo "\$PPID" > "$ctl/fbp-parent.new"
  mv "$ctl/fbp-parent.new" "$ctl/fbp-parent"
  wait "\$sleeper"
  echo "the slow file-base program was not stopped" >&2
  exit 70
fi
exit "\$(cat "$ctl/fbp-exit")"
EOF
  chmod 755 "$root/bbs/max/fbp" "$ctl/slow-toss"
  echo 0 > "$ctl/fbp-exit"
  : > "$calls"
  sed "s|\"$installed_kit\"|\"$root$installed_kit\"|" "$scratch/exec-line" > "$base/exec-line"
  sed "s|^|$root|" "$scratch/writable" > "$base/writable"
}

# fidoconfig [SAVE]: htick's configuration (the stand-in reads its inbounds,
# FileArea and SaveTic lines): node A is its link; with SAVE, SaveTic *
# into it. Inbound is B's non-secure inbound, ProtInbound its secure one.
fidoconfig() {
  cat <<EOF
Address 2:5020/2
Sysop B
FileAreaBaseDir $root/bbs/files
PassFileAreaDir $root/var/spool/ftn/pass
Inbound $insecure
ProtInbound $inbound
LocalInbound $inbound
Outbound $root/var/spool/ftn/outb
TempInbound $root/var/spool/ftn/tmp
LogFileDir $root/var/log/husky
DupeHistoryDir $root/var/spool/ftn/dupe
NetmailArea NETMAIL $root/var/spool/ftn/msg/netmail -b squish
BadArea BAD $root/var/spool/ftn/msg/bad -b squish
DupeArea DUPE $root/var/spool/ftn/msg/dupe -b squish
Link A
Aka 2:5020/1
Password secret
TicPwd secret
FileArea GAMES $root/bbs/files/games -a 2:5020/2 2:5020/1
FileArea UTILS $root/bbs/files/util -a 2:5020/2 2:5020/1
FileArea TEXTS $root/bbs/files/text -a 2:5020/2 2:5020/1
EOF
  [ $# -eq 0 ] || echo "SaveTic * $1"
}

# flow toss|spool [slow]: the kit's settings and the processor's
# configuration for that flow; slow: case d's slow toss.
flow() {
  toss=$toss_line
  [ "${2-}" != slow ] || toss=$ctl/slow-toss
  {
    echo "VELDRO_TICCFG=$root/etc/veldro/TIC.CFG"
    echo "VELDRO_AREADAT=$areadat"
    echo "VELDRO_INBOUND=$inbound:$insecure"
    echo "VELDRO_FBP=$root/bbs/max/fbp"
    echo "VELDRO_LOG=$root/var/log/veldro/veldro.log"
    echo "VELDRO_WORK=$work"
    # A run waits for the one before it, which case d makes slow.
    echo "VELDRO_LOCK_WAIT=60"
    echo "VELDRO_TOSS=\"$toss\""
    [ "$1" = toss ] || echo "VELDRO_SPOOL=$spool"
  } > "$conf"
  if [ "$1" = toss ]; then fidoconfig > "$fido"; else fidoconfig "$spool" > "$fido"; fi
}

# b_config PORT: node B's binkd.cfg, listening on the loopback only. A and C
# have a password; any other node (N) is taken without one, into the
# non-secure inbound.
b_config() {
  cat <<EOF
log $b_log
loglevel 4
domain fidonet $root/var/spool/ftn/outb 2
address 2:5020/2@fidonet
sysname "Node B"
location "Loopback"
sysop "B"
nodeinfo 115200,TCP,BINKP
inbound $inbound
inbound-nonsecure $insecure
pid-file $root/var/spool/ftn/binkd.pid
listen 127.0.0.1
iport $1
node 2:5020/1@fidonet - secret
node 2:5020/3@fidonet - secret
EOF
  cat "$base/exec-line"
}

# B's environment names the kit's configuration file, as the package's
# default place would.
start_b() {
  env VELDRO_CONF="$conf" timeout 300 "$@" > "$base/b.out" 2> "$b_err" &
  b_pid=$!
}
listening() { grep -q "servmgr listen on 127.0.0.1:$port\$" "$b_log" 2>/dev/null; }
b_ended() { ! kill -0 "$b_pid" 2>/dev/null; }
started() { listening || b_ended; }

# A free port: binkd says so when it cannot bind one, and ends.
run_b() {
  attempt=0
  while :; do
    attempt=$((attempt + 1))
    [ "$attempt" -le 20 ] || fail "no free port for node B"
    port=$((20000 + $(od -An -N2 -tu2 /dev/urandom) % 40000))
    b_config "$port" > "$base/b.cfg"
    rm -f "$b_log"
    if [ "$sandboxed" = yes ]; then
      start_b unshare --mount --propagation private sh "$0" --sandbox "$root" "$base/writable" binkd -s -q "$base/b.cfg"
    else
      start_b binkd -s -q "$base/b.cfg"
    fi
    wait_for "start of node B" 30 started
    listening && break
    wait "$b_pid" || true
    b_pid=""
    grep -q 'bind(): Address already in use' "$b_log" 2>/dev/null ||
      { cat "$b_err" >&2; cat "$b_log" >&2 || true; fail "node B did not start"; }
  done
}

# --- the calling nodes: one session a call -------------------------------------
# a_config NAME ADDRESS PASSWORD: the binkd.cfg of a node that calls B.
a_config() {
  mkdir -p "$a/$1/outb"
  cat > "$a/$1/binkd.cfg" <<EOF
log $a/$1/binkd.log
loglevel 4
domain fidonet $a/$1/outb 2
address $2@fidonet
sysname "Node $1"
location "Loopback"
sysop "$1"
nodeinfo 115200,TCP,BINKP
inbound $a/inb
inbound-nonsecure $a/inb
pid-file $a/$1/binkd.pid
node 2:5020/2@fidonet 127.0.0.1:$port $3
EOF
}
setup_callers() {
  a=$base/a
  mkdir -p "$a/inb" "$a/files"
  a_config A 2:5020/1 secret
  a_config C 2:5020/3 secret
  a_config N 2:5020/4 -
  sessions=0
  seen_err=0
  seen_rc=0
}
ended_sessions() { [ "$(grep -c 'session closed, quitting' "$b_log")" -ge "$sessions" ]; }
# deliver NODE FILE...: NODE sends the files of its files folder to B, in
# this order. binkd runs B's exec line once the session is done.
deliver() {
  node=$1
  shift
  for file in "$@"; do echo "^$a/files/$file"; done > "$a/$node/outb/139c0002.flo"
  sessions=$((sessions + 1))
  status=0
  timeout 60 binkd -p -P 2:5020/2@fidonet -q "$a/$node/binkd.cfg" > "$a/$node/out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { cat "$a/$node/out" "$a/$node/binkd.log" >&2; fail "node $node exited with $status"; }
}
# session NODE FILE...: deliver, and wait until B's exec line has run.
session() {
  deliver "$@"
  wait_for "end of session $sessions on node B" 60 ended_sessions
}

# tic NAME AREA TICNAME: a file for the files folder and its .TIC file, as a
# TIC processor writes one: crc and size right, the password htick expects
# of node A (the .TIC file names A whichever node brings it).
tic() {
  name=$1 area=$2 ticname=$3
  echo "the file $name of $ticname for $area, $half" > "$a/files/$name"
  crc=$(crc32 "$a/files/$name")
  size=$(wc -c < "$a/files/$name" | tr -d ' ')
  printf 'Area %s\r\nOrigin 2:5020/1\r\nFrom 2:5020/1\r\nTo 2:5020/2\r\nFile %s\r\nDesc %s\r\nPw secret\r\nCrc %s\r\nSize %s\r\nPath 2:5020/1 1766390400\r\nSeenby 2:5020/1\r\n' \
    "$area" "$name" "$name" "$crc" "$size" > "$a/files/$ticname"
}

# messages FILE: the kit's lines on B's stderr since the last look, into
# FILE (the processor's own are left out).
messages() {
  tail -n "+$((seen_err + 1))" "$b_err" | grep '^veldro-after-session: ' > "$1" || :
  seen_err=$(wc -l < "$b_err")
}
# codes FILE: the exit codes of the kit's runs since the last look, as
# binkd logs them (times 256), sorted: runs may overlap.
codes() {
  grep '\] rc=' "$b_log" | tail -n "+$((seen_rc + 1))" | sed 's/.*\] rc=//' | sort -n > "$1"
  seen_rc=$(grep -c '\] rc=' "$b_log" || :)
}
# outcome FILE: the file-base program's calls, the kit's lines and its exit
# codes since the last look, into FILE, each part after a heading.
outcome() {
  {
    echo "calls:"
    cat "$calls"
    echo "lines:"
    messages "$base/messages"
    cat "$base/messages"
    echo "codes:"
    codes "$base/codes"
    cat "$base/codes"
  } > "$1"
  : > "$calls"
}
# check NAME: the outcome since the last look is what stdin holds.
check() {
  cat > "$base/wanted"
  outcome "$base/outcome"
  cmp -s "$base/wanted" "$base/outcome" || { diff -u "$base/wanted" "$base/outcome" >&2 || true; mismatch "$1"; }
}
# left NAME: what is left in the inbounds, the spool and the work folder's
# own folders is what stdin holds; a wrong leftover is removed.
left() {
  for folder in "$inbound" "$insecure" "$spool" "$work/queue" "$work/intake" "$work/unpaired"; do
    listing "$folder" | sed "s|^|${folder#"$root"/}/|"
  done > "$base/left"
  before=$mismatches
  expect "$1: what is left" "$base/left"
  [ "$mismatches" -eq "$before" ] && return
  # What a wrong case left is not the next case's.
  for folder in "$inbound" "$insecure" "$spool" "$work/queue" "$work/intake" "$work/unpaired"; do
    find "$folder" -mindepth 1 -delete
  done
}
# nothing_left NAME: left, with nothing.
nothing_left() { printf '' | left "$1"; }
# queued NAME: the original names of the queue's entries are what stdin holds.
queued() {
  listing "$work/queue" | sed 's/.*-//' > "$base/queued"
  expect "$1" "$base/queued"
}
# placed AREA-DIR FILE...: the processor put each FILE into its area.
placed() {
  dir=$1
  shift
  for file in "$@"; do
    [ -f "$root/bbs/files/$dir/$file" ] || mismatch "the processor did not put $file into $dir: $(find "$root/bbs/files" -type f)"
  done
}

# --- the cases --------------------------------------------------------------
# Each case_X FLOW starts with empty inbounds, spool and queue.

# a. one session: each area that got a file once, Games two.
case_a() {
  f=$1
  flow $f
  tic a1-$f.zip GAMES A1$f.TIC
  tic a2-$f.zip UTILS A2$f.TIC
  tic a3-$f.zip GAMES A3$f.TIC
  session A a1-$f.zip A1$f.TIC a2-$f.zip A2$f.TIC a3-$f.zip A3$f.TIC
  check "a, $f flow" <<EOF
calls:
$areadat Games Utilities
lines:
veldro-after-session: $f flow; .TIC files read: 3; areas updated: Games, Utilities; paired with no area: none; failed: none
codes:
0
EOF
  placed games a1-$f.zip a3-$f.zip
  placed util a2-$f.zip
  nothing_left "a, $f flow"
}

# b. the file-base program fails (exit 3): the queue keeps the entry, and
# the next session's run updates its area with the new one.
case_b() {
  f=$1
  flow $f
  echo 3 > "$ctl/fbp-exit"
  tic b1-$f.zip GAMES B1$f.TIC
  session A b1-$f.zip B1$f.TIC
  check "b, $f flow: the failed file-base program" <<EOF
calls:
$areadat Games
lines:
veldro-after-session: the file-base program exited with 3
veldro-after-session: the queue keeps its 1 entry for the next run
veldro-after-session: $f flow; .TIC files read: 1; areas updated: none; paired with no area: none; failed: the file-base program (exit 3)
codes:
768
EOF
  queued "b, $f flow: the queue after the failure" <<EOF
B1$f.TIC
EOF
  echo 0 > "$ctl/fbp-exit"
  tic b2-$f.zip UTILS B2$f.TIC
  session A b2-$f.zip B2$f.TIC
  check "b, $f flow: the next session" <<EOF
calls:
$areadat Games Utilities
lines:
veldro-after-session: $f flow; .TIC files read: 2 (1 owed from earlier runs); areas updated: Games, Utilities; paired with no area: none; failed: none
codes:
0
EOF
  nothing_left "b, $f flow"
}

# c. SIGTERM to the kit while the file-base program runs, after the
# toss: the kit passes it on, keeps the entry and ends by the stop; the
# next session's run updates the stopped run's area.
case_c() {
  f=$1
  flow $f
  : > "$ctl/fbp-slow"
  rm -f "$ctl/fbp-parent"
  tic c1-$f.zip TEXTS C1$f.TIC
  deliver A c1-$f.zip C1$f.TIC
  wait_for "start of the slow file-base program" 30 test -e "$ctl/fbp-parent"
  rm "$ctl/fbp-slow"
  kill -TERM "$(cat "$ctl/fbp-parent")"
  wait_for "end of session $sessions on node B" 60 ended_sessions
  check "c, $f flow: the stopped run" <<EOF
calls:
$areadat Texts
lines:
veldro-after-session: the file-base program exited with 143
veldro-after-session: the queue keeps its 1 entry for the next run
veldro-after-session: stopped by SIGTERM while the file-base program ($root/bbs/max/fbp) ran
veldro-after-session: $f flow; .TIC files read: 1; areas updated: none; paired with no area: none; failed: the file-base program (exit 143)
codes:
36608
EOF
  placed text c1-$f.zip
  tic c2-$f.zip GAMES C2$f.TIC
  session A c2-$f.zip C2$f.TIC
  check "c, $f flow: the next session" <<EOF
calls:
$areadat Games Texts
lines:
veldro-after-session: $f flow; .TIC files read: 2 (1 owed from earlier runs); areas updated: Games, Texts; paired with no area: none; failed: none
codes:
0
EOF
  nothing_left "c, $f flow"
}

# d. node C's session brings a .TIC file while the toss of node A's
# session is slow. The second run waits for the first's lock. The file
# is tossed by the first toss or by the second; either way each area is
# updated once across the two runs. In the toss flow the kit may also
# have missed the file (the processor tossed it before the kit could
# take it in), and then it says so and exits with 1: it is never silent.
# FAULT: toss flow: binkd puts a received file in place with link() and
# unlink() of its .dt name, which the kit's watch (IN_CLOSE_WRITE and
# IN_MOVED_TO only) never sees; the toss tosses node C's file, and the
# first run says nothing of it, exits with 0, and Utilities is never
# updated.
case_d() {
  f=$1
  flow $f slow
  rm -f "$ctl/toss-started" "$ctl/toss-go"
  tic d1-$f.zip GAMES D1$f.TIC
  tic d2-$f.zip UTILS D2$f.TIC
  deliver A d1-$f.zip D1$f.TIC
  wait_for "start of the slow toss" 30 test -e "$ctl/toss-started"
  deliver C d2-$f.zip D2$f.TIC
  : > "$ctl/toss-go"
  wait_for "end of sessions $((sessions - 1)) and $sessions on node B" 60 ended_sessions
  outcome "$base/outcome"
  # Tossed by the first toss and seen by the kit.
  cat > "$base/both" <<EOF
calls:
$areadat Games Utilities
lines:
veldro-after-session: $f flow; .TIC files read: 2; areas updated: Games, Utilities; paired with no area: none; failed: none
codes:
0
0
EOF
  # Tossed by the second toss; the first saw it wait in the inbound.
  waiting=""
  [ $f = spool ] || waiting="; waiting for their files: 1"
  cat > "$base/later" <<EOF
calls:
$areadat Games
$areadat Utilities
lines:
veldro-after-session: $f flow; .TIC files read: 1; areas updated: Games; paired with no area: none$waiting; failed: none
veldro-after-session: $f flow; .TIC files read: 1; areas updated: Utilities; paired with no area: none; failed: none
codes:
0
0
EOF
  # Toss flow: tossed before the kit saw it, and said so.
  cat > "$base/missed" <<EOF
calls:
$areadat Games
lines:
veldro-after-session: toss flow; .TIC files read: 1; areas updated: Games; paired with no area: none; tossed before the kit saw them: 1; failed: the toss window (exit 1)
codes:
0
256
EOF
  if cmp -s "$base/both" "$base/outcome"; then
    d_outcome="seen during the toss"
  elif cmp -s "$base/later" "$base/outcome"; then
    d_outcome="tossed by the second run"
  elif [ $f = toss ] && cmp -s "$base/missed" "$base/outcome"; then
    d_outcome="missed, and named"
  else
    diff -u "$base/both" "$base/outcome" >&2 || true
    mismatch "d, $f flow: neither each area updated once nor the missed file named"
    d_outcome="wrong"
  fi
  echo "case d, $half, $f flow: $d_outcome"
  placed games d1-$f.zip
  placed util d2-$f.zip
  nothing_left "d, $f flow"
}

# e. node N's session without a password: into the non-secure inbound,
# the processor's Inbound, which VELDRO_INBOUND lists after a ':'.
case_e() {
  flow toss
  tic e1.zip UTILS E1.TIC
  session N e1.zip E1.TIC
  if [ -e "$inbound/E1.TIC" ] || ! grep -q "e1.zip -> $insecure/e1.zip" "$b_log"; then
    mismatch "e: binkd did not take the session without a password into the non-secure inbound"
  fi
  check "e, the non-secure inbound" <<EOF
calls:
$areadat Utilities
lines:
veldro-after-session: toss flow; .TIC files read: 1; areas updated: Utilities; paired with no area: none; failed: none
codes:
0
EOF
  placed util e1.zip
  nothing_left "e"
}

# f. one .TIC file name three times (spool flow): the first two runs'
# file-base programs fail, so the queue owes two entries of that name
# when the third comes; each keeps its own copy, and the third run
# updates all three areas.
case_f() {
  flow spool
  echo 3 > "$ctl/fbp-exit"
  n=0
  for area in GAMES UTILS; do
    n=$((n + 1))
    tic f$n.zip $area SAME.TIC
    session A f$n.zip SAME.TIC
  done
  check "f, the two failed runs" <<EOF
calls:
$areadat Games
$areadat Games Utilities
lines:
veldro-after-session: the file-base program exited with 3
veldro-after-session: the queue keeps its 1 entry for the next run
veldro-after-session: spool flow; .TIC files read: 1; areas updated: none; paired with no area: none; failed: the file-base program (exit 3)
veldro-after-session: the file-base program exited with 3
veldro-after-session: the queue keeps its 2 entries for the next run
veldro-after-session: spool flow; .TIC files read: 2 (1 owed from earlier runs); areas updated: none; paired with no area: none; failed: the file-base program (exit 3)
codes:
768
768
EOF
  queued "f: the queue owes both copies" <<'EOF'
SAME.TIC
SAME.TIC
EOF
  echo 0 > "$ctl/fbp-exit"
  tic f3.zip TEXTS SAME.TIC
  session A f3.zip SAME.TIC
  check "f, the third run" <<EOF
calls:
$areadat Games Texts Utilities
lines:
veldro-after-session: spool flow; .TIC files read: 3 (2 owed from earlier runs); areas updated: Games, Texts, Utilities; paired with no area: none; failed: none
codes:
0
EOF
  placed games f1.zip
  placed util f2.zip
  placed text f3.zip
  nothing_left "f"
}

# g. a .TIC file whose file comes two sessions later: its area is not
# updated until the file is there, and then once.
case_g() {
  f=$1
  flow $f
  tic g1-$f.zip TEXTS G1$f.TIC
  tic g2-$f.zip GAMES G2$f.TIC
  session A G1$f.TIC
  # Nothing was read: the kit says nothing.
  check "g, $f flow: the .TIC file without its file" <<EOF
calls:
lines:
codes:
0
EOF
  left "g, $f flow: the first session" <<EOF
var/spool/ftn/inb/G1$f.TIC
EOF
  waiting=""
  [ $f = spool ] || waiting="; waiting for their files: 1"
  session A g2-$f.zip G2$f.TIC
  check "g, $f flow: another area's session while the file is on its way" <<EOF
calls:
$areadat Games
lines:
veldro-after-session: $f flow; .TIC files read: 1; areas updated: Games; paired with no area: none$waiting; failed: none
codes:
0
EOF
  left "g, $f flow: the second session" <<EOF
var/spool/ftn/inb/G1$f.TIC
EOF
  session A g1-$f.zip
  check "g, $f flow: the late file's session" <<EOF
calls:
$areadat Texts
lines:
veldro-after-session: $f flow; .TIC files read: 1; areas updated: Texts; paired with no area: none; failed: none
codes:
0
EOF
  placed text g1-$f.zip
  placed games g2-$f.zip
  nothing_left "g, $f flow"
}

# The case from a fresh node B, with its processor ($half names it).
half=$processor
setup_b
flow "$flow_name"
run_b
setup_callers
"case_$case_name" "$flow_name"
kill "$b_pid"
wait "$b_pid" || true
b_pid=""
if [ "$sandboxed" = yes ]; then
  echo "binkd: node B under a read-only root"
else
  echo "binkd: node B not sandboxed (not root, or no unshare)"
fi
[ "$mismatches" -eq 0 ] || { echo "FAIL: $mismatches checks of case $case_name ($half, $flow_name flow) failed" >&2; exit 1; }
echo "case $case_name, $half, $flow_name flow: $sessions sessions on 127.0.0.1:$port as expected"
