# Sourced by the remote's benches across Tools/SlowLink (bench-remote-slowlink.sh, bench-remote-lost.sh,
# bench-remote-paced.sh):
# the check that the bench can run, the two network namespaces of the calling script's own, the studio
# document served, the studio started in the server's namespace, and the clean-up. The caller sets
# build and before, then work (a temporary folder), port, server_ns and phone_ns; the processes started
# are kept in link_pid, demo_pid and flood_pid.

link_pid=
demo_pid=
flood_pid=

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
