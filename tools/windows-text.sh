#!/bin/sh
# windows-text.sh KIND INPUT OUTPUT [TITLE]
# Writes a document of the Windows zip as text that Notepad and type show
# as written: ASCII only, CR LF line ends, no trailing blanks. KIND:
#   readme  the Markdown page INPUT, whole, without the Markdown marks:
#           its first line, a "# " heading, becomes TITLE (or, without
#           TITLE, its own text) over a line of "="; a later "# " or "## "
#           heading its text over a line of "=" or "-", a deeper one its
#           text; no code fences (code is indented four more), no
#           backticks, no ** and a link as its text; a table as aligned
#           columns, or, wider than the screen, as one block a row; the
#           lines from "<!-- not in README.TXT -->" to
#           "<!-- /not in README.TXT -->" left out (what only the Markdown
#           page says of itself);
#   manpage the man page INPUT with its register windows set to 1, so its
#           Windows text, rendered by groff for a plain terminal without
#           hyphenation: no word is broken at a line end, at a hyphen of
#           its own neither, so each one can be searched for;
#   text    INPUT as it is.
# A character outside ASCII stops it, with the line it is on: the zip's
# documents must read the same in every code page.
set -eu
kind=$1
input=$2
output=$3
title=${4:-}
me=windows-text.sh
text=$output.tmp
trap 'rm -f "$text"' EXIT
case $kind in
  readme)
    awk -v title="$title" '
      function plain(line, link) {
        gsub(/`/, "", line); gsub(/\*\*/, "", line)
        while (match(line, /\[[^]]*\]\([^)]*\)/)) {
          link = substr(line, RSTART + 1, RLENGTH - 1); sub(/\]\(.*/, "", link)
          line = substr(line, 1, RSTART - 1) link substr(line, RSTART + RLENGTH)
        }
        return line
      }
      function pad(cell, width) { return sprintf("%-" width "s", cell) }
      # `text` in lines of at most 78 characters, broken at blanks.
      function wrapped(text,   words, n, i, line) {
        n = split(text, words, / +/); line = words[1]
        for (i = 2; i <= n; i++) {
          if (length(line) + 1 + length(words[i]) > 78) { print line; line = words[i] } else line = line " " words[i]
        }
        print line
      }
      # The rows kept in cell[row, column], the header first; the line of dashes is no row.
      function flush(   r, c, width, total, line, name) {
        if (rows == 0) return
        total = 0
        for (c = 1; c <= columns; c++) {
          width[c] = 0
          for (r = 1; r <= rows; r++) if (length(cell[r, c]) > width[c]) width[c] = length(cell[r, c])
          total += width[c] + 2
        }
        if (total - 2 <= 78) {
          for (r = 1; r <= rows; r++) {
            line = ""
            for (c = 1; c <= columns; c++) line = line (c > 1 ? "  " : "") pad(cell[r, c], c < columns ? width[c] : 0)
            print line
            if (r == 1) {
              line = ""
              for (c = 1; c <= columns; c++) { name = pad("", width[c]); gsub(/ /, "-", name); line = line (c > 1 ? "  " : "") name }
              print line
            }
          }
        } else {
          # Each row: its first cell, then each other under its heading.
          name = 0
          for (c = 2; c <= columns; c++) if (length(cell[1, c]) + 1 > name) name = length(cell[1, c]) + 1
          for (r = 2; r <= rows; r++) {
            wrapped(cell[r, 1])
            for (c = 2; c <= columns; c++) print "    " pad(cell[1, c] ":", name) " " cell[r, c]
          }
        }
        rows = 0
      }
      # text over a line of `mark` as long as it.
      function heading(text, mark,   line) { print text; line = text; gsub(/./, mark, line); print line }
      { sub(/\r$/, "") }
      NR == 1 {
        if (!/^# /) exit 1
        heading(title != "" ? title : plain(substr($0, 3)), "="); next
      }
      $0 == "<!-- not in README.TXT -->" { left_out = 1; next }
      $0 == "<!-- /not in README.TXT -->" { left_out = 0; next }
      left_out { next }
      /^ *```/ { code = !code; next }
      code { print "    " $0; next }
      /^#+ / {
        flush(); level = index($0, " ") - 1; text = plain(substr($0, level + 2))
        if (level <= 2) heading(text, level == 1 ? "=" : "-"); else print text
        next
      }
      # A table, also one inside a list item.
      /^ *\|/ {
        line = $0; sub(/^ *\| */, "", line); sub(/ *\| *$/, "", line)
        columns = split(line, cells, / *\| */)
        if (line ~ /^[-:| ]+$/) next
        rows++
        for (c = 1; c <= columns; c++) cell[rows, c] = plain(cells[c])
        next
      }
      { flush(); print plain($0) }
      END { flush() }' "$input" > "$text" || { echo "$me: $input does not begin with a \"# \" heading" >&2; exit 1; }
    ;;
  manpage)
    # windows=1: the page's Windows text, which man, without the register,
    # leaves out. HY=0: no hyphenation; cflags 0: no break after a hyphen
    # or a dash either. -c -b -u -o: no escape sequences and no
    # overstriking, so no bold or underline.
    printf '.cflags 0 - \\(hy \\(em \\(en\n.ad l\n' |
      groff -man -Tascii -rwindows=1 -rHY=0 -P-c -P-b -P-u -P-o - "$input" > "$text"
    ;;
  text)
    tr -d '\r' < "$input" > "$text"
    ;;
  *)
    echo "$me: unknown kind $kind" >&2
    exit 2
    ;;
esac
if LC_ALL=C grep -n '[^	 -~]' "$text" > "$text.bad"; then
  echo "$me: $input: characters outside ASCII, in the text for $(basename "$output"):" >&2
  cat "$text.bad" >&2
  rm -f "$text.bad"
  exit 1
fi
rm -f "$text.bad"
sed -e 's/[	 ]*$//' -e 's/$/\r/' "$text" > "$output"
