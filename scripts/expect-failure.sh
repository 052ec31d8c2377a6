#!/usr/bin/env bash
# Runs a check that is meant to fail and passes only when it does: it must exit with the given status
# (1 unless told) and print every expected line, whole (given, or read from a file, one a line, for a
# line that must not appear in the command itself). ctest's PASS_REGULAR_EXPRESSION alone ignores
# the exit status, so a check that printed its finding and exited 0 would pass it. The check's output
# is shown only when it did not fail as expected: what it was fed to find (made-up sanitizer reports,
# say) must not reach a verbose log that is itself searched for the real thing.
#   scripts/expect-failure.sh [--status N] [--line TEXT]... [--lines-from FILE]... -- COMMAND [ARGUMENT]...
set -uo pipefail
status=1
lines=()
while [ $# -gt 0 ]; do
    case $1 in
    -h | --help)
        sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    --status) status=${2:?--status needs a number}; shift 2 ;;
    --line) lines+=("${2?--line needs a text}"); shift 2 ;;
    --lines-from)
        [ -r "${2:?--lines-from needs a file}" ] || { echo "expect-failure: cannot read $2" >&2; exit 2; }
        mapfile -t -O "${#lines[@]}" lines <"$2"
        shift 2
        ;;
    --) shift; break ;;
    *) echo "expect-failure: unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
done
[ $# -gt 0 ] || { echo "expect-failure: no command to run (see --help)" >&2; exit 2; }

output=$("$@" 2>&1)
got=$?
problems=()
[ "$got" -eq "$status" ] || problems+=("expect-failure: $1 exited with $got, not $status")
for line in "${lines[@]}"; do
    grep -qxF -- "$line" <<<"$output" || problems+=("expect-failure: $1 did not print: $line")
done
if [ ${#problems[@]} -eq 0 ]; then
    echo "expect-failure: $1 failed as expected ($(wc -l <<<"$output") line(s) of output, ${#lines[@]} expected line(s) seen)"
    exit 0
fi
printf '%s\n' "$output" "${problems[@]}"
exit 1
