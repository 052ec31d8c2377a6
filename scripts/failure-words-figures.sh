#!/usr/bin/env bash
# Prints the words of the failures a user meets on a refusing disk or a taken port, from each build, under
# each LANGUAGE and in each studio language, side by side: a recording into a read-only recordings folder
# and the LAN remote on a port another program holds (StudioDemo), a snapshot saved into a read-only
# folder and onto a full disk, and the wallet's sign-out in a folder that refuses new files
# (FailureWordsDemo, where the build has it). Needs root (tmpfs mounts, an immutable folder).
set -euo pipefail
cd "$(dirname "$0")/.."

builds=()
languages=(en tr)

usage() {
    cat <<EOF
usage: scripts/failure-words-figures.sh [--build DIR]... [--language CODE]...

For each build DIR (holding bin/StudioDemo and, optionally, bin/FailureWordsDemo; give it twice to
compare two builds, the first being "before"), each LANGUAGE value and each studio language (en, tr):
  record   StudioDemo --camera pattern --record 1, its recordings folder a read-only tmpfs
  remote   StudioDemo --remote PORT --loopback, PORT held by another program
  words    FailureWordsDemo: a snapshot into a read-only tmpfs and onto a full one, the wallet's
           sign-out in an immutable folder (it says both studio languages itself)
Each line: build, LANGUAGE, studio language, case, the words the user is shown.

  --build DIR        build folder (default: build)
  --language CODE    a LANGUAGE value to run under (default: en and tr); may be given again
  --help             this text
EOF
}

given_languages=()
while [ $# -gt 0 ]; do
    case "$1" in
    --build) builds+=("$2"); shift 2 ;;
    --language) given_languages+=("$2"); shift 2 ;;
    --help | -h) usage; exit 0 ;;
    *) echo "failure-words-figures: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done
[ ${#builds[@]} -eq 0 ] && builds=(build)
[ ${#given_languages[@]} -gt 0 ] && languages=("${given_languages[@]}")
for b in "${builds[@]}"; do
    [ -x "$b/bin/StudioDemo" ] || { echo "failure-words-figures: $b/bin/StudioDemo not found" >&2; exit 1; }
done
[ "$(id -u)" = 0 ] || { echo "failure-words-figures: needs root (mounts)" >&2; exit 1; }

work=$(mktemp -d)
mounts=()
holder=""
cleanup() {
    [ -n "$holder" ] && kill "$holder" 2>/dev/null || true
    for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

mount_tmpfs() { # DIR OPTIONS
    mkdir -p "$1"
    mount -t tmpfs -o "$2" tmpfs "$1"
    mounts+=("$1")
}

readonly_dir=$work/read-only
full_dir=$work/full
wallet_dir=$work/wallet
mount_tmpfs "$readonly_dir" ro,size=1m
mount_tmpfs "$full_dir" size=16k
head -c 1m /dev/zero >"$full_dir/filler" 2>/dev/null || true
mount_tmpfs "$wallet_dir" size=1m

# A port another program listens on, on the loopback address the remote takes with --loopback.
port_file=$work/port
python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(1)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
time.sleep(3600)' "$port_file" &
holder=$!
for _ in $(seq 50); do [ -s "$port_file" ] && break; sleep 0.1; done
port=$(cat "$port_file")

label_of() { # INDEX
    if [ ${#builds[@]} -gt 1 ]; then [ "$1" -eq 0 ] && echo before || echo after; else echo build; fi
}

printf '%-7s %-8s %-6s %-28s %s\n' build LANGUAGE studio case words
for index in "${!builds[@]}"; do
    b=${builds[$index]}
    label=$(label_of "$index")
    for language in "${languages[@]}"; do
        for studio in en tr; do
            home=$work/home-$label-$language-$studio
            mkdir -p "$home/run" "$home/Videos"
            mount_tmpfs "$home/Videos/ZunoCam" ro,size=1m
            said=$(timeout 60 env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$home/run" \
                QT_QPA_PLATFORM=offscreen LANGUAGE="$language" \
                "$b/bin/StudioDemo" --camera pattern --record 1 --language "$studio" 2>/dev/null |
                sed -n 's/^toast: \(.*\) \[error\]$/\1/p' | tail -n1 || true)
            printf '%-7s %-8s %-6s %-28s %s\n' "$label" "$language" "$studio" "recording, read-only folder" \
                "${said:-(no error shown)}"
            said=$(timeout 20 env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$home/run" \
                QT_QPA_PLATFORM=offscreen LANGUAGE="$language" \
                "$b/bin/StudioDemo" --remote "$port" --loopback --language "$studio" 2>/dev/null |
                sed -n 's/^toast: \(.*\) \[error\]$/\1/p' | tail -n1 || true)
            printf '%-7s %-8s %-6s %-28s %s\n' "$label" "$language" "$studio" "remote, port in use" \
                "${said:-(no error shown)}"
        done
        if [ -x "$b/bin/FailureWordsDemo" ]; then
            rm -rf "${wallet_dir:?}"/* "$wallet_dir"/.account* 2>/dev/null || true
            env -i PATH="$PATH" HOME="$work" LANGUAGE="$language" QT_QPA_PLATFORM=offscreen \
                "$b/bin/FailureWordsDemo" --read-only "$readonly_dir" --full "$full_dir" \
                --wallet "$wallet_dir/account" 2>/dev/null |
                while IFS= read -r line; do
                    name=${line%% en:*}
                    name=${name%% tr:*}
                    studio=$([[ $line == *" tr: "* ]] && echo tr || echo en)
                    printf '%-7s %-8s %-6s %-28s %s\n' "$label" "$language" "$studio" "$name" \
                        "${line#*: }"
                done || true
        fi
    done
done
