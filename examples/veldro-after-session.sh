#!/bin/sh
# veldro-after-session: has the BBS file base updated for the file areas that
# received files, once the TIC processor has tossed the inbound.
#
# Install it as /usr/local/bin/veldro-after-session (mode 0755) and run it as
# the FidoNet user that owns its work folder and the inbound (ftn here):
#   - from the mailer's after-session hook, right after the TIC processor
#     (binkd.conf: the exec line for binkd);
#   - from cron (veldro.cron) or from the systemd timer (veldro.timer).
# Any mix of these is safe: a lock lets one run go at a time, and a run that
# finds the lock taken waits for the other to end.
#
# veldro-after-session --check runs veldro-check with the switches a run
# gives VELDRO, -l and -b included, and exits with its code: it shows what
# the next run would do, and changes nothing.
#
# A run:
#   1. checks its settings: the inbound and the work folder are folders it
#      can write, TIC.CFG and AREA.DAT files it can read, and the work folder
#      belongs to the user of the run, so that no file of the run is left
#      to another user; else it names the setting and exits with 1;
#   2. takes the lock $VELDRO_WORK/lock, waiting at most VELDRO_LOCK_WAIT
#      seconds for it;
#   3. notes the .TIC files in the inbound, and ends here when there are none;
#   4. runs VELDRO in batch mode, which writes the file-base command into
#      $VELDRO_WORK/fbupdate.sh: a folder of its own, which only this user can
#      write, so that no one else can put a file of that name in its way;
#   5. runs that command, only when VELDRO exited 0;
#   6. removes the .TIC files noted in step 3, only when the command
#      succeeded too.
#
# What becomes of the .TIC files: VELDRO only reads them. Once the file base
# has been updated they have done their job, and step 6 removes them, so the
# next run does not update the same areas again. A .TIC file that arrives
# during a run was not noted and waits for the next run. After a failed run
# they all stay, and the next run takes them again. To keep them, put a
# move into an archive folder of your own in place of the rm in step 6.
#
# The settings below may also come from the environment. A path may hold
# blanks, and so may the names of the file areas: VELDRO quotes each word of
# the batch file's command for sh. Output: VELDRO's console messages (its
# banner, progress and errors) are shown only when it fails; the file-base
# program's own output passes through.
set -eu

PATH=/usr/local/bin:/usr/bin:/bin
export PATH

VELDRO=${VELDRO:-VELDRO}
VELDRO_CHECK=${VELDRO_CHECK:-veldro-check}
VELDRO_TICCFG=${VELDRO_TICCFG:-/etc/tick/TIC.CFG}
VELDRO_AREADAT=${VELDRO_AREADAT:-/bbs/max/AREA.DAT}
VELDRO_INBOUND=${VELDRO_INBOUND:-/bbs/inbound}
VELDRO_FBP=${VELDRO_FBP:-/bbs/max/fbp}
VELDRO_LOG=${VELDRO_LOG:-/var/log/veldro/veldro.log}
VELDRO_WORK=${VELDRO_WORK:-/var/lib/veldro}
VELDRO_LOCK_WAIT=${VELDRO_LOCK_WAIT:-600}

me=veldro-after-session
batch=$VELDRO_WORK/fbupdate.sh
console=$VELDRO_WORK/console.txt
lock=$VELDRO_WORK/lock
fail() {
  echo "$me: $*" >&2
  exit 1
}
searchable() { [ -r "$1" ] && [ -x "$1" ]; }
readable_file() { [ -f "$1" ] && [ -r "$1" ]; }
# with_switches PROGRAM: PROGRAM given the switches of a run; VELDRO and
# veldro-check get the same.
with_switches() {
  "$1" "-t$VELDRO_TICCFG" "-a$VELDRO_AREADAT" "-i$VELDRO_INBOUND" \
    "-f$VELDRO_FBP" "-l$VELDRO_LOG" "-b$batch"
}

case $#:${1-} in
  0:) ;;
  1:--check)
    status=0
    with_switches "$VELDRO_CHECK" || status=$?
    exit "$status"
    ;;
  *)
    echo "usage: $me [--check]" >&2
    exit 2
    ;;
esac

# 1. A mistyped setting fails every run, also one that finds nothing to do.
[ -d "$VELDRO_INBOUND" ] || fail "the inbound is not a folder: VELDRO_INBOUND=$VELDRO_INBOUND"
searchable "$VELDRO_INBOUND" ||
  fail "the inbound cannot be searched: VELDRO_INBOUND=$VELDRO_INBOUND"
[ -w "$VELDRO_INBOUND" ] ||
  fail "the inbound cannot be written, so no .TIC file could be removed: VELDRO_INBOUND=$VELDRO_INBOUND"
[ -d "$VELDRO_WORK" ] || fail "the work folder is not a folder: VELDRO_WORK=$VELDRO_WORK"
if [ "$(stat -c %u "$VELDRO_WORK")" != "$(id -u)" ]; then
  fail "run it as $(stat -c %U "$VELDRO_WORK"), the owner of the work folder VELDRO_WORK=$VELDRO_WORK, not as $(id -un)"
fi
[ -w "$VELDRO_WORK" ] || fail "the work folder cannot be written: VELDRO_WORK=$VELDRO_WORK"
readable_file "$VELDRO_TICCFG" ||
  fail "TIC.CFG is not a file that can be read: VELDRO_TICCFG=$VELDRO_TICCFG"
readable_file "$VELDRO_AREADAT" ||
  fail "AREA.DAT is not a file that can be read: VELDRO_AREADAT=$VELDRO_AREADAT"
(: >> "$lock") 2>/dev/null || fail "the lock $lock cannot be written: VELDRO_WORK=$VELDRO_WORK"

# 2. The lock is held on descriptor 9 until the script ends, also by the
# programs it starts.
exec 9>>"$lock"
if ! flock -w "$VELDRO_LOCK_WAIT" 9; then
  unit=seconds
  [ "$VELDRO_LOCK_WAIT" = 1 ] && unit=second
  fail "another run still holds $lock after $VELDRO_LOCK_WAIT $unit"
fi

# 3. The .TIC files of this run, in any letter case, as VELDRO reads them.
set -- "$VELDRO_INBOUND"/*.[Tt][Ii][Cc]
[ -e "$1" ] || exit 0

# 4. The batch file is written anew by every run, empty when no area got files.
status=0
with_switches "$VELDRO" 2>"$console" || status=$?
if [ "$status" -ne 0 ]; then
  cat "$console" >&2
  echo "$me: VELDRO exited with $status; the .TIC files stay for the next run" >&2
  exit "$status"
fi

# 5. The one command for every area that received files.
if [ -s "$batch" ]; then
  status=0
  sh "$batch" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$me: the file-base program exited with $status; the .TIC files stay for the next run" >&2
    exit "$status"
  fi
fi

# 6. Done with: the .TIC files noted in step 3.
for tic in "$@"; do
  if [ -f "$tic" ]; then
    rm -f -- "$tic"
  fi
done
