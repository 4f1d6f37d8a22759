#!/bin/sh
# windows-text.sh KIND INPUT OUTPUT [TITLE]
# Writes a document of the Windows zip as text that Notepad and type show
# as written: ASCII only, CR LF line ends, no trailing blanks. KIND:
#   readme  INPUT's "## Windows" part, up to the next "## " heading, under
#           TITLE, without the Markdown marks: no code fences (code is
#           indented four more), no backticks, no ** and a link as its text;
#   manpage the man page INPUT, rendered by groff for a plain terminal;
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
      { sub(/\r$/, "") }
      /^## / { if (inside) exit; if ($0 == "## Windows") { inside = 1; print title; gsub(/./, "=", title); print title; next } }
      !inside { next }
      /^ *```/ { code = !code; next }
      code { print "    " $0; next }
      {
        gsub(/`/, ""); gsub(/\*\*/, "")
        while (match($0, /\[[^]]*\]\([^)]*\)/)) {
          link = substr($0, RSTART + 1, RLENGTH - 1); sub(/\]\(.*/, "", link)
          $0 = substr($0, 1, RSTART - 1) link substr($0, RSTART + RLENGTH)
        }
        print
      }
      END { if (!inside) exit 1 }' "$input" > "$text" || { echo "$me: $input has no \"## Windows\" part" >&2; exit 1; }
    ;;
  manpage)
    # -c -b -u -o: no escape sequences and no overstriking, so no bold or underline.
    groff -man -Tascii -P-c -P-b -P-u -P-o "$input" > "$text"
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
