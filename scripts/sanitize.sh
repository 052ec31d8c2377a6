#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan into build-sanitize/ and runs the suite there, in
# the test session. Fails on a failing test and on any sanitizer report, also one from a program a test
# starts: every report stops its process, ASan's and LSan's also land in build-sanitize/reports/, and
# UBSan's (on stderr whatever log_path says) are looked for in the log of the whole run,
# build-sanitize/sanitize.log (scripts/sanitizer-reports.sh finds both). Extra arguments go to ctest
# (for example -L neural).
#   scripts/sanitize.sh [CTEST ARGUMENT]...      (ZUNO_JOBS: parallel builds and tests, default nproc)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
case ${1:-} in
-h | --help)
    sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
esac
build=build-sanitize
jobs=${ZUNO_JOBS:-$(nproc)}
scripts/setup.sh || exit 2
if [ ! -f $build/build.ninja ]; then
    cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUNO_SANITIZE=address,undefined >/dev/null || exit 2
fi
# Test discovery runs the test programs while building: no leak check there, only in the run below.
ASAN_OPTIONS=detect_leaks=0 cmake --build $build --parallel "$jobs" || exit 2

reports=$PWD/$build/reports
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:log_path=$reports/asan
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
log=$build/sanitize.log
start=$(date +%s)
scripts/test-session.sh ctest --test-dir $build --output-on-failure --verbose --timeout 900 -j "$jobs" "$@" >"$log" 2>&1
status=$?
echo "sanitize: ctest took $(($(date +%s) - start)) s (whole log: $log)"
sed -n '/tests passed, /,$p' "$log"
scripts/sanitizer-reports.sh "$log" "$reports"
case $? in
0) ;;
1) exit 1 ;;
*) echo "sanitize: could not look for sanitizer reports"; exit 2 ;;
esac
[ "$status" = 0 ] && echo "sanitize: no sanitizer report"
exit "$status"
