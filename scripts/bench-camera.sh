#!/usr/bin/env bash
# Before/after figures of the camera and the recorder, from one run, the two builds interleaved run for
# run: Start Camera to the first picture (first and second start), back-to-back takes started as the
# last one's stop completes, and the resident memory through start/stop cycles. The "before" build's
# CameraStartBench is compiled here from this tree's source against that build's libraries (its own
# headers and flags), so both measure through the same calls.
set -euo pipefail
cd "$(dirname "$0")/.."

before=""
after=build
mode=""
repeats=3
busy=0
bench_args=()

usage() {
    cat <<EOF
usage: scripts/bench-camera.sh --before DIR [--after DIR] [--repeats N] [--busy N] MODE [BENCH OPTIONS]

Runs Tools/CameraStartBench MODE (start, takes or memory; see CameraStartBench --help for its
options, given after MODE) with the build in DIR ("before": a configured and built build folder of
another tree; its CameraStartBench is compiled into a temporary folder from this tree's source with
that build's flags and linked with its libraries) and with this tree's build (--after, default:
build), alternating, REPEATS times each.

  --before DIR   the build to compare with (required)
  --after DIR    this tree's build folder holding bin/CameraStartBench (default: build)
  --repeats N    runs of each build (default: 3)
  --busy N       busy loops beside the runs, ended after them (default: 0)
  --help         this text
EOF
}

while [ $# -gt 0 ]; do
    case "$1" in
    --before) before=$2; shift 2 ;;
    --after) after=$2; shift 2 ;;
    --repeats) repeats=$2; shift 2 ;;
    --busy) busy=$2; shift 2 ;;
    --help|-h) usage; exit 0 ;;
    start|takes|memory) mode=$1; shift; bench_args=("$@"); break ;;
    *) echo "bench-camera: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done
[ -n "$before" ] && [ -n "$mode" ] || { usage >&2; exit 2; }
[ -x "$after/bin/CameraStartBench" ] || { echo "bench-camera: $after/bin/CameraStartBench not found; build it first" >&2; exit 1; }
[ -f "$before/compile_commands.json" ] && [ -f "$before/build.ninja" ] \
    || { echo "bench-camera: $before is not a configured Ninja build folder" >&2; exit 1; }

work=$(mktemp -d)
busy_pids=()
cleanup() {
    for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# The before build's CameraStartBench: CaptureDemo's compile flags and link line in that build, with
# this tree's source; kept in the temporary folder under that build's name while the source is older.
cached=${TMPDIR:-/tmp}/bench-camera-$(printf '%s' "$(cd "$before" && pwd)" | md5sum | cut -c1-12)
if [ ! -x "$cached" ] || [ Tools/CameraStartBench/CameraStartBench.cpp -nt "$cached" ]; then
python3 - "$before" "$PWD/Tools/CameraStartBench/CameraStartBench.cpp" "$cached" <<'EOF'
import json, os, re, shlex, subprocess, sys
build, source, output = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
entry = next(e for e in json.load(open(os.path.join(build, "compile_commands.json")))
             if e["file"].endswith("Tools/CaptureDemo/CaptureDemo.cpp"))
args = shlex.split(entry["command"])
compile_args, skip = [], False
for a in args:
    if skip:
        skip = False
        continue
    if a in ("-o", "-MF", "-MT"):
        skip = True
        continue
    if a in ("-c", "-MD") or a == entry["file"] or a.endswith("ccache"):
        continue
    compile_args.append(a)
obj = output + ".o"
subprocess.run(compile_args + ["-c", source, "-o", obj], cwd=entry["directory"], check=True)
ninja = open(os.path.join(build, "build.ninja")).read()
block = re.search(r"^build bin/CaptureDemo: .*?\n((?:  .*\n)+)", ninja, re.M).group(1)
libs = re.search(r"^  LINK_LIBRARIES = (.*)$", block, re.M).group(1)
flags = re.search(r"^  LINK_FLAGS = (.*)$", block, re.M)
subprocess.run([compile_args[0], obj, "-o", output] + (shlex.split(flags.group(1)) if flags else [])
               + shlex.split(libs), cwd=build, check=True)
EOF
fi

for _ in $(seq "$busy"); do
    (while :; do :; done) &
    busy_pids+=($!)
done
[ "$busy" -gt 0 ] && echo "bench-camera: $busy busy loops beside the runs" && sleep 5
for run in $(seq "$repeats"); do
    for label in before after; do
        bin=$cached
        [ "$label" = after ] && bin=$after/bin/CameraStartBench
        echo "== $label, run $run (load $(cut -d' ' -f1 /proc/loadavg))"
        env QT_QPA_PLATFORM=offscreen "$bin" "$mode" "${bench_args[@]}" | sed "s/^/$label: /"
    done
done
