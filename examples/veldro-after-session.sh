#!/bin/sh
# veldro-after-session: has the BBS file base updated for the file areas that
# received files, once the TIC processor has tossed the inbound.
#
# Install it as /usr/local/bin/veldro-after-session (mode 0755) and run it as
# the FidoNet user that owns the inbound (ftn here):
#   - from the mailer's after-session hook, right after the TIC processor;
#   - from cron (veldro.cron) or from the systemd timer (veldro.timer).
# Any mix of these is safe: a lock lets one run go at a time, and a run that
# finds the lock taken waits for the other to end.
#
# A run:
#   1. takes the lock $VELDRO_WORK/lock, waiting at most VELDRO_LOCK_WAIT
#      seconds for it;
#   2. notes the .TIC files in the inbound, and ends here when there are none;
#   3. runs VELDRO in batch mode, which writes the file-base command into
#      $VELDRO_WORK/fbupdate.sh: a folder of its own, which only this user can
#      write, so that no one else can put a file of that name in its way;
#   4. runs that command, only when VELDRO exited 0;
#   5. removes the .TIC files noted in step 2, only when the command
#      succeeded too.
#
# What becomes of the .TIC files: VELDRO only reads them. Once the file base
# has been updated they have done their job, and step 5 removes them, so the
# next run does not update the same areas again. A .TIC file that arrives
# during a run was not noted and waits for the next run. After a failed run
# they all stay, and the next run takes them again. To keep them, put a
# move into an archive folder of your own in place of the rm in step 5.
#
# The settings below may also come from the environment. None of them may
# hold a blank, nor may the names of the file areas: the command in the batch
# file is split into words at blanks. Output: VELDRO's
# console messages (its banner, progress and errors) are shown only when it
# fails; the file-base program's own output passes through.
set -eu

PATH=/usr/local/bin:/usr/bin:/bin
export PATH

VELDRO=${VELDRO:-VELDRO}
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

# 1. The lock is held on descriptor 9 until the script ends, also by the
# programs it starts.
exec 9>>"$VELDRO_WORK/lock"
if ! flock -w "$VELDRO_LOCK_WAIT" 9; then
  echo "$me: another run still holds $VELDRO_WORK/lock after $VELDRO_LOCK_WAIT seconds" >&2
  exit 1
fi

# 2. The .TIC files of this run, in any letter case, as VELDRO reads them.
set -- "$VELDRO_INBOUND"/*.[Tt][Ii][Cc]
[ -e "$1" ] || exit 0

# 3. The batch file is written anew by every run, empty when no area got files.
status=0
"$VELDRO" "-t$VELDRO_TICCFG" "-a$VELDRO_AREADAT" "-i$VELDRO_INBOUND" \
  "-f$VELDRO_FBP" "-l$VELDRO_LOG" "-b$batch" 2>"$console" || status=$?
if [ "$status" -ne 0 ]; then
  cat "$console" >&2
  echo "$me: VELDRO exited with $status; the .TIC files stay for the next run" >&2
  exit "$status"
fi

# 4. The one command for every area that received files.
if [ -s "$batch" ]; then
  status=0
  sh "$batch" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$me: the file-base program exited with $status; the .TIC files stay for the next run" >&2
    exit "$status"
  fi
fi

# 5. Done with: the .TIC files noted in step 2.
for tic in "$@"; do
  if [ -f "$tic" ]; then
    rm -f -- "$tic"
  fi
done
