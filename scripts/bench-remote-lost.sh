#!/usr/bin/env bash
# The phone's poll beside peers whose answers never arrive, as phones gone out of Wi-Fi range: two
# network namespaces joined by Tools/SlowLink (a LAN-fast link) that loses every data segment the studio
# sends to the peers' addresses, while their handshakes, acknowledgements and resets pass (and, with
# --late-ms, reach the studio that much late, as from a peer that acknowledges its handshake late, which
# makes its retransmission time-out long). StudioDemo serves a document of 1,200 scripts (a state of about
# 100 KB) in one namespace; from the other, RemoteFlood sends 8 requests for the state from each of 16
# addresses (or each crowd of --crowds; asking again at once when closed) while its phone polls from an
# address whose segments pass. Two studios interleaved.
# Needs root (ip netns, /dev/net/tun); uses only the namespaces it makes and removes them at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
before=""
seconds=20
runs=2
late_ms=0
crowds="128:16"

usage() {
    cat <<EOF_USAGE
usage: scripts/bench-remote-lost.sh [--before DIR] [--build DIR] [--seconds S] [--runs N] [--late-ms MS]
                                    [--crowds "SENDERS:ADDRESSES..."]

Makes two network namespaces joined by Tools/SlowLink (DIR/bin/SlowLink) at 20 Mbit/s with a one-way
delay of 2-5 ms, losing the data segments sent to 10.77.1.0/24, serves a 1,200-script document with
StudioDemo in one and runs RemoteFlood --flood trickle (128 peers from 16 addresses of 10.77.1.0/24)
with its phone from 10.77.0.2 in the other, alternately against the StudioDemo of --before and this
build's, N times each (the measuring tools are always this build's).

  --before DIR   another build's bin folder holding StudioDemo (e.g. an older build's)
  --build DIR    build folder holding bin/StudioDemo, bin/RemoteFlood, bin/SlowLink (default: build)
  --seconds S    length of each run (default: 20)
  --runs N       runs of each studio (default: 2)
  --late-ms MS   what the peers send reaches the studio MS late (default: 0; 1500: a handshake
                 acknowledged 1.5 s late, a retransmission time-out of about 4.5 s)
  --crowds LIST  the lost peers of each run, SENDERS:ADDRESSES (default: "128:16"; e.g. "64:8 128:16")
  --help         this text
EOF_USAGE
}

while [ $# -gt 0 ]; do
    case "$1" in
    --before) before=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --late-ms) late_ms=$2; shift 2 ;;
    --crowds) crowds=$2; shift 2 ;;
    --help|-h) usage; exit 0 ;;
    *) echo "bench-remote-lost: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done

. scripts/bench-remote-link.sh
bench_begin bench-remote-lost zlost 8792 1200
bench_start_crowd_link zlo 200 --drop-data-to 10.77.1.0/24 --late-from "10.77.1.0/24=$late_ms"
bench_crowd_runs peers " whose answers never arrive, acknowledging ${late_ms} ms late"
