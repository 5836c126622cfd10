# Shared by the network match tests (sourced, not a test of its own): set
# varno, game and work first. Every node is a varno-netrun process on the
# loopback interface, headless, in a copy of the game folder of its own.

fail() { echo "FAILED: $*"; exit 1; }

netrun=$(cd "$(dirname "$varno")" && pwd)/varno-netrun
[ -x "$netrun" ] || fail "no varno-netrun beside $varno"

# Loopback ports of this run: derived from the process id so that runs side
# by side do not meet; net_play moves on to others when one is taken.
port_base=$((20000 + ($$ % 2000) * 16))

# net_play RUN N [varno-netrun options...]: N nodes in $work/RUN/1..N, node i
# playing the input $work/inI.txt when there is one; each writes its state
# hashes to hash.txt and its datagrams to net.log. Every node must end with
# 0 and log no error.
net_play() {
    local run=$1 n=$2
    shift 2
    local attempt
    for attempt in 1 2 3; do
        net_start "$run" "$n" "$@"
        net_wait "$run" "$n" && return 0
        grep -q "cannot bind UDP port" "$work/$run"/*/err.txt || break
        port_base=$((port_base + 37))
    done
    for i in $(seq 1 "$n"); do echo "-- node $i"; cat "$work/$run/$i/err.txt"; done
    fail "run $run: a node failed"
}

# net_start RUN N [options...]: starts the nodes; their process ids in pids.
net_start() {
    local run=$1 n=$2
    shift 2
    local peers="" i
    for i in $(seq 1 "$n"); do peers+="127.0.0.1:$((port_base + i)),"; done
    peers=${peers%,}
    rm -rf "${work:?}/$run"
    pids=()
    for i in $(seq 1 "$n"); do
        local dir="$work/$run/$i"
        mkdir -p "$dir"
        cp -r "$game"/. "$dir"
        # Effects on, music off: synthesizing eight nodes' music takes more
        # time than the match, and the lockstep does not depend on it.
        echo "1 220 5 1 0 330 1 44100 0" >"$dir/sndcfg.cfg"
        local env=(VARNO_HOST=headless VARNO_TIME_LIMIT=900 VARNO_HASH="$dir/hash.txt" VARNO_NETLOG="$dir/net.log")
        [ -f "$work/in$i.txt" ] && env+=(VARNO_INPUT="$work/in$i.txt")
        (cd "$dir" && exec env "${env[@]}" "$netrun" --node "$i" --peers "$peers" --name "Node$i" \
            --connect-timeout 60 "$@" >out.txt 2>err.txt) &
        pids+=($!)
    done
}

# net_wait RUN N: waits for every node; false when one did not end well.
net_wait() {
    local run=$1 n=$2 i ok=0
    for i in $(seq 1 "$n"); do
        wait "${pids[$((i - 1))]}" || ok=1
    done
    [ $ok -eq 0 ] || return 1
    for i in $(seq 1 "$n"); do
        local log
        log=$(cat "$work/$run/$i/Disp_Err.err" 2>/dev/null || true)
        [ -z "$log" ] || fail "run $run node $i: unexpected error log: $log"
    done
}

# same_hashes RUN N FRAMES [NODES...]: the nodes (all by default) wrote the
# same state hash for every frame, and at least FRAMES of them.
same_hashes() {
    local run=$1 n=$2 frames=$3
    shift 3
    local nodes=("$@")
    [ ${#nodes[@]} -gt 0 ] || nodes=($(seq 1 "$n"))
    local first=$work/$run/${nodes[0]}/hash.txt
    local lines
    lines=$(wc -l <"$first")
    [ "$lines" -ge "$frames" ] || fail "run $run: node ${nodes[0]} wrote $lines frames, fewer than $frames"
    for i in "${nodes[@]}"; do
        cmp -s "$first" "$work/$run/$i/hash.txt" || {
            diff "$first" "$work/$run/$i/hash.txt" | head -4
            fail "run $run: node $i stepped another world than node ${nodes[0]}"
        }
    done
    # The world moved: the hashes are not all the same.
    [ "$(cut -d' ' -f2 "$first" | sort -u | wc -l)" -gt $((frames / 2)) ] || fail "run $run: the world stood still"
    echo "run $run: ${#nodes[@]} nodes, $lines identical frame hashes"
}

# positions_well_formed RUN NODE: every Position the node sent is 12 bytes
# with the kind 3 and the node's id in its header and its checksum right,
# and its frames run from 0 without a gap.
positions_well_formed() {
    local run=$1 node=$2
    awk -v node="$node" '
        function hex(s,   n, i) {
            n = 0
            for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
            return n
        }
        $2 == "send" && substr($4, 2, 1) == "3" {
            p = $4
            if (length(p) != 24) { print "length " p; bad = 1; exit }
            if (substr(p, 1, 1) != sprintf("%x", node)) { print "sender " p; bad = 1; exit }
            sum = 0
            split("2 6 7 8 9 11", at, " ")
            for (k in at) sum += hex(substr(p, at[k] * 2 - 1, 2))
            if (sum % 256 != hex(substr(p, 23, 2))) { print "checksum " p; bad = 1; exit }
            f = hex(substr(p, 7, 2) substr(p, 5, 2) substr(p, 3, 2))
            if (f > top + 1) { print "gap before frame " f; bad = 1; exit }
            if (f > top) top = f
        }
        END { if (bad) exit 1; printf "node %d: Positions of frames 0 to %d well formed\n", node, top }
    ' "$work/$run/$node/net.log" || fail "run $run node $node: a malformed Position"
}

# Scripted players: each node drives, steers, jumps, switches its magnet and
# fires its own way (times in virtual seconds).
write_inputs() {
    local n=$1 i
    for i in $(seq 1 "$n"); do
        local turn=Left
        [ $((i % 2)) -eq 0 ] && turn=Right
        cat >"$work/in$i.txt" <<EOT
1s     key Up down
$((2 + i % 3))s     key $turn down
$((3 + i % 3)).5s   key $turn up
6s     key space down
6.1s   key space up
$((7 + i % 4))s     key Return down
$((7 + i % 4)).1s   key Return up
9s     key LCtrl tap
$((10 + i % 2))s    key LCtrl tap
12s    key Down down
12.5s  key Down up
14s    key $turn down
16s    key $turn up
20s    key space down
20.1s  key space up
EOT
    done
}
