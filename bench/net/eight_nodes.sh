#!/usr/bin/env bash
# bench/net/eight_nodes.sh [headless|window]: eight varno-netrun
# nodes on loopback play one match (three sides, arena 4, one minute of time
# limit) over a clean network and again with 100 ms of delay and 5% of the
# datagrams lost, and the figures of each run are printed: the lockstep
# frames, how many came per second of real time, and per frame the datagrams,
# bytes and driver time each node spent (its waits not counted).
#   headless  virtual time: the frames come as fast as the network lets them
#   window    each node in an SDL window of a virtual X display (xvfb), in
#             real time: the game's own pace of ten frames a second
# Build first: VARNO_JOBS=4 scripts/build release.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
mode=${1:-headless}
[ "$mode" = headless ] || [ "$mode" = window ] || { echo "usage: bench/net/eight_nodes.sh [headless|window]" >&2; exit 2; }
netrun=$root/build/release/src/varno-netrun
[ -x "$netrun" ] || { echo "build first: scripts/build release" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
base=$((24000 + ($$ % 500) * 16))

run() {
    local name=$1
    shift
    local peers="" i
    for i in $(seq 1 8); do peers+="127.0.0.1:$((base + i)),"; done
    peers=${peers%,}
    base=$((base + 8))
    local host=(VARNO_HOST=headless)
    [ "$mode" = window ] && host=(VARNO_HOST=sdl)
    local start end pids=()
    start=$(date +%s.%N)
    for i in $(seq 1 8); do
        local dir=$work/$name/$i
        mkdir -p "$dir"
        cp -r "$root/build/game/." "$dir"
        echo "1 220 5 1 0 330 1 44100 0" >"$dir/sndcfg.cfg"
        printf '1s key Up down\n%ds key Left down\n%ds key Left up\n' $((2 + i % 3)) $((4 + i % 3)) >"$dir/in.txt"
        (cd "$dir" && exec env "${host[@]}" VARNO_INPUT=in.txt VARNO_HASH=hash.txt VARNO_TIME_LIMIT=10000 VARNO_NETLOG=net.log \
            "$netrun" --node "$i" --peers "$peers" --setup 1,2,3/4,5,6/7,8 --arena 4 --time-limit 1 \
            --connect-timeout 60 --peer-timeout 20000 "$@" >out.txt 2>err.txt) &
        pids+=($!)
    done
    for p in "${pids[@]}"; do wait "$p"; done
    end=$(date +%s.%N)
    # The match's own pace: from node 1's first Position of frame 1 to its
    # first of frame 600 (start-up, the meeting and the end fade left out).
    local pace
    pace=$(awk '$2 == "send" && substr($4, 2, 1) == "3" {
                   f = substr($4, 3, 4)
                   if (f == "0100" && !a) a = $1
                   if (f == "5802" && !b) b = $1
               }
               END { printf "%.1f", 599 / (b - a) }' "$work/$name/1/net.log")
    awk -v name="$name" -v secs="$(echo "$end - $start" | bc)" -v pace="$pace" '
        FNR == 1 { files++ }
        /driver calls/ {
            for (k = 1; k <= NF; k++) {
                if ($k == "sent") sent = $(k + 1)
                if ($k ~ /^\(/) bytes = substr($k, 2)
                if ($k == "received") recv = $(k + 1)
                if ($k == "driver,") work = $(k - 4)
                if ($k == "waiting") wait = $(k - 4)
            }
            S += sent; B += bytes; R += recv; W += work - wait
            if (work - wait > worst) worst = work - wait
        }
        END {
            frames = 601
            printf "%-14s %5.1f s in all, %s frames/s in the match; per frame and node: %5.1f datagrams sent, %5.1f received, %5.0f bytes sent, %4.0f us in the driver (at most %4.0f)\n",
                name, secs, pace, S / 8 / frames, R / 8 / frames, B / 8 / frames,
                W / 8 / frames * 1e6, worst / frames * 1e6
        }' "$work/$name"/*/err.txt
    for i in 2 3 4 5 6 7 8; do
        cmp -s "$work/$name/1/hash.txt" "$work/$name/$i/hash.txt" || echo "  node $i stepped another world!"
    done
}

go() {
    run clean
    run delay100-loss5 --fault drop=0.05,delay=100,seed=3
}
if [ "$mode" = window ] && [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" window
fi
go
