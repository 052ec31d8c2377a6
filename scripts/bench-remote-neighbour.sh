#!/usr/bin/env bash
# A phone beside a neighbour on the same home network: the studio (StudioDemo, a document of 1,200
# scripts, a state of about 100 KB) in one network namespace, and in the other, behind one LAN-fast link
# (Tools/SlowLink), a neighbour on a slow Wi-Fi of its own (what the studio sends it paced by a token
# bucket) that keeps 8 requests for the state going (each read as fast as its Wi-Fi brings it, asked
# again at once) and a phone that polls the state once a second and sends a command every 2.5 s. Over IPv6 (ULA addresses of one /64: the studio fd00::1, the neighbour fd00::2,
# the phone fd00::3) and over IPv4 (10.77.0.1, .2, .3) alike. Prints the phone's polls and commands: how
# many, their statuses, their answer times.
# Needs root (ip netns, /dev/net/tun); uses only the namespaces it makes and removes them at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
before=""
seconds=25
rate=20000
neighbour_rate=200
families="6 4"
scripts=1200

usage() {
    cat <<EOF_USAGE
usage: scripts/bench-remote-neighbour.sh [--before DIR] [--build DIR] [--seconds S] [--rate KBIT]
                                         [--neighbour-rate KBIT] [--families "6 4"] [--scripts N]

Joins two network namespaces by Tools/SlowLink (DIR/bin/SlowLink) at KBIT kbit/s, paces what the studio
sends the neighbour's addresses to --neighbour-rate (an HTB class on the studio's side), serves a
document of N scripts with StudioDemo in one and, from the other, runs a neighbour's 8 requests for the
state beside
a phone polling once a second and sending a command every 2.5 s, for S seconds, over each address family
of --families; with --before, against that build's StudioDemo first (the link is always this build's).

  --before DIR    another build's bin folder holding StudioDemo (e.g. an older build's)
  --build DIR     build folder holding bin/StudioDemo, bin/RemoteFlood, bin/SlowLink (default: build)
  --seconds S     length of each run (default: 25, at most 120)
  --rate KBIT     the shared link's rate (default: 20000)
  --neighbour-rate KBIT  what the studio sends the neighbour, at most (default: 200)
  --families LIST address families to run, 6 and/or 4 (default: "6 4")
  --scripts N     scripts of the served document (default: 1,200)
  --help          this text
EOF_USAGE
}

while [ $# -gt 0 ]; do
    case "$1" in
    --before) before=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --neighbour-rate) neighbour_rate=$2; shift 2 ;;
    --families) families=$2; shift 2 ;;
    --scripts) scripts=$2; shift 2 ;;
    --help|-h) usage; exit 0 ;;
    *) echo "bench-remote-neighbour: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done
[ "$seconds" -ge 1 ] && [ "$seconds" -le 120 ] || { echo "bench-remote-neighbour: --seconds 1..120" >&2; exit 2; }

. scripts/bench-remote-link.sh
bench_begin bench-remote-neighbour znb 8795 "$scripts"

"$build/bin/SlowLink" --a "znb0@$server_ns" --b "znb1@$phone_ns" --rate "$rate" --delay 2-5 --queue-ms 1000 \
    --seconds 3600 >"$work/link.log" 2>&1 &
link_pid=$!
for _ in $(seq 100); do grep -q '^ready' "$work/link.log" && break; sleep 0.1; done
grep -q '^ready' "$work/link.log" || { cat "$work/link.log" >&2; exit 1; }
ip -n "$server_ns" addr add 10.77.0.1/24 dev znb0
ip -n "$server_ns" addr add fd00::1/64 dev znb0 nodad
ip -n "$server_ns" link set znb0 up mtu 1500
for host in 2 3; do
    ip -n "$phone_ns" addr add "10.77.0.$host/24" dev znb1
    ip -n "$phone_ns" addr add "fd00::$host/64" dev znb1 nodad
done
ip -n "$phone_ns" link set znb1 up mtu 1500
# The neighbour's own slow Wi-Fi: what the studio sends its addresses is paced; the phone's is not.
tc -n "$server_ns" qdisc add dev znb0 root handle 1: htb default 10
tc -n "$server_ns" class add dev znb0 parent 1: classid 1:10 htb rate "${rate}kbit"
tc -n "$server_ns" class add dev znb0 parent 1: classid 1:20 htb rate "${neighbour_rate}kbit"
tc -n "$server_ns" filter add dev znb0 parent 1: protocol ipv6 prio 1 u32 match ip6 dst fd00::2/128 flowid 1:20
tc -n "$server_ns" filter add dev znb0 parent 1: protocol ip prio 2 u32 match ip dst 10.77.0.2/32 flowid 1:20

# The neighbour's requests and the phone's polls and commands, for SECONDS, from the phone's namespace.
cat >"$work/neighbour.py" <<'EOF_PY'
import socket, statistics, sys, threading, time

family, server, port, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
neighbour, phone, commander = sys.argv[5], sys.argv[6], sys.argv[6]
af = socket.AF_INET6 if family == "6" else socket.AF_INET
host = f"[{server}]:{port}" if family == "6" else f"{server}:{port}"
end = time.monotonic() + seconds
poll = f"GET /api/state HTTP/1.1\r\nHost: {host}\r\n\r\n".encode()
body = b'{"command":"toggle"}'
command = (f"POST /api/command HTTP/1.1\r\nHost: {host}\r\nContent-Type: application/json\r\n"
           f"Content-Length: {len(body)}\r\n\r\n").encode() + body

def exchange(source, request, timeout=30):
    try:
        s = socket.socket(af, socket.SOCK_STREAM)
        s.settimeout(timeout)
        s.bind((source, 0))
        s.connect((server, port))
        s.sendall(request)
        answer = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            answer += chunk
        s.close()
    except OSError:
        return 0
    return int(answer[9:12]) if answer.startswith(b"HTTP/1.1 ") and len(answer) >= 12 else 0

neighbour_answers = [0]
def neighbour_loop():
    while time.monotonic() < end:
        if exchange(neighbour, poll, timeout=max(1, end - time.monotonic())) == 200:
            neighbour_answers[0] += 1

def paced(source, request, every, results):
    asked = time.monotonic()
    while asked < end:
        status = exchange(source, request)
        answered = time.monotonic()
        results.append((status, (answered - asked) * 1000))
        asked = max(asked + every, answered)
        time.sleep(max(0, asked - time.monotonic()))

threads = [threading.Thread(target=neighbour_loop, daemon=True) for _ in range(8)]
for t in threads:
    t.start()
time.sleep(1)
polls, commands = [], []
c = threading.Thread(target=paced, args=(commander, command, 2.5, commands))
c.start()
paced(phone, poll, 1.0, polls)
c.join()
# The neighbour's answers still on their way end with the run (its threads are daemons).

def line(name, results):
    statuses = {}
    for status, _ in results:
        statuses[status] = statuses.get(status, 0) + 1
    times = sorted(ms for _, ms in results)
    said = ", ".join(f"{k if k else 'no answer'} {v}" for k, v in sorted(statuses.items()))
    median = statistics.median(times) if times else 0
    print(f"{name}: {len(results)} sent, {said}; answered in median {median:.0f} ms, "
          f"max {max(times) if times else 0:.0f} ms")
line("phone polls", polls)
line("phone commands", commands)
print(f"neighbour: {neighbour_answers[0]} answers whole")
EOF_PY

servers=()
[ -n "$before" ] && servers+=("before:$before/StudioDemo")
servers+=("after:$build/bin/StudioDemo")
echo "=== link at $rate kbit/s, the neighbour's own at $neighbour_rate kbit/s; runs of $seconds s; the neighbour keeps 8 requests for the state going"
for family in $families; do
    if [ "$family" = 6 ]; then addresses=(fd00::1 fd00::2 fd00::3); else addresses=(10.77.0.1 10.77.0.2 10.77.0.3); fi
    for entry in "${servers[@]}"; do
        echo "--- IPv$family, ${entry%%:*} (${entry#*:}): studio ${addresses[0]}, neighbour ${addresses[1]}, phone ${addresses[2]}"
        bench_start_studio "${entry#*:}"
        echo "    state: $(wc -c <"$work/state.json") bytes"
        ip netns exec "$phone_ns" python3 "$work/neighbour.py" "$family" "${addresses[0]}" "$port" "$seconds" \
            "${addresses[1]}" "${addresses[2]}" | sed 's/^/    /'
        bench_stop "$demo_pid"
        demo_pid=
    done
done
bench_stop "$link_pid"
link_pid=
