#!/bin/sh
# check-windows-zip.sh BUILD_DIR SOURCE_DIR CASE
# The Windows .zip as cpack makes it, one CASE a run, each with a cpack and
# a scratch folder of its own, so that the cases run in any order and at
# once:
#   files        its one folder and its files, the programs Windows ones;
#   texts        its documents and examples ASCII text with CR LF line
#                ends, each the text the build makes of its source now
#                (packaging/windows-texts.list), and the schema;
#   manuals      the manuals' Windows text free of groff's warnings and
#                without a word broken at a line end;
#   nolinux      no text naming anything of the Linux setup;
#   nonascii, tables, headings, lateheading
#                tools/windows-text.sh on pages of its own: a character
#                outside ASCII, tables, headings, a page without its
#                heading first (no .zip needed);
#   readme       README.TXT, the Windows page without Markdown;
#   veldro       under wine, VELDRO.exe on the example TIC.CFG, with the
#                AREA.DAT of mkareadat.exe;
#   check        under wine, veldro-check.exe's version;
#   kit          under wine, veldro-after-session.exe's version and
#                settings;
#   tools        under wine, mkticcfg.exe and mkareadat.exe making a setup
#                that VELDRO.exe pairs.
# WINEPREFIX comes from the test preset.
set -eu
build=$1
source=$2
case=$3
case $case in
  files | texts | manuals | nolinux | nonascii | tables | headings | lateheading | readme | veldro | check | kit | tools) ;;
  *) echo "no case $case" >&2; exit 2 ;;
esac
version=${VELDRO_VERSION:?the version comes from the build}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
win() { echo "Z:$1" | tr / '\\'; }
# expect NAME FILE: FILE holds exactly what stdin holds.
expect() {
  cat > "$scratch/expected"
  cmp -s "$scratch/expected" "$2" || { diff -u "$scratch/expected" "$2" >&2 || true; fail "$1"; }
}

# make_zip: the .zip ($zip) that cpack makes, unpacked; $kit is its folder.
make_zip() {
  # cpack first builds the target preinstall, which builds the whole tree:
  # the cases that run cpack at once build it one at a time, under a lock
  # on the build folder, and cpack then finds it built.
  flock "$build" cmake --build "$build" --target preinstall > "$scratch/preinstall" 2>&1 ||
    { cat "$scratch/preinstall" >&2; fail "the build before cpack"; }
  cpack -G ZIP -B "$scratch/packages" --config "$build/CPackConfig.cmake" > "$scratch/cpack" 2>&1 ||
    { cat "$scratch/cpack" >&2; fail "cpack"; }
  zip=$scratch/packages/veldro-$version-windows-x86_64.zip
  [ -f "$zip" ] || fail "no $(basename "$zip"): $(ls "$scratch/packages")"
  mkdir "$scratch/unpacked"
  (cd "$scratch/unpacked" && cmake -E tar xf "$zip")
  kit=$scratch/unpacked/VELDRO
}
# read_texts: the texts that packaging/windows-texts.list names, in
# $scratch/texts, one "NAME KIND SOURCE" a line.
read_texts() {
  grep -v '^#' "$source/packaging/windows-texts.list" > "$scratch/texts"
  [ "$(wc -l < "$scratch/texts")" -ge 6 ] || fail "packaging/windows-texts.list names $(wc -l < "$scratch/texts") texts"
}

# --- the files ----------------------------------------------------------------
case_files() {
  make_zip
  # One folder, VELDRO; the programs, the documents, the Windows examples.
  cmake -E tar tf "$zip" | grep -v '/$' | LC_ALL=C sort > "$scratch/zip.list"
  expect "the files of $(basename "$zip")" "$scratch/zip.list" <<'END'
VELDRO/LICENSE.TXT
VELDRO/MKAREADAT.TXT
VELDRO/MKTICCFG.TXT
VELDRO/README.TXT
VELDRO/VELDRO-AFTER-SESSION.TXT
VELDRO/VELDRO-CHECK.TXT
VELDRO/VELDRO.TXT
VELDRO/VELDRO.exe
VELDRO/examples/TIC.CFG
VELDRO/mkareadat.exe
VELDRO/mkticcfg.exe
VELDRO/veldro-after-session.exe
VELDRO/veldro-check.exe
VELDRO/veldro-check.schema.json
END
  for program in VELDRO.exe veldro-check.exe veldro-after-session.exe mkareadat.exe mkticcfg.exe; do
    [ "$(head -c 2 "$kit/$program")" = MZ ] || fail "$program is no Windows program"
  done
}

# --- the texts ----------------------------------------------------------------
# Each is ASCII (tab, CR, LF and the printable characters), ends every line,
# the last too, with CR LF and has no CR elsewhere, and is what the build
# makes of its source as it is now. Every text of the list is checked; the
# files case holds each name too, so none goes missing unnoticed.
case_texts() {
  make_zip
  read_texts
  while read -r name kind from; do
    file=$kit/$name
    [ -s "$file" ] || fail "$name is empty"
    others=$(LC_ALL=C tr -d '\11\12\15\40-\176' < "$file" | wc -c)
    [ "$others" -eq 0 ] || fail "$name holds $others bytes outside ASCII"
    tr -d '\r' < "$file" | sed 's/$/\r/' | cmp -s - "$file" || fail "$name has a line end other than CR LF"
    sh "$source/tools/windows-text.sh" "$kind" "$source/$from" "$scratch/fresh" "VELDRO $version on Windows"
    cmp -s "$scratch/fresh" "$file" || fail "$name is not the text of $from as it is now"
  done < "$scratch/texts"
  cmp -s "$source/docs/veldro-check.schema.json" "$kit/veldro-check.schema.json" ||
    fail "veldro-check.schema.json is not docs/veldro-check.schema.json"
}

# The manuals, the texts of the list made of a man page.
case_manuals() {
  make_zip
  read_texts
  while read -r name kind from; do
    [ "$kind" = manpage ] || continue
    # The Windows text of a man page is as free of groff's warnings as the
    # Linux one that the install test checks.
    warnings=$(groff -man -ww -z -rwindows=1 "$source/$from" 2>&1)
    [ -z "$warnings" ] || fail "groff warns of the Windows text of $from: $warnings"
    # A manual's word broken at a line end, by hyphenation or after a hyphen
    # of its own, could not be searched for.
    if tr -d '\r' < "$kit/$name" | grep -n '[A-Za-z]-$' > "$scratch/broken"; then
      cat "$scratch/broken" >&2
      fail "$name breaks a word at a line end"
    fi
  done < "$scratch/texts"
  grep -q '^NAME' "$kit/VELDRO.TXT" || fail "VELDRO.TXT is no manual page"
}

# No text of the .zip names anything of the Linux setup: not its programs,
# its paths, its scripts, its signals or its manual sections.
case_nolinux() {
  make_zip
  read_texts
  find "$kit" -type f ! -name '*.exe' | LC_ALL=C sort > "$scratch/text-files"
  [ "$(wc -l < "$scratch/text-files")" -eq "$(($(wc -l < "$scratch/texts") + 1))" ] ||
    fail "the texts of the .zip are not those of the list and the schema: $(cat "$scratch/text-files")"
  while read -r file; do
    tr -d '\r' < "$file" > "$scratch/text"
    if grep -n -i -w -E 'linux|unix|posix|systemd|systemctl|journalctl|cron|crontab|logrotate|flock|sudo|runuser|useradd|chown|chmod|umask|inode|apt|apt-get|dpkg|deb|tarball|ftn|sh|bash|jq|binkd-dropin|wine|mingw|groff|cmake|sig(int|term|hup|chld|xfsz|pipe)' \
         "$scratch/text" > "$scratch/linux" ||
       grep -n -E '(^|[^A-Za-z0-9_.])/(usr|etc|var|bbs|tmp|dev|bin|home|proc)\b|\.sh\b|[a-z]\((1|5|8)\)' "$scratch/text" >> "$scratch/linux"; then
      cat "$scratch/linux" >&2
      fail "${file#"$kit"/} speaks of the Linux setup"
    fi
  done < "$scratch/text-files"
  for name in VELDRO.TXT VELDRO-CHECK.TXT VELDRO-AFTER-SESSION.TXT; do
    tr -d '\r' < "$kit/$name" | grep -q -F 'C:\' || fail "$name does not name C:\\"
  done
  for word in 'veldro-after-session.exe' 'Task Scheduler'; do
    tr -d '\r' < "$kit/VELDRO-AFTER-SESSION.TXT" | grep -q -F "$word" ||
      fail "VELDRO-AFTER-SESSION.TXT does not name $word"
  done
}

# A character outside ASCII in a source stops the build, named with its line.
case_nonascii() {
  printf '# VELDRO on Windows\r\nplain\r\nan em dash \342\200\224 here\r\n' > "$scratch/dash.md"
  status=0
  sh "$source/tools/windows-text.sh" readme "$scratch/dash.md" "$scratch/dash.txt" Title 2> "$scratch/dash.err" || status=$?
  [ "$status" -eq 1 ] || fail "a README with an em dash gave exit code $status, not 1"
  [ ! -e "$scratch/dash.txt" ] || fail "a README with an em dash gave a README.TXT"
  expect "the message for an em dash" "$scratch/dash.err" <<END
windows-text.sh: $scratch/dash.md: characters outside ASCII, in the text for dash.txt:
4:an em dash $(printf '\342\200\224') here
END
}

# A table as columns under a line of dashes, or too wide for 78 columns as
# one block a row, its first cell wrapped; the lines marked as the README's
# own left out.
case_tables() {
  long="the work folder: the batch file FBUPDATE.CMD, VELDRO's messages CONSOLE.TXT, the lock LOCK"
  cat > "$scratch/table.md" <<END
# VELDRO on Windows
<!-- not in README.TXT -->
This part of the README is also README.TXT.
<!-- /not in README.TXT -->
| What | \`Where\` |
|---|:-:|
| **x** | C:\\MAX |
| longer | y |

| What | Where | Setting |
|---|---|---|
| $long | \`C:\\VELDRO\\WORK\` | \`VELDRO_WORK\` |
END
  sh "$source/tools/windows-text.sh" readme "$scratch/table.md" "$scratch/table.txt" Title
  tr -d '\r' < "$scratch/table.txt" > "$scratch/tables"
  expect "README.TXT's tables" "$scratch/tables" <<'END'
Title
=====
What    Where
------  ------
x       C:\MAX
longer  y

the work folder: the batch file FBUPDATE.CMD, VELDRO's messages CONSOLE.TXT,
the lock LOCK
    Where:   C:\VELDRO\WORK
    Setting: VELDRO_WORK
END
}

# The page's headings: the first one, without a title given, its own text;
# "#" and "##" underlined, a deeper one plain; a "#" line in code is code.
case_headings() {
  cat > "$scratch/headings.md" <<'END'
# VELDRO `on` Windows
## The [kit](kit.md)
### Its **settings**
```
# not a heading
```
END
  sh "$source/tools/windows-text.sh" readme "$scratch/headings.md" "$scratch/headings.txt"
  tr -d '\r' < "$scratch/headings.txt" > "$scratch/headings"
  expect "README.TXT's headings" "$scratch/headings" <<'END'
VELDRO on Windows
=================
The kit
-------
Its settings
    # not a heading
END
}

# A page that does not begin with its "# " heading gives no text.
case_lateheading() {
  printf 'plain\r\n# VELDRO on Windows\r\n' > "$scratch/late.md"
  status=0
  sh "$source/tools/windows-text.sh" readme "$scratch/late.md" "$scratch/late.txt" Title 2> "$scratch/late.err" || status=$?
  [ "$status" -eq 1 ] || fail "a page without its heading first gave exit code $status, not 1"
  [ ! -e "$scratch/late.txt" ] || fail "a page without its heading first gave a README.TXT"
  expect "the message for a page without its heading first" "$scratch/late.err" <<END
windows-text.sh: $scratch/late.md does not begin with a "# " heading
END
}

# README.TXT: the guide's Windows page, its title with the version, without
# Markdown, with its tables, its list of the folder and its command lines.
case_readme() {
  make_zip
  tr -d '\r' < "$kit/README.TXT" > "$scratch/readme"
  [ "$(head -n 1 "$scratch/readme")" = "VELDRO $version on Windows" ] || fail "README.TXT begins: $(head -n 1 "$scratch/readme")"
  grep -n -e '`' -e '[*][*]' -e '](' -e '^ *|' -e '<!--' "$scratch/readme" >&2 && fail "README.TXT keeps Markdown marks"
  grep -n 'part of the README' "$scratch/readme" >&2 && fail "README.TXT speaks of itself as part of the README"
  grep -q '^    Setting: VELDRO_AREADAT$' "$scratch/readme" || fail "README.TXT has no row of the settings table"
  for name in VELDRO.exe veldro-check.exe mkticcfg.exe mkareadat.exe veldro-check.schema.json; do
    grep -q "^    VELDRO\\\\$name " "$scratch/readme" || fail "README.TXT's list of the folder has no $name"
  done
  grep -q '^ *schtasks /create ' "$scratch/readme" || fail "README.TXT has no schtasks line"
  grep -q 'exec "C:' "$scratch/readme" || fail "README.TXT has no exec line for binkd"
}

# --- the programs under wine -----------------------------------------------------
# mkareadat.exe makes the AREA.DAT, and VELDRO.exe reads the example
# TIC.CFG, every AREA line of it: the echoes
# pair with areas written with C:\ paths in other letter cases and trailing
# backslashes, and the one for HOLD has no area.
case_veldro() {
  make_zip
  grep -q '^AREA C:\\' "$kit/examples/TIC.CFG" || fail "the example TIC.CFG has no AREA line with a C:\\ path"
  d=$scratch/run
  mkdir -p "$d/inbound"
  cat > "$d/areas.txt" <<'END'
Utilities|C:\MAX\FILES\UTIL
Games|c:\max\files\games\
Nodelist|C:\MAX\FILES\NODELIST
Texts|C:\MAX\FILES\TEXT\
END
  (cd "$d" && wine "$kit/mkareadat.exe" areas.txt AREA.DAT) || fail "the .zip's mkareadat.exe"
  for tag in UTILS GAMES NODELIST TEXTS HOLD; do
    printf 'Area %s\r\nFile %s.ZIP\r\n' "$tag" "$tag" > "$d/inbound/$tag.TIC"
  done
  status=0
  (cd "$d" && wine "$kit/VELDRO.exe" "-t$(win "$kit/examples/TIC.CFG")" -iinbound -bUPDATE.CMD -l 2> err) || status=$?
  [ "$status" -eq 0 ] || fail "the .zip's VELDRO.exe on its TIC.CFG exited with $status: $(cat "$d/err")"
  grep -q Error "$d/err" && fail "VELDRO reports an error in the example TIC.CFG: $(cat "$d/err")"
  printf 'FBP AREA.DAT Games Nodelist Texts Utilities \r\n' | expect "the batch file from the example TIC.CFG" "$d/UPDATE.CMD"
  tr -d '\r' < "$d/VELDRO.LOG" | sed -n 's/^# .* VLDR New Files in Area: //p' > "$d/new-files"
  expect "the areas the example TIC.CFG pairs" "$d/new-files" <<'END'
GAMES - Games
NODELIST - Nodelist
TEXTS - Texts
UTILS - Utilities
END
}

# veldro-check.exe gives its version.
case_check() {
  make_zip
  d=$scratch/run
  mkdir -p "$d"
  status=0
  wine "$kit/veldro-check.exe" --version > "$d/version" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "the .zip's veldro-check.exe --version exited with $status"
  tr -d '\r' < "$d/version" | grep -qx "veldro-check $version" || fail "veldro-check.exe --version says: $(cat "$d/version")"
}

# The post-session program: its version, and its settings with no file of
# its own (the default one's path would be the build machine's).
case_kit() {
  make_zip
  d=$scratch/run
  mkdir -p "$d"
  status=0
  wine "$kit/veldro-after-session.exe" --version > "$d/version" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "the .zip's veldro-after-session.exe --version exited with $status"
  tr -d '\r' < "$d/version" | grep -qx "veldro-after-session $version" ||
    fail "veldro-after-session.exe --version says: $(cat "$d/version")"
  status=0
  VELDRO_CONF=$(win "$scratch/none.conf") wine "$kit/veldro-after-session.exe" --settings > "$d/settings" 2>&1 ||
    status=$?
  [ "$status" -eq 0 ] || fail "the .zip's veldro-after-session.exe --settings exited with $status: $(cat "$d/settings")"
  for name in VELDRO_TICCFG VELDRO_AREADAT VELDRO_INBOUND VELDRO_FBP VELDRO_LOG VELDRO_WORK; do
    tr -d '\r' < "$d/settings" | grep -q "^$name=.*  # default\$" ||
      fail "veldro-after-session.exe --settings gives no default of $name: $(cat "$d/settings")"
  done
}

# The .zip's mkticcfg.exe and mkareadat.exe: a fidoconfig with Windows paths
# gives a TIC.CFG that pairs in a VELDRO.exe run.
case_tools() {
  make_zip
  t=$scratch/tools
  mkdir -p "$t"
  printf 'PassFileAreaDir C:\\FIDO\\PASS\r\nFileArea UTILS C:\\MAX\\FILES\\UTIL 2:1/2\r\nFileArea HUB passthrough\r\n' > "$t/config"
  printf 'Utilities|c:\\max\\files\\util\\\r\n' > "$t/areas.txt"
  printf 'Area UTILS\r\n' > "$t/A.TIC"
  (cd "$t" && wine "$kit/mkticcfg.exe" -o TIC.CFG config) || fail "the .zip's mkticcfg.exe"
  tr -d '\r' < "$t/TIC.CFG" | grep '^AREA' > "$t/lines"
  expect "the TIC.CFG of mkticcfg.exe" "$t/lines" <<'END'
AREA C:\MAX\FILES\UTIL UTILS
AREA C:\FIDO\PASS HUB
END
  (cd "$t" && wine "$kit/mkareadat.exe" areas.txt AREA.DAT) || fail "the .zip's mkareadat.exe"
  (cd "$t" && wine "$kit/VELDRO.exe" -bUPDATE.CMD 2> err) || fail "VELDRO.exe on mkticcfg's TIC.CFG: $(cat "$t/err")"
  printf 'FBP AREA.DAT Utilities \r\n' | expect "the batch file from mkticcfg's TIC.CFG" "$t/UPDATE.CMD"
}

"case_$case"
echo "the Windows .zip: $case as expected"
