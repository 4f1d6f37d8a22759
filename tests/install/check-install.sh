#!/bin/sh
# check-install.sh BUILD_DIR SOURCE_DIR PROGRAMS CASE
# The install and the packages, one CASE a run, each in a scratch folder of
# its own with its own install or cpack, so that the cases run in any order
# and at once:
#   install    make install into a scratch DESTDIR: its files, CMake's
#              manifest, the links, static programs, the examples naming
#              its bin folder, and what it says at its end;
#   programs   make install's programs run;
#   cron       the commented cron line of veldro.cron for mkticcfg, run as
#              cron runs it with make install's mkticcfg;
#   manpages   the man pages render without warnings;
#   tarball    the .tar.gz holds what make install gives, its examples
#              naming /usr/local/bin;
#   deb        the .deb's files, conffiles and control fields;
#   lintian    lintian on the .deb (skipped, exit 77, where it is missing);
#   debrun     the .deb unpacked into a scratch root: its examples, its
#              settings file, dynamically linked programs that run.
# PROGRAMS is the ;-separated list of programs the build has (VELDRO,
# veldro-check and veldro-after-session once they are built, mkareadat,
# mkticcfg and veldro-fb-maximus). Exit 77 for the .deb's cases: no dpkg
# here, so no .deb.
set -eu
# The usual umask, whatever ctest got: veldro-check reports files others may write.
umask 022
build=$1
source=$2
programs=$(echo "$3" | tr ';' ' ')
case=$4
case $case in install | programs | cron | manpages | tarball) ;;
  deb | lintian | debrun)
    [ -n "$(command -v dpkg-deb)" ] || { echo "SKIP: dpkg-deb is not installed: no .deb to check"; exit 77; } ;;
  *) echo "no case $case" >&2; exit 2 ;;
esac
version=${VELDRO_VERSION:?the version comes from the build}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { printf 'FAIL: %s\n' "$*" >&2; exit 1; }
# same NAME EXPECTED ACTUAL: the two sorted lists are the same.
same() {
  sort "$2" > "$2.sorted"
  sort "$3" > "$3.sorted"
  cmp -s "$2.sorted" "$3.sorted" || { diff -u "$2.sorted" "$3.sorted" >&2 || true; fail "$1"; }
}
dynamic() { readelf -l "$1" | grep -q 'Requesting program interpreter'; }

# The files below the prefix that every install holds.
{
  for p in $programs; do
    [ "$p" = veldro-fb-maximus ] || { echo "bin/$p"; echo "share/man/man1/$p.1.gz"; }
  done
  # Every Linux build has it, whatever PROGRAMS says.
  echo bin/veldro-fb-maximus
  echo share/man/man1/veldro-fb-maximus.1.gz
  echo bin/veldro
  echo share/man/man1/veldro.1.gz
  echo share/doc/veldro/README.md
  echo share/doc/veldro/veldro-check.schema.json
  for e in TIC.CFG veldro.conf veldro.service veldro.timer veldro.logrotate veldro.cron binkd.conf \
           binkd-dropin.conf; do
    echo "share/doc/veldro/examples/$e"
  done
  # The guide's pages, in docs/ beside the README as in the tree.
  for page in "$source"/docs/guide/*.md "$source"/docs/maximus.md; do
    [ ! -f "$page" ] || echo "share/doc/veldro/${page#"$source"/}"
  done
} > "$scratch/common.list"

# examples_name DOC_DIR BIN_DIR INSTALL: the installed examples are the
# tree's, with BIN_DIR in place of /usr/bin, where the .deb puts the
# programs, wherever they name one of them: the unit, binkd's exec line and
# the cron line start the program that INSTALL put there.
examples_name() {
  for e in "$source"/examples/TIC.CFG "$source"/examples/veldro.* "$source"/examples/binkd*.conf; do
    sed "s#/usr/bin/\(VELDRO\|veldro\|mkticcfg\|mkareadat\)#$2/\1#g" "$e" > "$scratch/example"
    diff "$scratch/example" "$1/examples/$(basename "$e")" > "$scratch/example.diff" ||
      fail "$3's $(basename "$e") does not name the programs in $2: $(cat "$scratch/example.diff")"
  done
  grep -qx "ExecStart=$2/veldro-after-session" "$1/examples/veldro.service" || fail "$3's veldro.service"
  grep -qx "exec \"$2/veldro-after-session\" \*" "$1/examples/binkd.conf" || fail "$3's binkd.conf"
  grep -Eqx "([^ #]+ ){5}ftn $2/veldro-after-session" "$1/examples/veldro.cron" || fail "$3's veldro.cron"
}

# --- make install ------------------------------------------------------------
# make_install: make install below /opt/veldro, a prefix that no example
# names, staged in the scratch folder; $root is the prefix there.
make_install() {
  DESTDIR="$scratch/stage" cmake --install "$build" --prefix /opt/veldro >"$scratch/install.out"
  root="$scratch/stage/opt/veldro"
}

# The programs as make install's and the .deb's cases run them.
# run_veldro BIN: the usage text under the lower-case name, and a batch run.
run_veldro() {
  status=0
  "$(dirname "$1")/veldro" -h 2>"$scratch/usage" || status=$?
  [ "$status" -eq 1 ] || fail "$1: veldro -h exited with $status"
  grep -q '^Usage: VELDRO -a\[area.dat\]' "$scratch/usage" || fail "$1: no usage text"
  rm -rf "$scratch/run" && mkdir "$scratch/run"
  printf 'AREA /bbs/x X\r\n' > "$scratch/run/TIC.CFG"
  : > "$scratch/run/AREA.DAT"
  status=0
  (cd "$scratch/run" && "$1" -bUPDATE.BAT 2>"$scratch/run.err") || status=$?
  [ "$status" -eq 0 ] || fail "$1 exited with $status"
  [ -f "$scratch/run/UPDATE.BAT" ] || fail "$1 wrote no batch file"
}
# run_kit BIN: the installed post-session program gives its version, and,
# with no flow set in a configuration of its own, refuses and names both
# settings.
run_kit() {
  status=0
  "$1" --version > "$scratch/kit.out" 2> "$scratch/kit.err" || status=$?
  [ "$status" -eq 0 ] || fail "$1 --version exited with $status: $(cat "$scratch/kit.err")"
  [ "$(cat "$scratch/kit.out")" = "veldro-after-session $version" ] || fail "$1 --version says: $(cat "$scratch/kit.out")"
  status=0
  env -u VELDRO_TOSS -u VELDRO_SPOOL VELDRO_CONF="$scratch/none.conf" "$1" > "$scratch/kit.out" 2> "$scratch/kit.err" ||
    status=$?
  [ "$status" -eq 1 ] && grep -q '^veldro-after-session: no flow is set: .*VELDRO_SPOOL' "$scratch/kit.err" &&
    grep -q '^veldro-after-session: no flow is set: .*VELDRO_TOSS' "$scratch/kit.err" ||
    fail "$1 with no flow: exit $status, $(cat "$scratch/kit.err")"
}
# run_check BIN: veldro-check finds no problem in the run above's setup, with a
# file-base program the batch file's script finds.
run_check() {
  status=0
  (cd "$scratch/run" && "$1" -q -bUPDATE.BAT -f/bin/true >"$scratch/check") || status=$?
  [ "$status" -eq 0 ] || fail "$1 exited with $status: $(cat "$scratch/check")"
  [ "$(cat "$scratch/check")" = "no problems" ] || fail "$1 said: $(cat "$scratch/check")"
}
# run_tools BIN_DIR: mkareadat's usage shows its input format, and the
# TIC.CFG mkticcfg writes from a fidoconfig pairs, with mkareadat's
# AREA.DAT, in a VELDRO run.
run_tools() {
  status=0
  "$1/mkareadat" > "$scratch/usage" 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "$1/mkareadat alone exited with $status"
  grep -q 'NAME|PATH' "$scratch/usage" || fail "$1/mkareadat's usage shows no input format"
  rm -rf "$scratch/tools" && mkdir "$scratch/tools"
  printf 'FileArea UTILS /bbs/files/util 2:1/2\n' > "$scratch/tools/config"
  printf 'Utilities|/bbs/files/util\n' > "$scratch/tools/areas.txt"
  printf 'Area utils\r\n' > "$scratch/tools/A.TIC"
  "$1/mkticcfg" -o "$scratch/tools/TIC.CFG" "$scratch/tools/config" || fail "$1/mkticcfg"
  "$1/mkareadat" "$scratch/tools/areas.txt" "$scratch/tools/AREA.DAT" || fail "$1/mkareadat"
  (cd "$scratch/tools" && "$1/VELDRO" -bUPDATE.BAT 2>/dev/null) || fail "$1/VELDRO on mkticcfg's TIC.CFG"
  [ "$(tr -d '\r' < "$scratch/tools/UPDATE.BAT")" = "FBP AREA.DAT Utilities " ] ||
    fail "$1: the TIC.CFG of mkticcfg gave: $(cat "$scratch/tools/UPDATE.BAT")"
}
# run_fb_maximus BIN: the installed veldro-fb-maximus gives its version,
# refuses a relative AREA.DAT, and starts the system folder's bin/fb there
# with its PRM and the area.
run_fb_maximus() {
  [ "$("$1" --version)" = "veldro-fb-maximus $version" ] || fail "$1 --version says: $("$1" --version 2>&1)"
  status=0
  "$1" area.dat Games > "$scratch/fbm.out" 2> "$scratch/fbm.err" || status=$?
  [ "$status" -eq 2 ] && grep -qx 'veldro-fb-maximus: area.dat is a relative path' "$scratch/fbm.err" ||
    fail "$1 on a relative AREA.DAT: exit $status, $(cat "$scratch/fbm.err")"
  rm -rf "$scratch/max" && mkdir -p "$scratch/max/bin" "$scratch/max/etc"
  : > "$scratch/max/etc/max.prm"
  printf '#!/bin/sh\necho "$(pwd -P) $*" > ran\n' > "$scratch/max/bin/fb"
  chmod +x "$scratch/max/bin/fb"
  MAXIMUS='' "$1" "$scratch/max/area.dat" Games || fail "$1 did not start bin/fb"
  system=$(cd "$scratch/max" && pwd -P)
  [ "$(cat "$scratch/max/ran")" = "$system -p$scratch/max/etc/max.prm Games" ] ||
    fail "$1 started: $(cat "$scratch/max/ran")"
}

# make install's files, manifest and examples, and what it says at its end.
case_install() {
  make_install
  (cd "$root" && find . ! -type d | sed 's|^\./||') > "$scratch/installed.list"
  { cat "$scratch/common.list"; echo share/doc/veldro/LICENSE; } > "$scratch/expected.list"
  same "the files of make install" "$scratch/expected.list" "$scratch/installed.list"
  # CMake's manifest, which an uninstall reads, names every file but the links.
  (cd "$root" && find . -type f | sed 's|^\./||') > "$scratch/regular.list"
  sed 's|^/opt/veldro/||' "$build/install_manifest.txt" > "$scratch/manifest.list"
  same "the files of make install's manifest" "$scratch/regular.list" "$scratch/manifest.list"
  [ "$(readlink "$root/bin/veldro")" = VELDRO ] || fail "bin/veldro is not a link to VELDRO"
  [ "$(readlink "$root/share/man/man1/veldro.1.gz")" = VELDRO.1.gz ] || fail "veldro.1.gz is not a link to VELDRO.1.gz"
  for p in $programs; do
    ! dynamic "$root/bin/$p" || fail "make install's $p is linked dynamically"
    gzip -t "$root/share/man/man1/$p.1.gz" || fail "$p.1.gz is no gzip file"
  done
  examples_name "$root/share/doc/veldro" /opt/veldro/bin "make install"
  # It ends saying where it put the programs and how the settings file, which
  # only the .deb installs, is made.
  tail -n 8 "$scratch/install.out" > "$scratch/summary"
  grep -qx -- "--   /opt/veldro/bin: VELDRO, .*veldro-after-session.*" "$scratch/summary" &&
    grep -qx -- "--   install -D -m 0644 /opt/veldro/share/doc/veldro/examples/veldro.conf /etc/veldro/veldro.conf" \
      "$scratch/summary" || fail "make install ends with: $(cat "$scratch/summary")"
}

# run_programs BIN_DIR: each program the build has, installed in BIN_DIR, runs.
run_programs() {
  run_veldro "$1/VELDRO"
  case " $programs " in *" veldro-after-session "*) run_kit "$1/veldro-after-session" ;; esac
  case " $programs " in *" veldro-check "*) run_check "$1/veldro-check" ;; esac
  run_tools "$1"
  run_fb_maximus "$1/veldro-fb-maximus"
}

# make install's programs run.
case_programs() {
  make_install
  run_programs "$root/bin"
}

# The commented cron line of veldro.cron that keeps TIC.CFG in step with
# htick's fidoconfig, run as cron runs it (sh -c, its stdout and stderr the
# mail) with make install's mkticcfg, on files in a scratch folder. Each
# case changes the configuration (+LINE appends a line, -LINE takes it out,
# = leaves it, ! removes the file) and gives the whole mail, @ for the
# folder and ^ for a line's end, and the echoes TIC.CFG must then hold.
case_cron() {
  make_install
  cron=$(sed -n 's/^#\([^ ]* \)\{5\}root //p' "$root/share/doc/veldro/examples/veldro.cron")
  [ -n "$cron" ] || fail "veldro.cron shows no line for mkticcfg"
  c=$scratch/cron
  mkdir "$c"
  cron=$(printf '%s\n' "$cron" | sed -e "s|/opt/veldro/bin/mkticcfg|$root/bin/mkticcfg|g" \
    -e "s|/etc/veldro/TIC.CFG|$c/TIC.CFG|g" -e "s|/etc/ftn/config|$c/config|g")
  case $cron in *"$c/TIC.CFG"*"$c/config"*) ;; *) fail "the cron line for mkticcfg: $cron" ;; esac
  : > "$c/config"
  while IFS='|' read -r change mail echoes; do
    case $change in
      +*) echo "${change#+}" >> "$c/config" ;;
      -*) grep -vxF -- "${change#-}" "$c/config" > "$c/config.new" || :; cp "$c/config.new" "$c/config" ;;
      !) rm "$c/config" ;;
    esac
    sh -c "$cron" > "$c/mail" 2>&1 || :
    printf '%s' "$mail" | sed "s|@|$c/|g" | tr '^' '\n' | cmp -s - "$c/mail" ||
      fail "the cron line for mkticcfg, after $change, mailed: $(cat "$c/mail")"
    for echo in $echoes; do
      grep -q "^AREA /bbs/files/[a-z]* $echo\$" "$c/TIC.CFG" || fail "after $change TIC.CFG lacks $echo: $(cat "$c/TIC.CFG")"
    done
  done <<'EOF'
+FileArea UTILS /bbs/files/util 2:1/2|mkticcfg: @TIC.CFG would change^|UTILS
=||UTILS
+FileArea GAMES /bbs/files/games 2:1/2|mkticcfg: @TIC.CFG would change^|UTILS GAMES
+FileArea LOCAL local/files 2:1/2|mkticcfg: @TIC.CFG would change^mkticcfg: left out @config:3: the echo LOCAL: its directory local/files is relative, a directory htick reads relative to the folder it runs in^|UTILS GAMES
=||UTILS GAMES
-FileArea LOCAL local/files 2:1/2|mkticcfg: @TIC.CFG would change^|UTILS GAMES
!|mkticcfg: cannot read @config: No such file or directory^|UTILS GAMES
EOF
}

# --- the man pages -----------------------------------------------------------
case_manpages() {
  for page in "$source"/docs/*.1; do
    warnings=$(groff -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "man page warnings in $page: $warnings"
  done
}

# --- the packages ------------------------------------------------------------
# make_package GENERATOR: cpack's package of GENERATOR, TGZ ($tarball) or
# DEB ($deb), made in the scratch folder.
make_package() {
  # cpack first builds the target preinstall, which builds the whole tree:
  # the cases that run cpack at once build it one at a time, under a lock
  # on the build folder, and cpack then finds it built.
  flock "$build" cmake --build "$build" --target preinstall > "$scratch/preinstall" 2>&1 ||
    { cat "$scratch/preinstall" >&2; fail "the build before cpack"; }
  cpack -G "$1" -B "$scratch/packages" --config "$build/CPackConfig.cmake" > "$scratch/cpack" 2>&1 ||
    { cat "$scratch/cpack" >&2; fail "cpack"; }
  if [ "$1" = TGZ ]; then
    tarball=$scratch/packages/veldro-$version-linux-$(uname -m | tr 'A-Z' 'a-z').tar.gz
    [ -f "$tarball" ] || fail "no $(basename "$tarball"): $(ls "$scratch/packages")"
  else
    deb=$scratch/packages/veldro_${version}_$(dpkg --print-architecture).deb
    [ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$scratch/packages")"
  fi
}

# The tarball: what make install gives, under one folder.
case_tarball() {
  make_package TGZ
  { cat "$scratch/common.list"; echo share/doc/veldro/LICENSE; } > "$scratch/expected.list"
  tar tzf "$tarball" | grep -v '/$' | sed 's|^[^/]*/||' > "$scratch/tar.list"
  same "the files of $(basename "$tarball")" "$scratch/expected.list" "$scratch/tar.list"
  # Unpacked into /usr/local, as the README has it: the examples name that.
  mkdir "$scratch/tar"
  tar xzf "$tarball" -C "$scratch/tar" --strip-components=1
  examples_name "$scratch/tar/share/doc/veldro" /usr/local/bin "the tarball"
}

# The .deb: the same below /usr, less LICENSE, with Debian's files.
case_deb() {
  make_package DEB
  {
    sed 's|^|usr/|' "$scratch/common.list"
    echo usr/share/doc/veldro/copyright
    echo usr/share/doc/veldro/changelog.gz
    echo usr/share/lintian/overrides/veldro
    echo etc/veldro/veldro.conf
  } > "$scratch/deb-expected.list"
  dpkg-deb -c "$deb" > "$scratch/deb.contents"
  awk '$1 !~ /^d/ { print $6 }' "$scratch/deb.contents" | sed 's|^\./||' > "$scratch/deb.list"
  same "the files of $(basename "$deb")" "$scratch/deb-expected.list" "$scratch/deb.list"

  # The kit's settings are a conffile, the sysop's edits kept on upgrade.
  dpkg-deb --ctrl-tarfile "$deb" | tar xOf - ./conffiles > "$scratch/conffiles"
  echo /etc/veldro/veldro.conf | cmp -s - "$scratch/conffiles" || fail "the .deb's conffiles: $(cat "$scratch/conffiles")"
  [ "$(field Package)" = veldro ] || fail "the package is $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "the package's version is $(field Version)"
  [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "the package's architecture is $(field Architecture)"
  [ "$(field Section)" = comm ] || fail "the package's section is $(field Section)"
  # Depends from dpkg-shlibdeps: the C and C++ runtimes, each with a version.
  depends=$(field Depends)
  for library in libc6 libstdc++6; do
    pattern=" ?$(echo "$library" | sed 's/+/[+]/g') \(>= [0-9.]+\)"
    echo "$depends" | tr ',' '\n' | grep -Eqx "$pattern" ||
      fail "Depends has no versioned $library: $depends"
  done
  [ "$(field Description | wc -l)" -gt 3 ] || fail "the description has no extended part"
  # Installed-Size as dpkg counts it: a file or link in KiB rounded up (a link
  # is shorter than 1 KiB), a directory as 1 KiB.
  size=$(awk '$1 ~ /^-/ { kib += int(($3 + 1023) / 1024); next } { kib += 1 } END { print kib }' "$scratch/deb.contents")
  [ "$(field Installed-Size)" = "$size" ] || fail "Installed-Size is $(field Installed-Size), the files take $size KiB"
}
field() { dpkg-deb -f "$deb" "$1"; }

# lintian, pedantic, finds no error or warning in the .deb.
case_lintian() {
  if [ -z "$(command -v lintian)" ]; then
    echo "SKIP: lintian is not installed: the .deb is not linted"
    exit 77
  fi
  make_package DEB
  lintian --fail-on error,warning --pedantic -I --show-overrides "$deb" > "$scratch/lintian" 2>&1 ||
    { cat "$scratch/lintian" >&2; fail "lintian"; }
  grep -v 'running with root privileges' "$scratch/lintian" || true
}

# The .deb unpacked into a scratch root: dynamically linked programs that run.
case_debrun() {
  make_package DEB
  dpkg-deb -x "$deb" "$scratch/root"
  examples_name "$scratch/root/usr/share/doc/veldro" /usr/bin "the .deb"
  cmp -s "$source/examples/veldro.conf" "$scratch/root/etc/veldro/veldro.conf" || fail "the .deb's /etc/veldro/veldro.conf"
  for p in $programs; do
    dynamic "$scratch/root/usr/bin/$p" || fail "the .deb's $p is not linked dynamically"
  done
  run_programs "$scratch/root/usr/bin"
}

"case_$case"
echo "install and packages: $case as expected"
