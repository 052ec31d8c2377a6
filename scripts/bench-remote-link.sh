# Sourced by the remote's benches across Tools/SlowLink (bench-remote-slowlink.sh, bench-remote-lost.sh,
# bench-remote-paced.sh):
# the check that the bench can run, the two network namespaces of the calling script's own, the studio
# document served, the studio started in the server's namespace, and the clean-up. The caller sets
# build and before, then calls bench_begin (which sets work, port, server_ns and phone_ns); the processes
# started are kept in link_pid, demo_pid and flood_pid.

link_pid=
demo_pid=
flood_pid=

# Checks, as NAME, that the bench can run, then makes its temporary folder, the namespaces
# PREFIX-server-PID and PREFIX-phone-PID (removed at exit) and the document of SCRIPTS scripts served on
# PORT.
bench_begin() { # NAME PREFIX PORT SCRIPTS
    bench_check "$1"
    work=$(mktemp -d)
    server_ns=$2-server-$$
    phone_ns=$2-phone-$$
    port=$3
    trap bench_cleanup EXIT
    bench_write_document "$4"
    bench_make_namespaces
    ulimit -n 65536 2>/dev/null || true
}

# Refuses to start, as NAME, without root (namespaces, /dev/net/tun) or the tools of $build and $before.
bench_check() { # NAME
    if [ "$(id -u)" != 0 ]; then
        echo "$1: needs root (ip netns, /dev/net/tun)" >&2
        exit 1
    fi
    for tool in StudioDemo RemoteFlood SlowLink; do
        [ -x "$build/bin/$tool" ] || { echo "$1: $build/bin/$tool not found; build it first" >&2; exit 1; }
    done
    [ -z "$before" ] || [ -x "$before/StudioDemo" ] || { echo "$1: no $before/StudioDemo" >&2; exit 1; }
}

bench_stop() { # PID (none: nothing)
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

bench_cleanup() {
    bench_stop "$flood_pid"
    bench_stop "$demo_pid"
    bench_stop "$link_pid"
    ip netns del "$server_ns" 2>/dev/null || true
    ip netns del "$phone_ns" 2>/dev/null || true
    rm -rf "$work"
}

# Writes $work/document.json: the first SCRIPTS scripts of the studio's large sample document.
bench_write_document() { # SCRIPTS
    "$build/bin/StudioDemo" --write-document "$work/large.json" >/dev/null
    python3 - "$work/large.json" "$work/document.json" "$1" <<'EOF_PY'
import json, sys
document = json.load(open(sys.argv[1]))
document["scripts"] = document["scripts"][:int(sys.argv[3])]
json.dump(document, open(sys.argv[2], "w"), indent=2, ensure_ascii=False)
EOF_PY
}

# Makes both namespaces, their loopback up with a LAN's 1,500-byte MTU.
bench_make_namespaces() {
    ip netns add "$server_ns"
    ip netns add "$phone_ns"
    ip -n "$server_ns" link set lo up mtu 1500
    ip -n "$phone_ns" link set lo up mtu 1500
}

# Serves the document with the StudioDemo DEMO in the server's namespace, on an empty home of its own;
# returns once it answers, its state in $work/state.json.
bench_start_studio() { # DEMO
    rm -rf "$work/home"
    mkdir -p "$work/home/.local/share/ZunoCam"
    cp "$work/document.json" "$work/home/.local/share/ZunoCam/zunocam-store.json"
    ip netns exec "$server_ns" env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
        XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache" QT_QPA_PLATFORM=offscreen \
        "$1" --remote "$port" >"$work/demo.log" 2>&1 &
    demo_pid=$!
    for _ in $(seq 100); do
        ip netns exec "$server_ns" curl -fsS -o "$work/state.json" "http://127.0.0.1:$port/api/state" 2>/dev/null && break
        sleep 0.1
    done
}

# Joins the namespaces by SlowLink (devices PREFIX0 and PREFIX1, LAN-fast, with the EXTRA options of the
# caller's bench), the studio at 10.77.0.1, the phone at 10.77.0.2 and, on the phone's side, the
# addresses 10.77.1.1 onwards that the largest crowd of $crowds ("SENDERS:ADDRESSES ...") needs.
bench_start_crowd_link() { # PREFIX QUEUE_MS EXTRA...
    local prefix=$1 queue_ms=$2 most=0 crowd host
    shift 2
    "$build/bin/SlowLink" --a "${prefix}0@$server_ns" --b "${prefix}1@$phone_ns" --rate 20000 --delay 2-5 \
        --queue-ms "$queue_ms" "$@" --seconds 3600 >"$work/link.log" 2>&1 &
    link_pid=$!
    for _ in $(seq 100); do grep -q '^ready' "$work/link.log" && break; sleep 0.1; done
    grep -q '^ready' "$work/link.log" || { cat "$work/link.log" >&2; exit 1; }
    ip -n "$server_ns" addr add 10.77.0.1/16 dev "${prefix}0"
    ip -n "$server_ns" link set "${prefix}0" up mtu 1500
    ip -n "$phone_ns" addr add 10.77.0.2/16 dev "${prefix}1"
    for crowd in $crowds; do [ "${crowd#*:}" -gt "$most" ] && most=${crowd#*:}; done
    for host in $(seq 1 "$most"); do ip -n "$phone_ns" addr add "10.77.1.$host/32" dev "${prefix}1"; done
    ip -n "$phone_ns" link set "${prefix}1" up mtu 1500
}

# For each of $runs runs and each crowd of $crowds, the studio of --before and then this build's: serves
# the document and runs RemoteFlood's trickle flood from the crowd's addresses with the FLOOD options,
# beside its phone, headed by "--- run R, which (demo): SENDERS <what> ADDRESSES <how>". Stops the link.
bench_crowd_runs() { # WHAT HOW FLOOD...
    local what=$1 how=$2 run crowd entry servers=()
    shift 2
    [ -n "$before" ] && servers+=("before:$before/StudioDemo")
    servers+=("after:$build/bin/StudioDemo")
    for run in $(seq "$runs"); do
        for crowd in $crowds; do
            for entry in "${servers[@]}"; do
                echo "--- run $run, ${entry%%:*} (${entry#*:}): ${crowd%%:*} $what on ${crowd#*:} addresses$how"
                bench_start_studio "${entry#*:}"
                ip netns exec "$phone_ns" "$build/bin/RemoteFlood" --connect "10.77.0.1:$port" --flood trickle \
                    --senders "${crowd%%:*}" --addresses "${crowd#*:}" --from 10.77.1.1 "$@" \
                    --seconds "$seconds" 2>&1 | tail -5 | sed 's/^/    /'
                bench_stop "$demo_pid"
                demo_pid=
            done
        done
    done
    bench_stop "$link_pid"
    link_pid=
    sed 's/^/    link: /' "$work/link.log" | tail -2
}
