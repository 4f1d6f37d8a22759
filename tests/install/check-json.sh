#!/bin/sh
# check-json.sh BUILD SOURCE: veldro-check --json on the demo setup, as make
# demo leaves it and with GAMES's directory mistyped as the README shows it,
# and the example of veldro-check(1), each validated against the schema in
# docs/veldro-check.schema.json with Debian's python3-jsonschema.
set -eu
# The usual umask, whatever ctest got: veldro-check reports files others may write.
umask 022
build=$1
source=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

validate() {  # validate FILE WHAT
  /usr/bin/python3 - "$source/docs/veldro-check.schema.json" "$1" "$2" <<'PYTHON' || fail "$2 does not fit the schema"
import json, sys
import jsonschema
schema = json.load(open(sys.argv[1]))
jsonschema.Draft202012Validator.check_schema(schema)
document = json.load(open(sys.argv[2]))
errors = sorted(jsonschema.Draft202012Validator(schema).iter_errors(document), key=str)
for error in errors:
    print(sys.argv[3] + ": " + "/".join(map(str, error.absolute_path)) + ": " + error.message)
sys.exit(1 if errors else 0)
PYTHON
}

# The demo's folders moved below one of the scratch folder's that is not
# there, so that a machine with a /bbs of its own gives the same documents.
cp -R "$source/examples/demo" "$scratch/demo"
relocate() { sed -i -e "s#/bbs/#$scratch/absent/bbs/#g" -e "s#/BBS/#$scratch/absent/BBS/#g" "$@"; }
relocate "$scratch/demo/TIC.CFG" "$scratch/demo/areas.txt"
"$build/mkareadat" "$scratch/demo/areas.txt" "$scratch/demo/AREA.DAT"
status=0
(cd "$scratch/demo" && "$build/veldro-check" --json -l -iinbound -f./FBP > demo.json) || status=$?
[ "$status" -eq 0 ] || fail "the demo's check exited with $status"
validate "$scratch/demo/demo.json" "the demo's document"

sed -i "s#/bbs/files/games #/bbs/files//games #" "$scratch/demo/TIC.CFG"
status=0
(cd "$scratch/demo" && "$build/veldro-check" --json -l -iinbound -f./FBP > mistyped.json) || status=$?
[ "$status" -eq 1 ] || fail "the mistyped demo's check exited with $status"
validate "$scratch/demo/mistyped.json" "the mistyped demo's document"
grep -q '"code": "near-miss"' "$scratch/demo/mistyped.json" || fail "no near miss in the mistyped demo"

# The man page's example, between its two markers, with groff's \e for '\'.
sed -n '/^\.\\" json-example-begin/,/^\.\\" json-example-end/p' "$source/docs/veldro-check.1" |
  sed -e '1,2d' -e '$d' | sed -e '$d' -e 's/\\-/-/g' -e 's/\\e/\\/g' > "$scratch/example.json"
[ -s "$scratch/example.json" ] || fail "no example between the markers in veldro-check.1"
validate "$scratch/example.json" "veldro-check(1)'s example"
# The finding codes of the code's one table (src/check/FindingCodes.cpp) are the schema's
# list, each one of the list has its entry in veldro-check(1), and the stop
# codes of its StopWords are the schema's; each code is one the report's sections give.
/usr/bin/python3 - "$source" <<'PYTHON' || fail "the finding codes of the code, the schema and the man page differ"
import glob, json, re, sys
source = sys.argv[1]
schema = json.load(open(source + "/docs/veldro-check.schema.json"))
listed = set(schema["properties"]["findings"]["items"]["properties"]["code"]["enum"])
stops = set(c for c in schema["properties"]["stoppedCode"]["enum"] if c)
table = open(source + "/src/check/FindingCodes.cpp").read()
header = open(source + "/src/check/FindingCodes.h").read()
def words(kind):
    return dict(re.findall(r"Word<" + kind + r">\{" + kind + r'::(\w+), "([a-z-]+)"\}', table))
def enumerators(kind):
    body = re.search(r"enum class " + kind + r" \{(.*?)\};", header, re.S).group(1)
    body = re.sub(r"//[^\n]*", "", body)
    return set(re.findall(r"^\s*(\w+),", body, re.M)) - {"Last"}
finding = words("FindingCode")
stop = words("StopCode")
used = set(finding.values())
stopped = set(stop.values())
# Each code of the table is one a section of the report gives.
given = set()
for name in glob.glob(source + "/src/check/Report*.cpp"):
    given |= set(re.findall(r"FindingCode::(\w+)", open(name).read()))
never = set(finding) - given
unworded = (enumerators("FindingCode") - set(finding)) | (enumerators("StopCode") - set(stop))
page = open(source + "/docs/veldro-check.1").read()
section = page[page.index(".SH FINDING CODES"):page.index(".SH EXIT STATUS")]
documented = set(c.replace("\\-", "-") for c in re.findall(r"^\.TP\n\.B (\S+)$", section, re.M))
ok = True
for what, codes in (("in FindingCodes.cpp but not in the schema", used - listed),
                    ("in the schema but not in FindingCodes.cpp", listed - used),
                    ("in FindingCodes.cpp but given by no section of the report", never),
                    ("of the enums but without a word in FindingCodes.cpp", unworded),
                    ("stop codes in FindingCodes.cpp but not in the schema", stopped - stops),
                    ("stop codes in the schema but not in FindingCodes.cpp", stops - stopped),
                    ("in the schema but not in the man page", listed - documented),
                    ("in the man page but not in the schema", documented - listed)):
    if codes:
        print("finding codes " + what + ": " + ", ".join(sorted(codes)))
        ok = False
sys.exit(0 if ok else 1)
PYTHON
echo "three documents fit docs/veldro-check.schema.json, and its finding codes are those of the code and the man page"
