# Sourced by the remote's flood benchmarks (bench-remote-commands.sh, bench-remote-floods.sh,
# bench-remote-trickle.sh): the check for the programs they run, the network namespace they run in, the
# studio's sample document, and each flood run unpinned and then pinned.

# Refuses to start, as NAME, without the PROGRAMs in $build/bin.
bench_need_programs() { # NAME PROGRAM...
    local name=$1 program
    shift
    for program in "$@"; do
        if [ ! -x "$build/bin/$program" ]; then
            echo "$name: $build/bin/$program not found; build first (cmake --build $build --target $*)" >&2
            exit 1
        fi
    done
}

# Writes the studio's large sample document into a temporary folder of its own (removed at exit) and
# sets document to its path.
bench_sample_document() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    document="$work/zunocam-store.json"
    QT_QPA_PLATFORM=offscreen HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
        XDG_CACHE_HOME="$work/cache" "$build/bin/StudioDemo" --write-document "$document"
}

# Outside the namespace (in_namespace unset): runs the calling script again inside a network namespace
# of its own (unshare --net --map-root-user) with --in-namespace and ARGUMENTS. Inside: gives its
# loopback a LAN's 1,500-byte MTU (the machine's own loopback is left alone).
bench_enter_namespace() { # ARGUMENT...
    if [ -z "${in_namespace:-}" ]; then
        exec unshare --net --map-root-user "$0" --in-namespace "$@"
    fi
    ip link set lo up mtu 1500
}

# Runs the flood COMMAND unpinned, as users run it, then pinned to two cores (server and senders
# alike), each headed by SERVER and NOTE and showing the flood's last five lines.
bench_both_pinnings() { # SERVER NOTE COMMAND...
    local server=$1 note=$2
    shift 2
    echo "=== $server (unpinned)$note"
    "$@" | tail -5
    echo "=== $server (pinned to cores 0-1)$note"
    taskset -c 0,1 "$@" | tail -5
}
