#!/usr/bin/env bash
# The phone's answer times under the remote's floods, two servers side by side in one run, inside a
# network namespace of its own whose loopback has a LAN's 1,500-byte MTU (the machine's own loopback is
# left alone): 128 clients that never read a large 404 (one address, 64, 128), and reconnecting slow
# heads (2,000 and 500 from as many addresses, 600 from 60).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
before=""
seconds=15

usage() {
    cat <<EOF_USAGE
usage: scripts/bench-remote-floods.sh [--before PATH] [--build DIR] [--seconds S]

Runs Tools/RemoteFlood (DIR/bin/RemoteFlood) against the RemoteDemo at PATH ("before", optional) and
DIR/bin/RemoteDemo ("after"), one after the other for each flood, unpinned and then pinned to two
cores, in a network namespace (unshare --net --map-root-user) with a 1,500-byte MTU on its loopback.
Prints the senders' line and the phone's and the command's median, p95 and worst answer times.

  --before PATH   a RemoteDemo to compare with (e.g. an older build's)
  --build DIR     build folder holding bin/RemoteFlood and bin/RemoteDemo (default: build)
  --seconds S     length of each flood (default: 15)
  --help          this text
  --in-namespace  (internal) already inside the namespace: run the floods
EOF_USAGE
}

while [ $# -gt 0 ]; do
    case "$1" in
    --before) before=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --help|-h) usage; exit 0 ;;
    --in-namespace) shift; in_namespace=1 ;;
    *) echo "bench-remote-floods: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done

. scripts/bench-remote-namespace.sh
args=(--build "$build" --seconds "$seconds")
[ -n "$before" ] && args+=(--before "$before")
bench_enter_namespace "${args[@]}"
servers=()
[ -n "$before" ] && servers+=("$before")
servers+=("$build/bin/RemoteDemo")
# Each flood against each server, unpinned and pinned.
run() {
    for server in "${servers[@]}"; do
        bench_both_pinnings "$server" ": $*" "$build/bin/RemoteFlood" --server "$server" --seconds "$seconds" "$@"
    done
}
run --flood silent --senders 128 --addresses 1 --hold-ms 20000
run --flood silent --senders 128 --addresses 64 --hold-ms 20000
run --flood silent --senders 128 --addresses 128 --hold-ms 20000
run --flood slowheads --senders 2000 --addresses 2000
run --flood slowheads --senders 500 --addresses 500
run --flood slowheads --senders 600 --addresses 60
