#!/usr/bin/env bash
# The phone's poll beside readers that each sit behind a slow link of their own, as laptops that limit
# their own incoming traffic: two network namespaces joined by Tools/SlowLink (a LAN-fast shared link)
# on which each of the readers' addresses has a link of its own at --rate (50 kbit/s). StudioDemo serves
# the whole sample document (4,665 scripts, a state of about 391 KB) in one namespace; from the other,
# RemoteFlood sends 8 requests for the state from each of 60 addresses (or each crowd of --crowds), every
# reader taking what arrives as fast as its link brings it and asking again at once when closed or
# answered, while its phone polls from an address of the shared link. Two studios interleaved.
# Needs root (ip netns, /dev/net/tun); uses only the namespaces it makes and removes them at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
before=""
seconds=40
runs=1
rate=50
crowds="480:60"
poll_ms=250

usage() {
    cat <<EOF_USAGE
usage: scripts/bench-remote-paced.sh [--before DIR] [--build DIR] [--seconds S] [--runs N] [--rate KBIT]
                                     [--crowds "SENDERS:ADDRESSES..."] [--poll-ms MS]

Makes two network namespaces joined by Tools/SlowLink (DIR/bin/SlowLink) at 20 Mbit/s with a one-way
delay of 2-5 ms, on which every address of 10.77.1.0/24 has a link of its own at KBIT kbit/s, serves
the 4,665-script sample document with StudioDemo in one and runs RemoteFlood --flood trickle (readers
taking up to 64 KiB every 20 ms from a 4 KiB receive buffer, so as fast as their link brings it) from
those addresses, with its phone from 10.77.0.2, in the other, alternately against the StudioDemo of
--before and this build's, N times each (the measuring tools are always this build's).

  --before DIR   another build's bin folder holding StudioDemo (e.g. an older build's)
  --build DIR    build folder holding bin/StudioDemo, bin/RemoteFlood, bin/SlowLink (default: build)
  --seconds S    length of each run (default: 40)
  --runs N       runs of each studio (default: 1)
  --rate KBIT    each reader address's own link (default: 50)
  --crowds LIST  the readers of each run, SENDERS:ADDRESSES (default: "480:60"; e.g. "480:60 128:16")
  --poll-ms MS   how often the phone polls (default: 250; the page polls every 850)
  --help         this text
EOF_USAGE
}

while [ $# -gt 0 ]; do
    case "$1" in
    --before) before=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --crowds) crowds=$2; shift 2 ;;
    --poll-ms) poll_ms=$2; shift 2 ;;
    --help|-h) usage; exit 0 ;;
    *) echo "bench-remote-paced: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done

. scripts/bench-remote-link.sh
bench_begin bench-remote-paced zpaced 8793 4665
bench_start_crowd_link zpa 1000 --address-rate "10.77.1.0/24=$rate"
bench_crowd_runs readers ", each address behind its own $rate kbit/s link" --trickle-bytes 65536 --trickle-ms 20 \
    --poll-ms "$poll_ms"
