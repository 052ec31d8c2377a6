# Sourced by the remote's flood benchmarks (bench-remote-commands.sh, bench-remote-floods.sh): the
# network namespace they run in, and each flood run unpinned and then pinned.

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
# alike), each headed by SERVER and NOTE and showing the flood's last four lines.
bench_both_pinnings() { # SERVER NOTE COMMAND...
    local server=$1 note=$2
    shift 2
    echo "=== $server (unpinned)$note"
    "$@" | tail -4
    echo "=== $server (pinned to cores 0-1)$note"
    taskset -c 0,1 "$@" | tail -4
}
