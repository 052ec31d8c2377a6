#!/usr/bin/env bash
# Fails, naming the file and the line, when a C++ source or header below a Tests/ folder uses one of
# QtTest's checks: QVERIFY, QCOMPARE, QTRY_*, QFAIL, QEXPECT_FAIL, QSKIP, QTEST and their kin. The
# tests run under GoogleTest, which never hears of them: a failing one only writes to QtTest's log and
# returns from the test, which then passes. Assert with ASSERT_/EXPECT_ and wait with waitUntil().
# Comments and string literals are not read; TestData folders and the build trees at the top (build*/)
# are skipped.
#   scripts/check-test-asserts.sh [ROOT]   (default: this repository)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
case ${1:-} in
-h | --help)
    sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
esac
root=${1:-$here/..}
cd "$root" || { echo "check-test-asserts: cannot enter $root" >&2; exit 2; }

# Build trees are skipped only at the top: a test folder may well be called build-something.
mapfile -t sources < <(find . \( -name TestData -o -path './build*' -o -name .git -o -name node_modules \) \
    -prune -o -type f -path '*/Tests/*' \( -name '*.cpp' -o -name '*.cc' -o -name '*.cxx' -o -name '*.h' \
    -o -name '*.hh' -o -name '*.hpp' -o -name '*.hxx' -o -name '*.inl' -o -name '*.ipp' -o -name '*.tpp' \) \
    -print | sed 's|^\./||' | sort)
[ "${#sources[@]}" -gt 0 ] || { echo "check-test-asserts: no test sources below $root" >&2; exit 2; }

awk '
# The code of a line without its comments and the contents of its string and character literals; a block
# comment or a raw string carries over to the next lines.
function code(s,    out, token, closer, c, closed) {
    out = ""
    while (s != "") {
        if (inBlock) {
            if (!(c = index(s, "*/"))) return out
            s = substr(s, c + 2); inBlock = 0; out = out " "
            continue
        }
        if (rawEnd != "") {
            if (!(c = index(s, rawEnd))) return out
            s = substr(s, c + length(rawEnd)); rawEnd = ""; out = out "\"\""
            continue
        }
        if (!match(s, /\/\/|\/\*|["\047]/)) return out s
        out = out substr(s, 1, RSTART - 1)
        token = substr(s, RSTART, RLENGTH)
        s = substr(s, RSTART + RLENGTH)
        if (token == "//") return out
        if (token == "/*") { inBlock = 1; continue }
        # An apostrophe after a digit separates digits: no character literal.
        if (token == "\047" && out ~ /(^|[^A-Za-z0-9_])[0-9][0-9A-Za-z_]*$/) { out = out token; continue }
        if (token == "\"" && out ~ /(^|[^A-Za-z0-9_])(u8|u|U|L)?R$/ && match(s, /^[^ ()\\\t]*\(/)) {
            rawEnd = ")" substr(s, 1, RLENGTH - 1) "\""
            s = substr(s, RLENGTH + 1)
            continue
        }
        closer = token == "\"" ? "[\"\\\\]" : "[\047\\\\]"
        closed = 0
        while (!closed && match(s, closer)) {
            c = substr(s, RSTART, 1)
            s = substr(s, RSTART + 1)
            if (c == "\\") s = substr(s, 2)
            else closed = 1
        }
        if (!closed) s = ""
        out = out token token
    }
    return out
}
FNR == 1 { inBlock = 0; rawEnd = "" }
{
    rest = code($0)
    while (match(rest, /(^|[^A-Za-z0-9_])(QVERIFY[A-Z0-9_]*|QCOMPARE[A-Z0-9_]*|QTRY_[A-Z0-9_]+|QFAIL|QEXPECT_FAIL|QSKIP|QTEST)[ \t]*\(/)) {
        found = substr(rest, RSTART, RLENGTH)
        sub(/^[^A-Z]*/, "", found); sub(/[ \t]*\($/, "", found)
        printf "%s:%d: QtTest'"'"'s %s never fails a GoogleTest\n", FILENAME, FNR, found
        ++count
        rest = substr(rest, RSTART + RLENGTH)
    }
}
END {
    if (count) {
        print count " QtTest check(s) in GoogleTest sources: use ASSERT_/EXPECT_, and waitUntil() to wait"
        exit 1
    }
    print "no QtTest checks in the " NR " lines of " ARGC - 1 " test sources"
}' "${sources[@]}"
