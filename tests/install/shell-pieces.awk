# shell-pieces.awk: used by check-commands.sh.
# Shell code in, one piece a line out, each piece starting where a command
# may start: separators and $( start a piece; comments, here-document bodies
# and the text of quotes go, but the code of $( ) inside double quotes stays,
# and so does the code of sh -c '...' and trap '...'.
BEGIN { top = 0; mode[0] = "code"; depth[0] = 0 }
delimiter != "" {
  line = $0
  sub(/^\t*/, "", line)
  if (line == delimiter) delimiter = ""
  next
}
{
  if (mode[top] == "code" && match($0, /<<-?[ \t]*["']?[A-Za-z_]+/)) {
    delimiter = substr($0, RSTART, RLENGTH)
    sub(/^<<-?[ \t]*["']?/, "", delimiter)
  }
  out = ""
  n = length($0)
  for (i = 1; i <= n; i++) {
    c = substr($0, i, 1)
    m = mode[top]
    if (m == "sq") {
      if (c == "'") top--
      continue
    }
    if (c == "\\") { i++; out = out " "; continue }
    if (m == "dq") {
      if (c == "\"") { top--; out = out " "; continue }
      if (c == "$" && substr($0, i + 1, 1) == "(") { i++; mode[++top] = "code"; depth[top] = 0; out = out "\n"; continue }
      continue
    }
    # code, or the kept code of a single-quoted sh -c or trap
    if (c == "'" && m == "kept") { top--; out = out "\n"; continue }
    if (c == "'") {
      if (out ~ /(sh -c|trap)[ \t]*$/) { mode[++top] = "kept"; out = out "\n" } else mode[++top] = "sq"
      continue
    }
    if (c == "\"") { mode[++top] = "dq"; out = out " "; continue }
    if (c == "#" && (i == 1 || substr($0, i - 1, 1) ~ /[ \t;]/)) break
    if (c == "$" && substr($0, i + 1, 1) == "(") { i++; mode[++top] = "code"; depth[top] = 0; out = out "\n"; continue }
    if (c == "(") { depth[top]++; out = out "\n"; continue }
    if (c == ")") {
      if (depth[top] > 0) depth[top]--
      else if (top > 0 && mode[top] == "code") top--
      out = out "\n"
      continue
    }
    if (c ~ /[;|&{}`]/) { out = out "\n"; continue }
    out = out c
  }
  print out
}
