#!/usr/bin/env bash
# The phone's poll while 80 senders post valid commands (wpm_up) to the studio's remote, the studio
# serving a document of 4,665 scripts (a state of about 391 KB that every acknowledgement carries), two
# studios side by side in one run, inside a network namespace of its own whose loopback has a LAN's
# 1,500-byte MTU. Prints the phone's and its command's median, p95 and worst answer times and the
# studio's CPU.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
before=""
seconds=15
senders=80

usage() {
    cat <<EOF_USAGE
usage: scripts/bench-remote-commands.sh [--before PATH] [--build DIR] [--seconds S] [--senders N]

Writes a studio document of 4,665 scripts (DIR/bin/StudioDemo --write-document), then runs
Tools/RemoteFlood --flood commands against the StudioDemo at PATH ("before", optional) and
DIR/bin/StudioDemo ("after"), each serving a copy of that document in a temporary home, unpinned and
then pinned to two cores, in a network namespace (unshare --net --map-root-user) with a 1,500-byte MTU
on its loopback.

  --before PATH   a StudioDemo to compare with (e.g. an older build's)
  --build DIR     build folder holding bin/RemoteFlood and bin/StudioDemo (default: build)
  --seconds S     length of each flood (default: 15)
  --senders N     command senders (default: 80)
  --help          this text
  --in-namespace  (internal) already inside the namespace: run the floods
EOF_USAGE
}

while [ $# -gt 0 ]; do
    case "$1" in
    --before) before=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --senders) senders=$2; shift 2 ;;
    --help|-h) usage; exit 0 ;;
    --in-namespace) shift; in_namespace=1 ;;
    *) echo "bench-remote-commands: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done

. scripts/bench-remote-namespace.sh
bench_need_programs bench-remote-commands StudioDemo RemoteFlood
args=(--build "$build" --seconds "$seconds" --senders "$senders")
[ -n "$before" ] && args+=(--before "$before")
bench_enter_namespace "${args[@]}"
bench_sample_document
servers=()
[ -n "$before" ] && servers+=("$before")
servers+=("$build/bin/StudioDemo")
for server in "${servers[@]}"; do
    flood=("$build/bin/RemoteFlood" --server "$server" --studio-document "$document" --flood commands
        --senders "$senders" --addresses "$senders" --seconds "$seconds")
    QT_QPA_PLATFORM=offscreen bench_both_pinnings "$server" "" "${flood[@]}"
done
