#!/usr/bin/env bash
# Fails, naming the file and the line, when a source reads JSON with nlohmann's own parser (parse,
# accept, sax_parse, from_cbor and its kin) in place of ZunoBoundedJson, which caps size and depth and
# refuses bytes after the value. Everything JSON from outside goes through that reader; the files that
# may parse plainly (the reader itself, text we wrote ourselves) are listed in the allow list, one path
# a line with its reason. A listed file that no longer parses plainly fails too, so the list stays short.
# Text after // is not read; folders named Tests, TestData, build*, .git and node_modules are skipped.
#   scripts/check-bounded-json.sh [ROOT [ALLOWED]]   (defaults: this repository and
#   scripts/bounded-json-allowed.txt; ALLOWED is read from ROOT)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
case ${1:-} in
-h | --help)
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
esac
root=${1:-$here/..}
allowed=${2:-$here/bounded-json-allowed.txt}
cd "$root" || { echo "check-bounded-json: cannot enter $root" >&2; exit 2; }
[ -r "$allowed" ] || { echo "check-bounded-json: cannot read $allowed" >&2; exit 2; }

mapfile -t sources < <(find . \( -name Tests -o -name TestData -o -name 'build*' -o -name .git \
    -o -name node_modules \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cpp.in' \) -print |
    sed 's|^\./||' | sort)
[ "${#sources[@]}" -gt 0 ] || { echo "check-bounded-json: no sources below $root" >&2; exit 2; }

awk '
FILENAME == ARGV[1] {
    if ($0 ~ /^[[:space:]]*(#|$)/) next
    allowed[$1] = 1
    next
}
{
    code = $0
    sub(/\/\/.*/, "", code)
    if (match(code, /(^|[^A-Za-z0-9_])(nlohmann::)?(ordered_)?(basic_)?[Jj]son::(parse|accept|sax_parse|from_(cbor|msgpack|ubjson|bson|bjdata))[ \t]*\(/)) {
        if (FILENAME in allowed) { used[FILENAME] = 1; next }
        found = substr(code, RSTART, RLENGTH)
        sub(/^[^A-Za-z]*/, "", found); sub(/[ \t]*\($/, "", found)
        printf "%s:%d: reads JSON with %s, not through ZunoBoundedJson\n", FILENAME, FNR, found
        ++count
    }
}
END {
    for (file in allowed) {
        if (!(file in used)) {
            printf "%s: in the allow list, but parses no JSON plainly\n", file
            ++stale
        }
    }
    if (count) print count " plain JSON parse(s): read outside JSON with ZunoBoundedJson::read or parse"
    if (count || stale) exit 1
    print "every JSON parse in the " ARGC - 2 " sources goes through ZunoBoundedJson"
}' "$allowed" "${sources[@]}"
