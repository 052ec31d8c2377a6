#!/usr/bin/env bash
# A phone on a slow Wi-Fi polling the studio's LAN remote, through a real slow link between two network
# namespaces (Tools/SlowLink: two TUN devices and a forwarder that paces the packets; this kernel has no
# netem): StudioDemo serves a document of 1,200 scripts (a state of about 100 KB) in one namespace, the
# phone (RemoteFlood --flood none) polls it from the other, alone and beside floods sent inside the
# server's namespace from other addresses (500 reconnecting slow heads; 128 clients that never read the
# state they asked for).
# Prints, for each rate and each flood, how many of the phone's answers came whole and how many were
# cut (and how those ended), its answer times, and the loopback phone's answer times under the flood.
# Needs root (ip netns, /dev/net/tun); uses only the namespaces it makes and removes them at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
before=""
seconds=30
slow_seconds=90
rates="1000 100"
delay=40-80
queue_ms=1000
floods="none slowheads unread"
scripts=1200

usage() {
    cat <<EOF_USAGE
usage: scripts/bench-remote-slowlink.sh [--before DIR] [--build DIR] [--seconds S] [--slow-seconds S]
                                        [--rates "KBIT..."] [--delay MS-MS] [--queue-ms MS]
                                        [--floods "KIND..."] [--scripts N]

Makes two network namespaces joined by Tools/SlowLink (DIR/bin/SlowLink) at each rate, serves a
1,200-script document with StudioDemo in one and polls it with RemoteFlood from the other, for each
flood: none (the phone alone), slowheads (500 reconnecting slow heads from 500 addresses) and unread
(128 clients from 128 addresses that ask for the state and never read it, each held 20 s; silent: the
same asking for a 404), the floods sent over loopback inside the server's namespace. With --before, the same runs against that build's StudioDemo
first (the measuring tools are always this build's).

  --before DIR      another build's bin folder holding StudioDemo (e.g. an older build's)
  --build DIR       build folder holding bin/StudioDemo, bin/RemoteFlood, bin/SlowLink (default: build)
  --seconds S       length of each run above 500 kbit/s (default: 30)
  --slow-seconds S  length of each run at 500 kbit/s and below (default: 90; at most 120)
  --rates LIST      link rates in kbit/s (default: "1000 100")
  --delay MS-MS     one-way delay range of the link (default: 40-80)
  --queue-ms MS     the link's queue bound (default: 1000)
  --floods LIST     floods to run beside the phone (default: "none slowheads unread")
  --scripts N       scripts of the served document (default: 1,200, a state of about 100 KB; 4665, the
                    whole sample document, about 391 KB)
  --help            this text
EOF_USAGE
}

while [ $# -gt 0 ]; do
    case "$1" in
    --before) before=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --slow-seconds) slow_seconds=$2; shift 2 ;;
    --rates) rates=$2; shift 2 ;;
    --delay) delay=$2; shift 2 ;;
    --queue-ms) queue_ms=$2; shift 2 ;;
    --floods) floods=$2; shift 2 ;;
    --scripts) scripts=$2; shift 2 ;;
    --help|-h) usage; exit 0 ;;
    *) echo "bench-remote-slowlink: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done

. scripts/bench-remote-link.sh
bench_begin bench-remote-slowlink zslow 8791 "$scripts"

# Brings the link up at a rate; the devices go when SlowLink ends.
start_link() { # kbit
    "$build/bin/SlowLink" --a "zsl0@$server_ns" --b "zsl1@$phone_ns" --rate "$1" --delay "$delay" \
        --queue-ms "$queue_ms" --seconds 3600 >"$work/link.log" 2>&1 &
    link_pid=$!
    for _ in $(seq 100); do grep -q '^ready' "$work/link.log" && break; sleep 0.1; done
    grep -q '^ready' "$work/link.log" || { cat "$work/link.log" >&2; exit 1; }
    ip -n "$server_ns" addr add 10.77.0.1/24 dev zsl0
    ip -n "$server_ns" link set zsl0 up mtu 1500
    ip -n "$phone_ns" addr add 10.77.0.2/24 dev zsl1
    ip -n "$phone_ns" link set zsl1 up mtu 1500
}

# Serves the document with a StudioDemo in the server's namespace and says how large its state is.
start_studio() { # demo
    bench_start_studio "$1"
    local scripts
    scripts=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["scripts"]))' "$work/state.json")
    echo "    state: $(wc -c <"$work/state.json") bytes, $scripts scripts"
}

for rate in $rates; do
    length=$seconds
    [ "$rate" -le 500 ] && length=$slow_seconds
    start_link "$rate"
    echo "=== link at $rate kbit/s, one-way delay $delay ms, queue $queue_ms ms; runs of $length s"
    servers=()
    [ -n "$before" ] && servers+=("before:$before/StudioDemo")
    servers+=("after:$build/bin/StudioDemo")
    for entry in "${servers[@]}"; do
        label=${entry%%:*}
        demo=${entry#*:}
        for flood in $floods; do
            echo "--- $label ($demo), flood: $flood"
            start_studio "$demo"
            case $flood in
            none) args=() ;;
            slowheads) args=(--flood slowheads --senders 500 --addresses 500) ;;
            silent|unread) args=(--flood "$flood" --senders 128 --addresses 128 --hold-ms 20000) ;;
            *) args=(--flood "$flood") ;;
            esac
            if [ ${#args[@]} -gt 0 ]; then
                ip netns exec "$server_ns" "$build/bin/RemoteFlood" --connect "127.0.0.1:$port" \
                    --seconds "$length" "${args[@]}" >"$work/flood.log" 2>&1 &
                flood_pid=$!
            fi
            ip netns exec "$phone_ns" "$build/bin/RemoteFlood" --connect "10.77.0.1:$port" --flood none \
                --seconds "$length" >"$work/phone.log" 2>&1 || true
            grep -E '^(phone|command)' "$work/phone.log" | sed 's/^/    slow /'
            if [ -n "$flood_pid" ]; then
                wait "$flood_pid" || true
                flood_pid=
                grep -E '^(senders|phone:)' "$work/flood.log" | sed 's/^/    loopback /'
            fi
            bench_stop "$demo_pid"
            demo_pid=
        done
    done
    bench_stop "$link_pid"
    link_pid=
    sed 's/^/    link: /' "$work/link.log" | tail -2
done
