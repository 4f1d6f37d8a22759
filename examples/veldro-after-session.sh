#!/bin/sh
# veldro-after-session: has the BBS file base updated for the file areas that
# received files through the TIC processor.
#
# The TIC processor owns the .TIC files of its inbound: it deletes those it
# has tossed, keeps one whose file is still on its way, and renames a bad
# one. This script reads them and never removes, renames or moves a file
# there. It removes only copies in a folder of its own (the spool), and only
# once the file base was updated for them.
#
# The .deb installs it as /usr/bin/veldro-after-session and its settings as
# /etc/veldro/veldro.conf (make install and the tarball put it in bin/ below
# their prefix). Set one of the two flows there, and run it as the FidoNet
# user that owns its work folder (ftn here):
#   - from the mailer's after-session hook (binkd.conf: one exec line for
#     binkd), in place of the TIC processor's own line;
#   - from cron (veldro.cron) or from the systemd timer (veldro.timer).
# Any mix of these is safe: a lock lets one run go at a time, and a run that
# finds the lock taken waits for the other to end.
#
# The two flows:
#   - the toss flow, VELDRO_TOSS set to the processor's toss command line
#     (htick toss): VELDRO reads the inbound in batch mode before the toss,
#     then the toss runs, then the file-base command. The processor deletes
#     what it tossed; a .TIC file still waiting for its file is read again by
#     the next run, whose update of its area costs a listing and loses
#     nothing. A toss that fails is reported, and the file-base command still
#     runs: the processor may have tossed some files, whose .TIC files are
#     gone, before it failed.
#   - the spool flow, VELDRO_SPOOL set to a folder of VELDRO's own into which
#     the processor copies each .TIC file it tossed (htick's SaveTic, an
#     ftntick -x hook): VELDRO reads the spool, and after a good run the
#     copies it read are removed. A copy whose echo pairs with no file area
#     is moved to the spool's unpaired/ folder and named. When VELDRO_TOSS is
#     set too, the toss runs first.
#
# veldro-after-session --check runs veldro-check with the switches a run of
# the chosen flow gives VELDRO, -l and -b included, and exits with its code:
# it shows what the next run would do, runs no toss, and changes nothing.
#
# A run:
#   1. checks its settings (a flow, the folders, TIC.CFG, AREA.DAT, the
#      owner of the work folder), else names the setting and exits with 1;
#   2. takes the lock $VELDRO_WORK/lock, waiting at most VELDRO_LOCK_WAIT
#      seconds for it; no program the run starts holds it;
#   3. goes through its flow, each step run only when the one before allows;
#   4. says in one line on stderr what it read, which areas were updated,
#      which echoes paired with no area, and which step failed, if one did.
#      A run that found nothing and in which nothing failed says nothing.
# Its exit code is that of the first step that failed (VELDRO, the toss, the
# file-base program), 0 when none did.
#
# The settings below may also come from the environment. A path may hold
# blanks, and so may the names of the file areas: VELDRO quotes each word of
# the batch file's command for sh. VELDRO's console messages (its banner,
# progress and errors) are shown only when it fails; the output of the toss
# and of the file-base program passes through.
set -eu

me=veldro-after-session
fail() {
  echo "$me: $*" >&2
  exit 1
}

# The settings: each one from the environment when it is set there, else
# from the configuration file, else the default below. The file holds
# NAME=value lines (the value may stand in double or single quotes, and
# nothing in it is expanded), comments and blank lines, the same lines that
# veldro.service reads as its EnvironmentFile=.
settings=" VELDRO VELDRO_CHECK VELDRO_TICCFG VELDRO_AREADAT VELDRO_INBOUND VELDRO_FBP VELDRO_LOG "
settings="$settings VELDRO_WORK VELDRO_LOCK_WAIT VELDRO_TOSS VELDRO_SPOOL VELDRO_PATH "
VELDRO_CONF=${VELDRO_CONF:-/etc/veldro/veldro.conf}
if [ -e "$VELDRO_CONF" ]; then
  if [ ! -f "$VELDRO_CONF" ] || [ ! -r "$VELDRO_CONF" ]; then
    fail "the configuration file cannot be read: VELDRO_CONF=$VELDRO_CONF"
  fi
  number=0
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    case $line in
      '#'* | *[!\ \	]*) ;;
      *) continue ;; # blanks alone
    esac
    case $line in
      '#'*) continue ;;
      *=*) ;;
      *) fail "$VELDRO_CONF line $number is not NAME=value: $line" ;;
    esac
    name=${line%%=*}
    value=${line#*=}
    case $settings in
      *" $name "*) ;;
      *) fail "$VELDRO_CONF line $number sets $name, which is not a setting of $me" ;;
    esac
    case $value in
      \"*\") value=${value#\"} value=${value%\"} ;;
      \'*\') value=${value#\'} value=${value%\'} ;;
    esac
    # The name is one of the list above; the value is assigned, not run.
    given=""
    eval "given=\${$name+yes}"
    [ "$given" = yes ] || eval "$name=\$value"
  done < "$VELDRO_CONF"
fi

# The PATH of every program the run starts, VELDRO's file-base program's
# search included; veldro-check gets the same.
VELDRO_PATH=${VELDRO_PATH:-/usr/local/bin:/usr/bin:/bin}
PATH=$VELDRO_PATH
export PATH
# Tags are compared with ASCII case folding, as VELDRO compares them.
LC_ALL=C
export LC_ALL

VELDRO=${VELDRO:-VELDRO}
VELDRO_CHECK=${VELDRO_CHECK:-veldro-check}
VELDRO_TICCFG=${VELDRO_TICCFG:-/etc/veldro/TIC.CFG}
VELDRO_AREADAT=${VELDRO_AREADAT:-/bbs/max/AREA.DAT}
VELDRO_INBOUND=${VELDRO_INBOUND:-/var/spool/ftn/inb}
VELDRO_FBP=${VELDRO_FBP:-/bbs/max/fbp}
VELDRO_LOG=${VELDRO_LOG:-/var/log/veldro/veldro.log}
VELDRO_WORK=${VELDRO_WORK:-/var/lib/veldro}
VELDRO_LOCK_WAIT=${VELDRO_LOCK_WAIT:-600}
# The flow: the processor's toss command line, and/or the spool folder.
VELDRO_TOSS=${VELDRO_TOSS-}
VELDRO_SPOOL=${VELDRO_SPOOL-}

batch=$VELDRO_WORK/fbupdate.sh
console=$VELDRO_WORK/console.txt
lock=$VELDRO_WORK/lock
say() { echo "$me: $*" >&2; }
searchable() { [ -r "$1" ] && [ -x "$1" ]; }
readable_file() { [ -f "$1" ] && [ -r "$1" ]; }

if [ -n "$VELDRO_SPOOL" ]; then
  flow=spool
  scanned=$VELDRO_SPOOL
elif [ -n "$VELDRO_TOSS" ]; then
  flow=toss
  scanned=$VELDRO_INBOUND
else
  flow=""
  scanned=""
fi
# with_switches PROGRAM: PROGRAM given the switches of a run of the flow;
# VELDRO and veldro-check get the same.
with_switches() {
  "$1" "-t$VELDRO_TICCFG" "-a$VELDRO_AREADAT" "-i$scanned" \
    "-f$VELDRO_FBP" "-l$VELDRO_LOG" "-b$batch"
}
need_flow() {
  [ -n "$flow" ] || fail "no flow is set: set VELDRO_TOSS to the TIC processor's toss command, or VELDRO_SPOOL to a folder of VELDRO's own into which the processor copies each .TIC file it tossed; see \"Setting it up\" in the README"
  if [ "$flow" = spool ] && [ -d "$VELDRO_INBOUND" ] && [ -d "$VELDRO_SPOOL" ] &&
    [ "$(stat -L -c %d:%i "$VELDRO_SPOOL")" = "$(stat -L -c %d:%i "$VELDRO_INBOUND")" ]; then
    fail "the spool must be a folder of VELDRO's own, not the inbound: VELDRO_SPOOL=$VELDRO_SPOOL"
  fi
}

case $#:${1-} in
  0:) ;;
  1:--check)
    need_flow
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
need_flow
if [ "$flow" = toss ]; then
  [ -d "$VELDRO_INBOUND" ] || fail "the inbound is not a folder: VELDRO_INBOUND=$VELDRO_INBOUND"
  searchable "$VELDRO_INBOUND" ||
    fail "the inbound cannot be searched: VELDRO_INBOUND=$VELDRO_INBOUND"
else
  [ -d "$VELDRO_SPOOL" ] || fail "the spool is not a folder: VELDRO_SPOOL=$VELDRO_SPOOL"
  if ! searchable "$VELDRO_SPOOL" || [ ! -w "$VELDRO_SPOOL" ]; then
    fail "the spool cannot be searched and written: VELDRO_SPOOL=$VELDRO_SPOOL"
  fi
fi
[ -d "$VELDRO_WORK" ] || fail "the work folder is not a folder: VELDRO_WORK=$VELDRO_WORK"
# The work folder belongs to the user of every run, so that no file of a run
# is left to another user; the advice never makes root that user.
owner=$(stat -c %u "$VELDRO_WORK")
if [ "$owner" != "$(id -u)" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    fail "run it as $(stat -c %U "$VELDRO_WORK"), the owner of the work folder VELDRO_WORK=$VELDRO_WORK: runuser -u $(stat -c %U "$VELDRO_WORK") -- $0"
  fi
  fail "the work folder VELDRO_WORK=$VELDRO_WORK belongs to $(stat -c %U "$VELDRO_WORK"), not to $(id -un), the user of this run; as root: chown $(id -un):$(id -gn) $VELDRO_WORK"
fi
[ -w "$VELDRO_WORK" ] || fail "the work folder cannot be written: VELDRO_WORK=$VELDRO_WORK"
readable_file "$VELDRO_TICCFG" ||
  fail "TIC.CFG is not a file that can be read: VELDRO_TICCFG=$VELDRO_TICCFG"
readable_file "$VELDRO_AREADAT" ||
  fail "AREA.DAT is not a file that can be read: VELDRO_AREADAT=$VELDRO_AREADAT"
(: >> "$lock") 2>/dev/null || fail "the lock $lock cannot be written: VELDRO_WORK=$VELDRO_WORK"

# 2. The lock is held on descriptor 9 until the script ends. Every program
# the run starts gets 9>&-, so that none of them, nor a child one leaves
# behind, holds it past the run.
exec 9>>"$lock"
if ! flock -w "$VELDRO_LOCK_WAIT" 9; then
  unit=seconds
  [ "$VELDRO_LOCK_WAIT" = 1 ] && unit=second
  fail "another run still holds $lock after $VELDRO_LOCK_WAIT $unit"
fi

# What the run did, for the summary line and the exit code.
status=0
failed=""
read_count=0
updated=""
unpaired=""
# failed_step STEP CODE: a step that failed; the first one's code is the run's.
failed_step() {
  [ "$status" -ne 0 ] || status=$2
  failed="${failed:+$failed, }$1 (exit $2)"
}
summary() {
  if [ "$read_count" -gt 0 ] || [ -n "$failed" ]; then
    say "$flow flow; .TIC files read: $read_count; areas updated: ${updated:-none}; paired with no area: ${unpaired:-none}; failed: ${failed:-none}"
  fi
  exit "$status"
}
# A stop (veldro.service's time limit, Ctrl-C) names the step it ended.
running=""
# shellcheck disable=SC2317
stopped() {
  say "stopped by SIG$1${running:+ while $running ran}"
  trap - "$1"
  kill -s "$1" $$
}
trap 'stopped TERM' TERM
trap 'stopped INT' INT
trap 'stopped HUP' HUP
toss() {
  code=0
  running="the toss ($VELDRO_TOSS)"
  sh -c "$VELDRO_TOSS" 9>&- || code=$?
  running=""
  if [ "$code" -ne 0 ]; then
    say "the toss exited with $code"
    failed_step "the toss" "$code"
  fi
}

# 3. The .TIC files VELDRO will read, in any letter case and as it reads
# them: plain files and links to them, so that a dangling link or a folder
# of that name, wherever it sorts, is passed over. Their names go one a line
# into $noted; a name with a line end or a tab in it is kept in the
# arguments instead, and is never removed.
[ "$flow" = spool ] && [ -n "$VELDRO_TOSS" ] && toss
noted=$VELDRO_WORK/noted
: > "$noted"
tab=$(printf '\t')
newline='
'
set --
for tic in "$scanned"/*.[Tt][Ii][Cc]; do
  [ -f "$tic" ] || continue
  read_count=$((read_count + 1))
  case $tic in
    *"$newline"* | *"$tab"*) set -- "$@" "$tic" ;;
    *) printf '%s\n' "$tic" >> "$noted" ;;
  esac
done

# 4. VELDRO writes the batch file anew, empty when no area got files. Its
# log block of this run says which echoes paired, as "New Files in Area:
# TAG - Name" lines; the log's length beforehand marks where it begins.
ran_veldro=no
if [ "$read_count" -gt 0 ]; then
  before=0
  [ -f "$VELDRO_LOG" ] && before=$(wc -c < "$VELDRO_LOG")
  code=0
  running="VELDRO ($VELDRO)"
  with_switches "$VELDRO" 2>"$console" 9>&- || code=$?
  running=""
  if [ "$code" -ne 0 ]; then
    cat "$console" >&2
    if [ "$flow" = toss ]; then
      say "VELDRO exited with $code; the toss did not run, the inbound waits for the next run"
    else
      say "VELDRO exited with $code; the spool's .TIC files stay for the next run"
    fi
    failed_step VELDRO "$code"
    summary
  fi
  ran_veldro=yes
  block=$VELDRO_WORK/run.log
  tail -c "+$((before + 1))" "$VELDRO_LOG" > "$block"
  # The tags that paired, one a line, upper-cased, and the names of their areas.
  paired=$VELDRO_WORK/paired
  sed -n 's/^# .* VLDR New Files in Area: \([^ ]*\) - .*$/\1/p' "$block" | tr '[:lower:]' '[:upper:]' > "$paired"
  names=$(sed -n 's/^# .* VLDR New Files in Area: [^ ]* - //p' "$block" |
    awk '{ printf "%s%s", (NR > 1 ? ", " : ""), $0 }')
  # The tags of the files read, a name and a tag a line, as VELDRO finds
  # them: a first word Area in any letter case, then a word ended by a
  # blank, a tab or the line end.
  tags=$VELDRO_WORK/tags
  # shellcheck disable=SC2016
  xargs -d '\n' -r awk '
    { sub(/\r$/, "") }
    toupper($1) == "AREA" && NF >= 2 { split($2, word, "\t"); print FILENAME "\t" toupper(word[1]) }
  ' < "$noted" > "$tags"
  unpaired=$(cut -f2 "$tags" | awk 'NR == FNR { paired[$0] = 1; next }
    !($0 in paired) && !($0 in seen) { seen[$0] = 1; printf "%s%s", (n++ ? ", " : ""), $0 }' "$paired" -)
fi

# 5. The processor's toss, after VELDRO has read its .TIC files.
[ "$flow" = toss ] && toss

# 6. The one command for every area that received files.
if [ "$ran_veldro" = yes ] && [ -s "$batch" ]; then
  code=0
  running="the file-base program ($VELDRO_FBP)"
  sh "$batch" 9>&- || code=$?
  running=""
  if [ "$code" -ne 0 ]; then
    case $code in
      126 | 127) why=", which sh gives for a program it cannot find or start along VELDRO_PATH=$PATH: VELDRO_FBP=$VELDRO_FBP" ;;
      *) why="" ;;
    esac
    if [ "$flow" = spool ]; then
      say "the file-base program exited with $code$why; the spool's .TIC files stay for the next run"
    else
      say "the file-base program exited with $code$why"
    fi
    failed_step "the file-base program" "$code"
    summary
  fi
  updated=$names
fi

# 7. The spool's copies that were read are done with. One whose echo paired
# with no file area, or that names none, is kept aside in unpaired/, where
# no run reads it again; the rest go in a few rm calls.
if [ "$flow" = spool ] && [ "$ran_veldro" = yes ]; then
  aside=$VELDRO_SPOOL/unpaired
  done_with=$VELDRO_WORK/done
  kept=$VELDRO_WORK/kept
  # Each copy is kept with its first tag that did not pair, or with none.
  awk -F '\t' -v done_with="$done_with" '
    FILENAME == ARGV[1] { paired[$0] = 1; next }
    FILENAME == ARGV[2] { if (!($2 in paired) && !($1 in kept)) kept[$1] = $2; named[$1] = 1; next }
    ($0 in kept) { print $0 "\t" kept[$0]; next }
    ($0 in named) { print $0 > done_with; next }
    { print $0 "\t" }
  ' "$paired" "$tags" "$noted" > "$kept"
  [ -f "$done_with" ] || : > "$done_with"
  if [ -s "$kept" ] || [ $# -gt 0 ]; then
    mkdir -p "$aside"
    while IFS="$tab" read -r copy tag; do
      [ -f "$copy" ] || continue
      mv -f -- "$copy" "$aside/"
      if [ -n "$tag" ]; then
        say "$tag pairs with no file area: kept as $aside/${copy##*/}"
      else
        say "a copy names no echo: kept as $aside/${copy##*/}"
      fi
    done < "$kept"
    for copy in "$@"; do
      mv -f -- "$copy" "$aside/"
      say "a copy has a line end or a tab in its name: kept in $aside"
    done
  fi
  xargs -d '\n' -r rm -f -- < "$done_with"
  rm -f -- "$done_with"
fi
summary
