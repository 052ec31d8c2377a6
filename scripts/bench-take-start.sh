#!/usr/bin/env bash
# Measures the first frames of short takes: each take is a fresh StudioDemo (the pattern camera,
# recording for a few tenths of a second), so each is the first take after the camera's start. For
# every file: whether it was made, the length it keeps, its frames, the longest gap between two
# frames within its first half-second, and how much of the asked length it lacks. Optional busy
# loops beside it load the machine; a second build runs interleaved with the first, take for take.
set -euo pipefail
cd "$(dirname "$0")/.."

builds=()
takes=20
seconds=0.4
busy=0
early=0.5
keep_files=""

usage() {
    cat <<EOF
usage: scripts/bench-take-start.sh [options]

Records TAKES takes of SECONDS each with build/bin/StudioDemo --camera pattern --record SECONDS,
each in a process and home of its own (so each is the first take after the camera starts), and
reads every file with ffprobe. Per take: the file made, the length it keeps, its frame count, the
longest gap between consecutive frames within its first EARLY seconds, the asked length it lacks
(asked - kept: the wait for its first frame plus what its end lost; the file's timeline starts at
its first frame, so it cannot tell the two apart) and the 1-minute load. Then per build: files
made, kept median and minimum, takes keeping at least SECONDS - 0.05 s, frames, the longest early
gap's median and worst, and the takes whose longest early gap is more than two frame intervals.

  --build DIR        build folder holding bin/StudioDemo (default: build); give it twice to
                     compare two builds, run interleaved take for take (the first is "before")
  --takes N          takes per build (default: 20)
  --seconds S        length of each take (default: 0.4)
  --busy N           busy loops started beside the takes and ended after them (default: 0; the
                     load then is whatever the machine has; check the load column)
  --early S          the start of the file whose gaps are looked at (default: 0.5)
  --keep DIR         keep the files, one folder per take, in DIR
  --help             this text
EOF
}

while [ $# -gt 0 ]; do
    case "$1" in
    --build) builds+=("$2"); shift 2 ;;
    --takes) takes=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --busy) busy=$2; shift 2 ;;
    --early) early=$2; shift 2 ;;
    --keep) keep_files=$2; shift 2 ;;
    --help|-h) usage; exit 0 ;;
    *) echo "bench-take-start: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done
[ ${#builds[@]} -eq 0 ] && builds=(build)
for b in "${builds[@]}"; do
    if [ ! -x "$b/bin/StudioDemo" ]; then
        echo "bench-take-start: $b/bin/StudioDemo not found; build it first" >&2
        exit 1
    fi
done
command -v ffprobe >/dev/null || { echo "bench-take-start: ffprobe is needed (apt-get install ffmpeg)" >&2; exit 1; }

work=$(mktemp -d)
busy_pids=()
cleanup() {
    for pid in "${busy_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq "$busy"); do
    (while :; do :; done) &
    busy_pids+=($!)
done
# The busy loops reach the load average over a minute; the first takes see less of it.
[ "$busy" -gt 0 ] && echo "bench-take-start: $busy busy loops beside the takes (pids ${busy_pids[*]})"

results=$work/results.tsv
: >"$results"
printf '%-8s %4s %5s %7s %6s %10s %9s %6s\n' build take file kept frames "early gap" lacking load
for take in $(seq "$takes"); do
    for index in "${!builds[@]}"; do
        b=${builds[$index]}
        label=$([ ${#builds[@]} -gt 1 ] && { [ "$index" -eq 0 ] && echo before || echo after; } || echo take)
        home=$work/$label-$take
        mkdir -p "$home"
        load=$(cut -d' ' -f1 /proc/loadavg)
        output=$(env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
            "$b/bin/StudioDemo" --camera pattern --record "$seconds" 2>"$home/stderr") && code=0 || code=$?
        file=$(printf '%s\n' "$output" | sed -n 's/^file: \(.*\) ([0-9.]* s, [0-9]* frames)$/\1/p' | tail -n1)
        line=$(python3 - "$file" "$seconds" "$early" "$code" <<'EOF'
import subprocess, sys
path, asked, early, code = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
if not path:
    print(f"no\t-\t0\t-\t-"); sys.exit()
def probe(entries):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", entries,
                          "-of", "csv=p=0", path], capture_output=True, text=True).stdout
    return [l.strip().rstrip(",") for l in out.splitlines() if l.strip()]
times = sorted(float(t) for t in probe("packet=pts_time") if t not in ("", "N/A"))
durations = probe("stream=duration")
kept = float(durations[0]) if durations and durations[0] != "N/A" else 0.0
gaps = [b - a for a, b in zip(times, times[1:]) if a - times[0] < early]
gap = max(gaps) * 1000 if gaps else 0.0
print(f"{'yes' if times else 'empty'}\t{kept:.3f}\t{len(times)}\t{gap:.1f}\t{(asked - kept) * 1000:.0f}")
EOF
)
        IFS=$'\t' read -r made kept frames gap lacking <<<"$line"
        [ "$code" -ne 0 ] && made="$made/exit$code"
        printf '%-8s %4s %5s %7s %6s %7s ms %6s ms %6s\n' "$label" "$take" "$made" "$kept" "$frames" "$gap" \
            "$lacking" "$load"
        printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$label" "$made" "$kept" "$frames" "$gap" "$load" >>"$results"
        if [ -n "$keep_files" ] && [ -n "$file" ]; then
            mkdir -p "$keep_files/$label-$take" && cp "$file" "$keep_files/$label-$take/"
        fi
        rm -rf "$home"
    done
done

python3 - "$results" "$seconds" <<'EOF'
import statistics, sys
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1]) if l.strip()]
asked = float(sys.argv[2])
interval_ms = 1000 / 30
print()
for label in dict.fromkeys(r[0] for r in rows):
    mine = [r for r in rows if r[0] == label]
    made = [r for r in mine if r[1].startswith("yes")]
    kept = [float(r[2]) for r in made]
    frames = [int(r[3]) for r in made]
    gaps = [float(r[4]) for r in made]
    loads = [float(r[5]) for r in mine]
    print(f"{label}: {len(made)} of {len(mine)} files"
          f" (load {min(loads):.1f}-{max(loads):.1f}, median {statistics.median(loads):.1f})")
    if not made:
        continue
    print(f"  kept: median {statistics.median(kept):.3f} s, min {min(kept):.3f} s;"
          f" takes >= {asked - 0.05:.2f} s: {sum(k >= asked - 0.05 - 1e-9 for k in kept)} of {len(mine)}")
    print(f"  frames: median {statistics.median(frames):g}, min {min(frames)}")
    print(f"  longest gap in the first 0.5 s: median {statistics.median(gaps):.1f} ms, worst {max(gaps):.1f} ms;"
          f" takes with one over two intervals ({2 * interval_ms:.1f} ms): "
          f"{sum(g > 2 * interval_ms + 1 for g in gaps)}")
EOF
