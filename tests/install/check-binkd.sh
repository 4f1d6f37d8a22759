#!/bin/sh
# check-binkd.sh VELDRO MKAREADAT SOURCE_DIR
# The post-session script started by binkd, as examples/binkd.conf has it,
# with the real TIC processor htick, which shared/tools/build-htick beside
# this tree builds from the Husky sources (without them the test is
# skipped): two real binkd nodes on the loopback. Node A (binkd -p -P) sends
# files and their .TIC files to node B (binkd -s), whose binkd.cfg ends with
# the example's one exec line: the script, which runs VELDRO, htick's toss
# and a stand-in file-base program, with its settings in a veldro.conf.
#
# The toss flow: two files tossed and a .TIC file whose file is still on its
# way; a pass-through echo and an unknown one (htick renames its .TIC file);
# a timer's run while the file is on its way; the late file's session, which
# tosses it and updates its area; a toss that fails. The spool flow, with
# htick's SaveTic: the copies read and removed. In each the kit removes no
# .TIC file of the inbound: it holds what htick left.
#
# Node B's side keeps the examples' layout below a folder of its own, $root:
# $root/var/spool/ftn/inb, $root/var/lib/veldro and so on. As root, where unshare
# can make a mount namespace, B runs with every mount read-only but the
# folders that Debian's binkd.service and the drop-in binkd-dropin.conf let
# it write, as ProtectSystem=strict has it; elsewhere B runs without that.
set -eu
export LC_ALL=C
# check-binkd.sh --sandbox WRITABLE COMMAND...: COMMAND, in the mount
# namespace that unshare made for it, with each folder listed in the file
# WRITABLE bound onto itself and every other mount but /proc, /sys and /dev
# remounted read-only. The probe proves that the rest cannot be written.
if [ "${1-}" = --sandbox ]; then
  writable=$2
  shift 2
  # A folder that is not there is passed over, as systemd does with a "-".
  while read -r folder; do
    [ -d "$folder" ] || continue
    mount --bind "$folder" "$folder"
  done < "$writable"
  awk '{ print $5 }' /proc/self/mountinfo | while read -r mount; do
    case $mount in /proc | /proc/* | /sys | /sys/* | /dev | /dev/*) continue ;; esac
    grep -qxF "$mount" "$writable" || mount -o remount,bind,ro "$mount"
  done
  if (: > "$(dirname "$writable")/probe") 2>/dev/null; then
    echo "the sandbox left the scratch folder writable" >&2
    exit 1
  fi
  exec "$@"
fi
veldro=$1
mkareadat=$2
source=$3
examples=$source/examples
installed_script=/usr/bin/veldro-after-session
build_htick=$source/../shared/tools/build-htick
if [ ! -x "$build_htick" ]; then
  echo "SKIP: the real htick is built by $build_htick, which is not there (shared/ beside the tree)"
  exit 77
fi
htick_bin=$("$build_htick" | tail -n 1)
[ -x "$htick_bin/htick" ] || { echo "FAIL: build-htick gave no htick in $htick_bin" >&2; exit 1; }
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
# A failure shows what node B's exec lines said on stderr.
fail() {
  if [ -s "$scratch/b.err" ]; then
    echo "node B's stderr:" >&2
    cat "$scratch/b.err" >&2
  fi
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}
# expect NAME FILE: FILE holds exactly what stdin holds.
expect() {
  cat > "$scratch/expected"
  cmp -s "$scratch/expected" "$2" || { diff -u "$scratch/expected" "$2" >&2 || true; fail "$1"; }
}
command -v binkd >/dev/null 2>&1 || fail "binkd is not installed (sh tools/ensure-packages.sh tests)"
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

# --- node B: the examples' layout below $root --------------------------------
root=$scratch/root
inbound=$root/var/spool/ftn/inb
spool=$root/var/lib/veldro/spool
mkdir -p "$root/etc/veldro" "$root/etc/fido" "$root/etc/veldro" "$inbound" "$root/bbs/max" "$spool" \
  "$root/var/log/veldro" "$root/var/log/binkd" "$root/var/spool/ftn/outb" "$root/usr/bin" \
  "$root/bbs/files/games" "$root/bbs/files/util" "$root/bbs/files/text" "$root/var/spool/ftn/pass" \
  "$root/var/spool/ftn/tmp" "$root/var/spool/ftn/dupe" "$root/var/spool/ftn/msg"
cat > "$root/etc/veldro/TIC.CFG" <<EOF
AREA $root/bbs/files/games GAMES Games
AREA $root/bbs/files/util UTILS Utilities
AREA $root/bbs/files/text TEXTS Texts
AREA $root/var/spool/ftn/pass HOLD Passed through
EOF
printf 'Games|%s\nUtilities|%s\nTexts|%s\n' "$root/bbs/files/games" "$root/bbs/files/util" \
  "$root/bbs/files/text" > "$scratch/areas.txt"
"$mkareadat" "$scratch/areas.txt" "$root/bbs/max/AREA.DAT" > /dev/null || fail "mkareadat"
# htick's fidoconfig: node A is its link; HOLD is a pass-through echo; NOSUCH
# is none. $save is where SaveTic goes, empty for none.
fidoconfig() {
  cat <<EOF
Address 2:5020/2
Sysop B
FileAreaBaseDir $root/bbs/files
PassFileAreaDir $root/var/spool/ftn/pass
Inbound $inbound
ProtInbound $inbound
LocalInbound $inbound
Outbound $root/var/spool/ftn/outb
TempInbound $root/var/spool/ftn/tmp
LogFileDir $root/var/log/binkd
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
FileArea HOLD Passthrough -a 2:5020/2 2:5020/1
EOF
  [ -z "$save" ] || echo "SaveTic * $save"
}
save=""
fidoconfig > "$root/etc/fido/config"
# The stand-in file-base program notes each call.
calls=$root/var/spool/ftn/calls
cat > "$root/bbs/max/fbp" <<EOF
#!/bin/sh
echo "file-base program: \$*" >> "$calls"
exit 0
EOF
cp "$examples/veldro-after-session.sh" "$root$installed_script"
chmod 755 "$root/bbs/max/fbp" "$root$installed_script"
# The kit's one configuration file, its paths below $root; the flow is set
# by each part below.
conf=$root/etc/veldro/veldro.conf
veldro_conf() {
  cat <<EOF
VELDRO=$veldro
VELDRO_TICCFG=$root/etc/veldro/TIC.CFG
VELDRO_AREADAT=$root/bbs/max/AREA.DAT
VELDRO_INBOUND=$inbound
VELDRO_FBP=$root/bbs/max/fbp
VELDRO_LOG=$root/var/log/veldro/veldro.log
VELDRO_WORK=$root/var/lib/veldro
VELDRO_LOCK_WAIT=10
EOF
  printf '%s\n' "$@"
}
veldro_conf "VELDRO_TOSS=\"$htick_bin/htick -c $root/etc/fido/config toss\"" > "$conf"

# The example's exec line, its command below $root.
grep '^exec ' "$examples/binkd.conf" | sed "s|\"/usr/bin/|\"$root/usr/bin/|" > "$scratch/exec-lines"
[ "$(wc -l < "$scratch/exec-lines")" -eq 1 ] || fail "binkd.conf has not one exec line: $(cat "$scratch/exec-lines")"
grep -q "^exec \"$root$installed_script\" " "$scratch/exec-lines" || fail "binkd.conf does not exec $installed_script"

# b_config PORT: node B's binkd.cfg, listening on the loopback only.
b_config() {
  cat <<EOF
log $root/var/log/binkd/binkd.log
loglevel 4
domain fidonet $root/var/spool/ftn/outb 2
address 2:5020/2@fidonet
sysname "Node B"
location "Loopback"
sysop "B"
nodeinfo 115200,TCP,BINKP
inbound $inbound
inbound-nonsecure $inbound
pid-file $root/var/spool/ftn/binkd.pid
listen 127.0.0.1
iport $1
node 2:5020/1@fidonet - secret
EOF
  cat "$scratch/exec-lines"
}

# The folders B may write under the sandbox: Debian's binkd.service's and the
# drop-in's, below $root.
unit=/lib/systemd/system/binkd.service
[ -f "$unit" ] || unit=/usr/lib/systemd/system/binkd.service
[ -f "$unit" ] || fail "binkd.service is not installed with binkd"
{ writable_paths "$unit"; writable_paths "$examples/binkd-dropin.conf"; } | sed -e 's|^-||' -e "s|^|$root|" > "$scratch/writable"
[ "$(wc -l < "$scratch/writable")" -ge 4 ] || fail "too few writable folders: $(cat "$scratch/writable")"
sandboxed=no
if [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null; then
  sandboxed=yes
fi

# B's environment names the kit's configuration file, as the package's
# default place would.
start_b() {
  env VELDRO_CONF="$conf" timeout 300 "$@" > "$scratch/b.out" 2> "$scratch/b.err" &
  b_pid=$!
}
b_log=$root/var/log/binkd/binkd.log
listening() { grep -q "servmgr listen on 127.0.0.1:$port\$" "$b_log" 2>/dev/null; }
b_ended() { ! kill -0 "$b_pid" 2>/dev/null; }
started() { listening || b_ended; }

# A free port: binkd says so when it cannot bind one, and ends.
attempt=0
while :; do
  attempt=$((attempt + 1))
  [ "$attempt" -le 20 ] || fail "no free port for node B"
  port=$((20000 + $(od -An -N2 -tu2 /dev/urandom) % 40000))
  b_config "$port" > "$scratch/b.cfg"
  rm -f "$b_log"
  if [ "$sandboxed" = yes ]; then
    start_b unshare --mount --propagation private sh "$0" --sandbox "$scratch/writable" binkd -s -q "$scratch/b.cfg"
  else
    start_b binkd -s -q "$scratch/b.cfg"
  fi
  wait_for "start of node B" 30 started
  listening && break
  wait "$b_pid" || true
  b_pid=""
  grep -q 'bind(): Address already in use' "$b_log" 2>/dev/null ||
    { cat "$scratch/b.err" >&2; cat "$b_log" >&2 || true; fail "node B did not start"; }
done


# --- node A: one session a call ----------------------------------------------
a=$scratch/a
mkdir -p "$a/outb" "$a/inb" "$a/files"
cat > "$a/binkd.cfg" <<EOF
log $a/binkd.log
loglevel 4
domain fidonet $a/outb 2
address 2:5020/1@fidonet
sysname "Node A"
location "Loopback"
sysop "A"
nodeinfo 115200,TCP,BINKP
inbound $a/inb
inbound-nonsecure $a/inb
pid-file $a/binkd.pid
node 2:5020/2@fidonet 127.0.0.1:$port secret
EOF
sessions=0
ended_sessions() { [ "$(grep -c 'session closed, quitting' "$b_log")" -ge "$sessions" ]; }
# session FILE...: A sends the files of its files folder to B, in this order,
# and the session's delayed exec lines have run on B.
session() {
  for file in "$@"; do echo "^$a/files/$file"; done > "$a/outb/139c0002.flo"
  sessions=$((sessions + 1))
  status=0
  timeout 60 binkd -p -P 2:5020/2@fidonet -q "$a/binkd.cfg" > "$a/out" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { cat "$a/out" "$a/binkd.log" >&2; fail "node A exited with $status"; }
  wait_for "end of session $sessions on node B" 60 ended_sessions
}
# runs_of COMMAND: binkd's log lines from running COMMAND to its rc=, the
# time and process number left out.
runs_of() {
  sed -n 's/^. .. ... ..:..:.. \[[0-9]*\] //p' "$b_log" |
    awk -v command="$1" '$0 == "Running " command { on = 1 } on { print } on && /^rc=/ { on = 0 }'
}

# file NAME AREA: a file for A's files folder and its .TIC file (TICNAME),
# as a TIC processor writes one: crc and size right, the password htick
# expects of node A.
tic() {
  name=$1 area=$2 ticname=$3
  [ -f "$a/files/$name" ] || echo "the file $name" > "$a/files/$name"
  crc=$(python3 -c 'import sys, zlib; print("%08X" % zlib.crc32(open(sys.argv[1], "rb").read()))' "$a/files/$name")
  size=$(wc -c < "$a/files/$name")
  printf 'Area %s\r\nOrigin 2:5020/1\r\nFrom 2:5020/1\r\nTo 2:5020/2\r\nFile %s\r\nDesc %s\r\nPw secret\r\nCrc %s\r\nSize %s\r\nPath 2:5020/1 1766390400\r\nSeenby 2:5020/1\r\n' \
    "$area" "$name" "$name" "$crc" "$size" > "$a/files/$ticname"
}
listing() { (cd "$1" && ls -A); }
# the_script_ran CODE...: binkd's log shows a run of the script for each
# session so far, each with its exit code times 256 as rc=.
the_script_ran() {
  runs=""
  for code in "$@"; do runs="$runs$(printf 'Running %s\nexecuting `%s'"'"'\nrc=%s\n_' "$root$installed_script" "$root$installed_script" $((code * 256)))"; done
  runs_of "$root$installed_script" > "$scratch/runs"
  printf '%s' "$runs" | tr '_' '\n' | sed '/^$/d' | expect "binkd's log of the script's runs" "$scratch/runs"
}
# The script's lines on B's stderr since the last look (htick's own are
# left out).
seen_err=0
new_messages() {
  tail -n "+$((seen_err + 1))" "$scratch/b.err" | grep '^veldro-after-session: ' > "$scratch/b.err.new" || :
  seen_err=$(wc -l < "$scratch/b.err")
  expect "$1" "$scratch/b.err.new"
}

# === The toss flow ===
# Session 1: GAMES and UTILS with their files; TEXTS's .TIC file whose file
# is still on its way; the pass-through HOLD; the unknown NOSUCH.
tic one.zip GAMES ONE00001.TIC
tic two.zip UTILS two00001.tic
tic late.zip TEXTS LATE0001.TIC
tic hold.zip HOLD HOLD0001.TIC
tic unknown.zip NOSUCH UNKN0001.TIC
session one.zip ONE00001.TIC two.zip two00001.tic LATE0001.TIC hold.zip HOLD0001.TIC unknown.zip UNKN0001.TIC
# VELDRO read all five before the toss: the waiting TEXTS too, which costs a
# listing of Texts now and again when its file is there.
expect "the file base after session 1" "$calls" <<EOF
file-base program: $root/bbs/max/AREA.DAT Games Texts Utilities
EOF
[ -f "$root/bbs/files/games/one.zip" ] && [ -f "$root/bbs/files/util/two.zip" ] && [ -f "$root/var/spool/ftn/pass/hold.zip" ] ||
  fail "htick did not toss the files of session 1: $(find "$root/bbs/files" "$root/var/spool/ftn/pass" -type f)"
listing "$inbound" > "$scratch/inbound"
expect "the inbound after session 1: what htick left, the waiting .TIC file and the unknown echo's" "$scratch/inbound" <<'EOF'
LATE0001.TIC
UNKN0001.acs
unknown.zip
EOF
new_messages "the summary of session 1" <<'EOF'
veldro-after-session: toss flow; .TIC files read: 5; areas updated: Games, Texts, Utilities; paired with no area: HOLD, NOSUCH; failed: none
EOF
the_script_ran 0

# A timer's run while the file is still on its way: htick keeps the .TIC
# file, and so does the script.
: > "$calls"
status=0
env VELDRO_CONF="$conf" sh "$root$installed_script" > "$scratch/timer.out" 2> "$scratch/timer.err" || status=$?
[ "$status" -eq 0 ] || { cat "$scratch/timer.err" >&2; fail "the timer's run exited with $status"; }
expect "the file base after the timer's run" "$calls" <<EOF
file-base program: $root/bbs/max/AREA.DAT Texts
EOF
listing "$inbound" > "$scratch/inbound"
expect "the inbound after the timer's run" "$scratch/inbound" <<'EOF'
LATE0001.TIC
UNKN0001.acs
unknown.zip
EOF

# Session 2 brings the late file: the toss finds it, and Texts is updated.
: > "$calls"
session late.zip
expect "the file base after the late file's session" "$calls" <<EOF
file-base program: $root/bbs/max/AREA.DAT Texts
EOF
[ -f "$root/bbs/files/text/late.zip" ] || fail "htick did not toss the late file"
listing "$inbound" > "$scratch/inbound"
expect "the inbound after the late file's session" "$scratch/inbound" <<'EOF'
UNKN0001.acs
unknown.zip
EOF
new_messages "the summary of session 2" <<'EOF'
veldro-after-session: toss flow; .TIC files read: 1; areas updated: Texts; paired with no area: none; failed: none
EOF
the_script_ran 0 0

# Session 3: the toss fails (htick finds an error in its configuration and
# exits with 78, EX_CONFIG). The file base is still updated for what the toss might
# have done; the .TIC file stays for htick, and the run ends with 78.
: > "$calls"
cp "$root/etc/fido/config" "$scratch/config.good"
echo "NoSuchKeyword here" >> "$root/etc/fido/config"
tic three.zip GAMES THREE001.TIC
session three.zip THREE001.TIC
expect "the file base after the failed toss" "$calls" <<EOF
file-base program: $root/bbs/max/AREA.DAT Games
EOF
listing "$inbound" > "$scratch/inbound"
expect "the inbound after the failed toss: its .TIC file kept for htick" "$scratch/inbound" <<'EOF'
THREE001.TIC
UNKN0001.acs
three.zip
unknown.zip
EOF
new_messages "the messages of the failed toss" <<'EOF'
veldro-after-session: the toss exited with 78
veldro-after-session: toss flow; .TIC files read: 1; areas updated: Games; paired with no area: none; failed: the toss (exit 78)
EOF
the_script_ran 0 0 78
cp "$scratch/config.good" "$root/etc/fido/config"

# === The spool flow ===
# htick copies each .TIC file it tossed into the spool (SaveTic); the hook's
# one line runs the toss first, then VELDRO reads the spool.
save=$spool
fidoconfig > "$root/etc/fido/config"
veldro_conf "VELDRO_TOSS=\"$htick_bin/htick -c $root/etc/fido/config toss\"" "VELDRO_SPOOL=$spool" > "$conf"
: > "$calls"
tic four.zip UTILS FOUR0001.TIC
tic hold2.zip HOLD HOLD0002.TIC
session four.zip FOUR0001.TIC hold2.zip HOLD0002.TIC
# THREE001.TIC, left by the failed toss, is tossed now too.
expect "the file base after the spool session" "$calls" <<EOF
file-base program: $root/bbs/max/AREA.DAT Games Utilities
EOF
listing "$inbound" > "$scratch/inbound"
expect "the inbound after the spool session" "$scratch/inbound" <<'EOF'
UNKN0001.acs
unknown.zip
EOF
listing "$spool" > "$scratch/spool"
expect "the spool after the spool session: the pass-through echo's copy kept aside" "$scratch/spool" <<'EOF'
unpaired
EOF
listing "$spool/unpaired" > "$scratch/spool"
expect "the copy kept aside" "$scratch/spool" <<'EOF'
HOLD0002.TIC
EOF
new_messages "the messages of the spool session" <<EOF
veldro-after-session: HOLD pairs with no file area: kept as $spool/unpaired/HOLD0002.TIC
veldro-after-session: spool flow; .TIC files read: 3; areas updated: Games, Utilities; paired with no area: HOLD; failed: none
EOF
the_script_ran 0 0 78 0

kill "$b_pid"
wait "$b_pid" || true
b_pid=""
if [ "$sandboxed" = yes ]; then
  echo "binkd and htick: $sessions sessions on 127.0.0.1:$port as expected, node B under a read-only root"
else
  echo "binkd and htick: $sessions sessions on 127.0.0.1:$port as expected; node B not sandboxed (not root, or no unshare)"
fi
