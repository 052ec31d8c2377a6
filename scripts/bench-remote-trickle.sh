#!/usr/bin/env bash
# The phone's poll beside peers that take their answer a trickle at a time: clients with a 4 KiB
# receive buffer that take 2 KB of the studio's 391 KB state every 0.9 s and ask again at once when
# closed (Tools/RemoteFlood --flood trickle), 8 from each of 60 addresses and 8 from each of 16. The
# studio (StudioDemo) serves a document of 4,665 scripts, in a network namespace of its own whose
# loopback has a LAN's 1,500-byte MTU; two studios interleaved, each flood unpinned and then pinned to
# two cores. Prints the phone's and its command's median, p95 and worst answer times.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
before=""
seconds=20

usage() {
    cat <<EOF_USAGE
usage: scripts/bench-remote-trickle.sh [--before PATH] [--build DIR] [--seconds S]

Writes a studio document of 4,665 scripts (DIR/bin/StudioDemo --write-document), then for each flood
(480 trickle readers on 60 addresses, 128 on 16) runs Tools/RemoteFlood --flood trickle against the
StudioDemo at PATH ("before", optional) and then DIR/bin/StudioDemo ("after"), unpinned and pinned to
two cores, in a network namespace (unshare --net --map-root-user) with a 1,500-byte MTU on its loopback.

  --before PATH   a StudioDemo to compare with (e.g. an older build's)
  --build DIR     build folder holding bin/RemoteFlood and bin/StudioDemo (default: build)
  --seconds S     length of each flood (default: 20)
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
    *) echo "bench-remote-trickle: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done

. scripts/bench-remote-namespace.sh
bench_need_programs bench-remote-trickle StudioDemo RemoteFlood
args=(--build "$build" --seconds "$seconds")
[ -n "$before" ] && args+=(--before "$before")
bench_enter_namespace "${args[@]}"
ulimit -n 65536 2>/dev/null || true
bench_sample_document
servers=()
[ -n "$before" ] && servers+=("$before")
servers+=("$build/bin/StudioDemo")
for crowd in "480 60" "128 16"; do
    set -- $crowd
    for server in "${servers[@]}"; do
        flood=("$build/bin/RemoteFlood" --server "$server" --studio-document "$document" --flood trickle
            --senders "$1" --addresses "$2" --seconds "$seconds")
        QT_QPA_PLATFORM=offscreen bench_both_pinnings "$server" ": $1 trickle readers on $2 addresses" "${flood[@]}"
    done
done
