#!/bin/sh
# skipped-tests.sh RESULTS.xml
# One line for each test that ctest skipped, from the JUnit file that
# ctest --output-junit wrote: "skipped: NAME: REASON". The reason is the
# test's own: a script's line that starts with "SKIP: ", or what a
# GoogleTest case gave GTEST_SKIP() (the lines after "...: Skipped");
# else what ctest noted (the return code or the expression that matched).
# Nothing is printed where no test was skipped; a missing file is passed
# over, since ctest says itself why it wrote none.
set -eu
[ -f "$1" ] || exit 0
awk '
  function unescape(s) {
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
    gsub(/&apos;/, "\047", s); gsub(/&#10;/, " ", s); gsub(/&amp;/, "\\&", s)
    return s
  }
  function attribute(line, key,    rest) {
    if (!match(line, " " key "=\"[^\"]*\"")) return ""
    rest = substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4)
    return unescape(rest)
  }
  function report() {
    if (name == "" || !skipped) return
    reason = script_reason != "" ? script_reason : gtest_reason != "" ? gtest_reason : noted
    if (reason == "") reason = "no reason given"
    printf "skipped: %s: %s\n", name, reason
    count++
  }
  /<testcase / {
    name = attribute($0, "name"); skipped = attribute($0, "status") == "notrun"
    noted = ""; script_reason = ""; gtest_reason = ""; in_gtest = 0
    next
  }
  /<skipped / { noted = attribute($0, "message"); next }
  /<\/testcase>/ { report(); name = ""; next }
  name != "" && skipped {
    line = $0
    sub(/^[ \t]*<system-out>/, "", line)
    sub(/<\/system-out>[ \t]*$/, "", line)
    line = unescape(line)
    if (in_gtest) {
      if (line ~ /^\[  SKIPPED \]/) { in_gtest = 0; next }
      gtest_reason = gtest_reason == "" ? line : gtest_reason " " line
      next
    }
    if (line ~ /: Skipped$/ && gtest_reason == "") { in_gtest = 1; next }
    if (script_reason == "" && line ~ /^SKIP: /) script_reason = substr(line, 7)
  }
  END { if (count > 0) printf "%d test%s skipped, each with its reason above\n", count, count == 1 ? "" : "s" }
' "$1"
