#!/usr/bin/env bash
# Finds the sanitizer reports of a test run: the report files ASan and LSan left in REPORTS (asan.*),
# and the report lines in LOG (UBSan writes to stderr whatever log_path says). Prints the head of each
# (template names make stack lines long: the whole ones are in the files and the log). Exits 1 when it
# found a report, 0 when there is none, 2 when LOG cannot be read.
#   scripts/sanitizer-reports.sh LOG [REPORTS]
set -uo pipefail
case ${1:-} in
-h | --help)
    sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
esac
[ $# -ge 1 ] && [ $# -le 2 ] || { echo "sanitizer-reports: LOG [REPORTS] (see --help)" >&2; exit 2; }
log=$1
reports=${2:-}
[ -f "$log" ] && [ -r "$log" ] || { echo "sanitizer-reports: cannot read $log" >&2; exit 2; }

# Whether there is a report is asked of grep alone: in a pipeline, `head` stops reading after its lines
# and grep, cut off, fails the whole pipeline under pipefail however many reports it found. Every grep
# reads its input as text (-a): a test's raw output may put a NUL byte in the log, and grep would then
# say only "binary file matches" instead of the report.
found=0
if [ -n "$reports" ]; then
    for report in "$reports"/asan.*; do
        [ -e "$report" ] || continue
        echo "sanitize: report in $report:"
        grep -aE 'ERROR|SUMMARY|^ *#[0-9] ' "$report" | head -12 | cut -c1-240
        found=1
    done
fi
pattern='runtime error:|ERROR: (Address|Leak)Sanitizer|SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer'
if grep -aqE "$pattern" "$log"; then
    echo "sanitize: $(grep -acE "$pattern" "$log") report line(s) in $log, the first ones:"
    grep -anE "$pattern" "$log" | head -20 | cut -c1-240
    found=1
fi
if [ "$found" = 1 ]; then
    echo "sanitize: the sanitizers reported the errors above"
    exit 1
fi
exit 0
