#!/bin/sh
# check-commands.sh SOURCE_DIR [LIST FILE...]
# Every program the tests call comes from a package that a group of
# tools/ensure-packages.sh installs, or that every Debian has. LIST (by
# default test-commands.list beside this script) names each program, its
# package and the group; the programs are found in FILE... (by default the
# tests' shell scripts, the commands of the ctest entries and the C++
# tests' scripts):
#   - each program called in command position, or looked for with
#     command -v, or named by an absolute path under a bin folder, must be
#     in LIST; a listed program that no test calls, and whose caller is not
#     listed either, is an error too, so the list cannot go stale;
#   - a package of a group must be one that group installs, one of group
#     minbase must be Essential or of priority required, and one of group
#     optional must only be used behind command -v;
#   - where a program is installed, dpkg must name its package as LIST does;
#   - the README's part on the two commands must name every package of the
#     groups base and tests.
# Not seen: a program started through a variable or a function of the
# script (the programs the build makes are started that way), or only in a
# here-document or in single quotes other than those of sh -c and trap.
# tests/install/planted holds a script and a list that this check refuses.
set -eu
export LC_ALL=C
source=$1
shift
list=${1:-$source/tests/install/test-commands.list}
[ $# -eq 0 ] || shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
errors=0
error() { printf '%s\n' "$*" >&2; errors=$((errors + 1)); }

if [ $# -eq 0 ]; then
  # The tests' shell scripts, and those the ctest entries name.
  find "$source/tests" "$source/examples" -name planted -prune -o -name '*.sh' -print | sort > "$scratch/files"
  sed -n 's|.*${PROJECT_SOURCE_DIR}/\([^ )]*\.sh\).*|\1|p' "$source/tests/CMakeLists.txt" \
    "$source/cmake/Packaging.cmake" | sort -u | sed "s|^|$source/|" >> "$scratch/files"
  cmake_files="$source/tests/CMakeLists.txt $source/cmake/Packaging.cmake"
  cpp_files=$(find "$source/tests" -name '*.cpp' -o -name '*.h' | sort)
else
  printf '%s\n' "$@" > "$scratch/files"
  cmake_files=""
  cpp_files=""
fi
sort -u "$scratch/files" -o "$scratch/files"
[ -s "$scratch/files" ] || { echo "no test scripts found below $source" >&2; exit 1; }

# shell_text: shell code on stdin, one piece a line (shell-pieces.awk).
here=$(dirname "$0")
shell_text() { awk -f "$here/shell-pieces.awk"; }
# command_words: each piece's command (after keywords, assignments and
# redirections), the commands that wrappers such as env and timeout start,
# and what command -v looks for, as "WORD" or "guarded WORD".
command_words() {
  awk '
    {
      n = split($0, word, /[ \t]+/)
      first = 1
      for (i = 1; i <= n; i++) {
        w = word[i]
        if (w == "") continue
        if (w == "command" && word[i + 1] == "-v") { print "guarded " word[i + 2]; break }
        if (first && (w == "for" || w == "case")) break
        if (w ~ /^[A-Za-z_][A-Za-z0-9_]*=/ || w ~ /^[0-9]*[<>]/ || w ~ /^(if|then|else|elif|do|while|until|!|exec|command)$/) continue
        # A program in a variable may be a wrapper too ($wrap env ...).
        if (w ~ /^\$/) { first = 0; continue }
        if (!first && (w ~ /^-/ || w ~ /^[0-9.]+$/)) continue
        print w
        # A wrapper starts the program named in its arguments.
        if (w !~ /^(env|timeout|flock|setpriv|unshare|setarch|xargs|nice|runuser)$/) break
        first = 0
      }
    }'
}

# The shell scripts, the sh -c of the ctest entries, the C++ tests' scripts.
for file in $(cat "$scratch/files"); do
  [ -f "$file" ] || { echo "no such test script: $file" >&2; exit 1; }
  shell_text < "$file"
done > "$scratch/text"
for file in $cmake_files; do
  # shellcheck disable=SC2016
  sed -n 's/.*COMMAND sh -c "\(.*\)"$/\1/p' "$file" | sed 's/\\"/"/g' | shell_text
  sed -n 's/.*COMMAND \([^ $"]*\).*/\1/p' "$file"
done >> "$scratch/text"
for file in $cpp_files; do
  # The literals that hold lines of a script: a line end and a $ in them.
  grep -o '"\([^"\\]\|\\.\)*\\n\([^"\\]\|\\.\)*"' "$file" | grep '[$]' | sed -e 's/^"//' -e 's/"$//' \
    -e 's/\\n/\n/g' | shell_text
done >> "$scratch/text"
command_words < "$scratch/text" > "$scratch/words"
# Absolute paths of programs, wherever they stand.
# shellcheck disable=SC2046,SC2086
grep -ho '/\(usr/\)\{0,1\}s\{0,1\}bin/[A-Za-z0-9_.+-]*' $(cat "$scratch/files") $cmake_files $cpp_files |
  sed 's|.*/||' >> "$scratch/words"
# The functions the scripts define are not programs.
# shellcheck disable=SC2046
sed -n 's/^[[:space:]]*\([A-Za-z_][A-Za-z0-9_]*\)().*/\1/p' $(cat "$scratch/files") | sort -u > "$scratch/functions"

# The list: COMMAND PACKAGE GROUP [via CALLER].
grep -v -e '^#' -e '^[[:space:]]*$' "$list" > "$scratch/list" || true
[ -s "$scratch/list" ] || { echo "$list lists no program" >&2; exit 1; }
awk '{ print $1 }' "$scratch/list" | sort | uniq -d | while read -r dup; do echo "listed twice: $dup"; done > "$scratch/dups"
[ ! -s "$scratch/dups" ] || { cat "$scratch/dups" >&2; exit 1; }
listed() { awk -v c="$1" '$1 == c { print; found = 1 } END { exit !found }' "$scratch/list"; }

# The system's own folders: a program must come from Debian's packages there,
# whatever else a user's PATH puts first (pyenv's shims, /usr/local).
system_path=/usr/sbin:/usr/bin:/sbin:/bin

# What the tests call: a program on PATH, or one looked for with command -v.
sed 's/^guarded //' "$scratch/words" | sort -u | grep -vxF -f "$scratch/functions" > "$scratch/called" || true
found=0
: > "$scratch/seen"
while read -r word; do
  case $word in */* | '$'* | '' | *'$'* | -*) continue ;; esac
  # The project's own programs come from its build, whatever a package may
  # have installed on this machine as well.
  case $word in VELDRO | veldro | veldro-check | veldro-after-session | mkareadat) continue ;; esac
  path=$(PATH=$system_path command -v "$word") || path=""
  case $path in /*) ;; *) grep -qxF "guarded $word" "$scratch/words" || listed "$word" > "$scratch/discard" || continue ;; esac
  found=$((found + 1))
  echo "$word" >> "$scratch/seen"
  listed "$word" > "$scratch/discard" || error "a test calls $word, which $list does not name"
done < "$scratch/called"
[ "$found" -gt 0 ] || { echo "no program found in the tests: the scan is broken" >&2; exit 1; }

# Each listed program: called, from its package, of a group that installs it.
groups="base tests lint tidy windows"
for group in $groups; do
  sh "$source/tools/ensure-packages.sh" --list "$group" | sed "s/^/$group /"
done > "$scratch/groups"
debian=no
command -v dpkg-query > "$scratch/discard" 2>&1 && debian=yes
while read -r program package group via caller rest; do
  [ -z "$rest" ] || { error "$list: more than four fields for $program"; continue; }
  if grep -qxF "$program" "$scratch/seen"; then
    :
  elif [ "$via" = via ] && [ -n "$caller" ]; then
    listed "$caller" > "$scratch/discard" || error "$program is called by $caller, which $list does not name"
  else
    error "$list names $program, which no test calls"
  fi
  case $group in
    minbase)
      if [ "$debian" = yes ]; then
        kind=$(dpkg-query -W -f='${Essential} ${Priority}' "$package" 2>"$scratch/discard") || kind=""
        case $kind in "yes "* | *" required") ;; *) error "$package ($program) is not on every Debian: put it in a group" ;; esac
      fi
      ;;
    optional)
      grep -qxF "guarded $program" "$scratch/words" || error "$program is optional but a test calls it without command -v"
      ;;
    *)
      case " $groups " in *" $group "*) ;; *) error "$list: no group $group for $program" ;; esac
      grep -qxF "$group $package" "$scratch/groups" ||
        error "$program comes from $package, which the group $group of ensure-packages.sh does not install"
      ;;
  esac
  # The package that holds the program, where it is installed.
  path=$(PATH=$system_path command -v "$program") || path=""
  if [ "$debian" = yes ] && [ -n "$path" ]; then
    real=$(readlink -f "$path")
    owners=$( (dpkg-query -S "$real" "${real#/usr}" "$path" "${path#/usr}" 2>"$scratch/discard" || true) |
      sed 's/:.*//' | tr ', ' '\n\n' | sed '/^$/d' | sort -u)
    # The package itself, or one it depends on (binutils: binutils-x86-64-linux-gnu).
    depends=$(dpkg-query -W -f='${Depends},${Pre-Depends}' "$package" 2>"$scratch/discard" | tr ',|' '\n\n' |
      sed -e 's/^ *//' -e 's/[ :(].*//' | sed '/^$/d')
    printf '%s\n%s\n' "$package" "$depends" | grep -qxF "$owners" ||
      error "$program ($real) comes from $(echo "$owners" | tr '\n' ' ' | sed 's/ *$//'), not from $package"
  fi
done < "$scratch/list"

# The README's list of what make demo and make test need: its part on the
# two commands, up to the commands themselves.
sed -n '/^## The two commands/,/^make demo /p' "$source/README.md" > "$scratch/readme-packages"
[ -s "$scratch/readme-packages" ] || error "the README has no part on the two commands"
for group in base tests; do
  for package in $(sh "$source/tools/ensure-packages.sh" --list "$group"); do
    grep -qF "\`$package\`" "$scratch/readme-packages" ||
      error "the README's list of packages does not name $package, of the group $group"
  done
done

[ "$errors" -eq 0 ] || exit 1
echo "the tests call $found programs, each from a package that a group installs or every Debian has"
