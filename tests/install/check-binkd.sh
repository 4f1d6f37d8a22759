#!/bin/sh
# check-binkd.sh VELDRO MKAREADAT SOURCE_DIR
# The post-session script started by binkd, as examples/binkd.conf has it:
# two real binkd nodes on the loopback. Node A (binkd -p -P) sends files and
# their .TIC files to node B (binkd -s), whose binkd.cfg ends with the
# example's two exec lines: the script's, which runs VELDRO and a stand-in
# file-base program, and a stand-in TIC processor's. The processor must run
# first, and each of the two once. Two sessions: a good one, whose .TIC
# files are gone after it, and one whose file-base program exits with 3,
# whose .TIC files stay and whose failure binkd logs.
#
# Node B's side keeps the examples' layout below a folder of its own, $root:
# $root/bbs/inbound, $root/var/lib/veldro and so on. As root, where unshare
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
  while read -r folder; do mount --bind "$folder" "$folder"; done < "$writable"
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
installed_script=/usr/local/bin/veldro-after-session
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
mkdir -p "$root/etc/tick" "$root/bbs/inbound" "$root/bbs/max" "$root/var/lib/veldro" \
  "$root/var/log/veldro" "$root/var/log/binkd" "$root/var/spool/ftn/outb" "$root/usr/local/bin"
cat > "$root/etc/tick/TIC.CFG" <<'EOF'
AREA /bbs/files/games GAMES Games
AREA /bbs/files/util UTILS Utilities
AREA /bbs/files/text TEXTS Texts
EOF
printf 'Games|/bbs/files/games\nUtilities|/bbs/files/util\nTexts|/bbs/files/text\n' > "$scratch/areas.txt"
"$mkareadat" "$scratch/areas.txt" "$root/bbs/max/AREA.DAT" > /dev/null || fail "mkareadat"
# The stand-ins write into binkd's own spool, which it may write as a service.
calls=$root/var/spool/ftn/calls
cat > "$root/usr/local/bin/your-tic-processor" <<EOF
#!/bin/sh
echo "tic processor begins: \$*" >> "$calls"
sleep 1
echo "tic processor ends" >> "$calls"
EOF
cat > "$root/bbs/max/fbp" <<EOF
#!/bin/sh
echo "file-base program: \$*" >> "$calls"
echo "fbp: \$# arguments"
exit \$(cat "$root/bbs/max/EXIT")
EOF
echo 0 > "$root/bbs/max/EXIT"
cp "$examples/veldro-after-session.sh" "$root$installed_script"
chmod 755 "$root/usr/local/bin/your-tic-processor" "$root/bbs/max/fbp" "$root$installed_script"

# The example's exec lines, their commands below $root.
grep '^exec ' "$examples/binkd.conf" | sed "s|\"/usr/local/bin/|\"$root/usr/local/bin/|" > "$scratch/exec-lines"
[ "$(wc -l < "$scratch/exec-lines")" -eq 2 ] || fail "binkd.conf has not two exec lines: $(cat "$scratch/exec-lines")"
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
inbound $root/bbs/inbound
inbound-nonsecure $root/bbs/inbound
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
{ writable_paths "$unit"; writable_paths "$examples/binkd-dropin.conf"; } | sed "s|^|$root|" > "$scratch/writable"
[ "$(wc -l < "$scratch/writable")" -ge 4 ] || fail "too few writable folders: $(cat "$scratch/writable")"
sandboxed=no
if [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null; then
  sandboxed=yes
fi

# B's environment gives the script its settings, the layout below $root.
start_b() {
  env VELDRO="$veldro" VELDRO_TICCFG="$root/etc/tick/TIC.CFG" VELDRO_AREADAT="$root/bbs/max/AREA.DAT" \
    VELDRO_INBOUND="$root/bbs/inbound" VELDRO_FBP="$root/bbs/max/fbp" \
    VELDRO_LOG="$root/var/log/veldro/veldro.log" VELDRO_WORK="$root/var/lib/veldro" VELDRO_LOCK_WAIT=10 \
    timeout 300 "$@" > "$scratch/b.out" 2> "$scratch/b.err" &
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

# The good session: one file with a CR LF .TIC file, one with an LF-only
# .tic file of a lower-case name.
echo "one" > "$a/files/ONE.ZIP"
printf 'Area GAMES\r\nFile ONE.ZIP\r\nDesc One\r\n' > "$a/files/ONE00001.TIC"
echo "two" > "$a/files/two.zip"
printf 'Area UTILS\nFile two.zip\nDesc Two\n' > "$a/files/two00001.tic"
session ONE.ZIP ONE00001.TIC two.zip two00001.tic
expect "the runs of the good session, in order" "$calls" <<EOF
tic processor begins: toss
tic processor ends
file-base program: $root/bbs/max/AREA.DAT Games Utilities
EOF
(cd "$root/bbs/inbound" && ls) > "$scratch/inbound"
expect "the inbound after the good session: the .TIC files gone" "$scratch/inbound" <<'EOF'
ONE.ZIP
two.zip
EOF
runs_of "$root$installed_script" > "$scratch/runs"
expect "binkd's log of the script's good run" "$scratch/runs" <<EOF
Running $root$installed_script
executing \`$root$installed_script'
rc=0
EOF

# The failing session: the file-base program exits with 3.
echo 3 > "$root/bbs/max/EXIT"
: > "$calls"
echo "three" > "$a/files/THREE.ZIP"
printf 'Area TEXTS\r\nFile THREE.ZIP\r\n' > "$a/files/THREE001.TIC"
session THREE.ZIP THREE001.TIC
expect "the runs of the failing session, in order" "$calls" <<EOF
tic processor begins: toss
tic processor ends
file-base program: $root/bbs/max/AREA.DAT Texts
EOF
(cd "$root/bbs/inbound" && ls) > "$scratch/inbound"
expect "the inbound after the failing session: its .TIC file kept" "$scratch/inbound" <<'EOF'
ONE.ZIP
THREE.ZIP
THREE001.TIC
two.zip
EOF
runs_of "$root$installed_script" > "$scratch/runs"
expect "binkd's log of the script's two runs" "$scratch/runs" <<EOF
Running $root$installed_script
executing \`$root$installed_script'
rc=0
Running $root$installed_script
executing \`$root$installed_script'
rc=768
EOF

# What B printed, before binkd says that it was stopped.
cp "$scratch/b.out" "$scratch/b.out.sessions"
cp "$scratch/b.err" "$scratch/b.err.sessions"
kill "$b_pid"
wait "$b_pid" || true
b_pid=""
expect "what B's exec lines printed" "$scratch/b.out.sessions" <<'EOF'
fbp: 3 arguments
fbp: 2 arguments
EOF
expect "what B's exec lines printed on stderr" "$scratch/b.err.sessions" <<'EOF'
veldro-after-session: the file-base program exited with 3; the .TIC files stay for the next run
EOF
if [ "$sandboxed" = yes ]; then
  echo "binkd: two sessions on 127.0.0.1:$port as expected, node B under a read-only root"
else
  echo "binkd: two sessions on 127.0.0.1:$port as expected; node B not sandboxed (not root, or no unshare)"
fi
