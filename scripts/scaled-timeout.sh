#!/usr/bin/env bash
# Runs a test's command within SECONDS stretched by ZUNO_TEST_TIME_SCALE (a factor from 1 to 100; 1 when
# unset or unusable), as every wait inside the tests is, so a slow or busy machine that stretches the
# waits does not meet a fixed limit around them. A command still running then is stopped (SIGTERM, then
# SIGKILL 10 s later) and the run fails with status 124 and a line that says so.
#   scripts/scaled-timeout.sh SECONDS -- COMMAND [ARGUMENT]...
set -uo pipefail
case ${1:-} in
-h | --help)
    sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
esac
[ $# -ge 3 ] && [ "$2" = -- ] && [[ $1 =~ ^[0-9]+$ ]] || {
    echo "scaled-timeout: SECONDS -- COMMAND [ARGUMENT]... (see --help)" >&2
    exit 2
}
limit=$(awk -v s="${ZUNO_TEST_TIME_SCALE:-1}" -v n="$1" \
    'BEGIN { if (!(s >= 1 && s <= 100)) s = 1; printf "%d", n * s }')
shift 2
timeout --kill-after=10 "$limit" "$@"
status=$?
[ $status -eq 124 ] && echo "scaled-timeout: $1 did not end within $limit s" >&2
exit $status
