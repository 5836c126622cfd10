#!/usr/bin/env bash
# Three machines play; one is killed in the middle of the match. The other
# two notice it gone (its connection times out), take it out of the game and
# play on to the time limit, stepping the same world as each other.
set -eu
varno=$1
game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/net_common.bash"

write_inputs 2  # the third player holds its controls still, so its last ones stand
net_start killed 3 --setup 1/2/3 --arena 4 --time-limit 1 --peer-timeout 2500
victim=${pids[2]}
hashes=$work/killed/3/hash.txt
for _ in $(seq 1 600); do
    [ -f "$hashes" ] && [ "$(wc -l <"$hashes")" -ge 200 ] && break
    kill -0 "$victim" 2>/dev/null || { cat "$work/killed/3/err.txt"; fail "node 3 ended before it was killed"; }
    sleep 0.05
done
# The node's launcher runs the game in its own process: kill exactly that one.
kill -KILL "$victim"
wait "$victim" 2>/dev/null || true
for i in 1 2; do wait "${pids[$((i - 1))]}" || { cat "$work/killed/$i/err.txt"; fail "node $i did not end well"; }; done
frames=$(wc -l <"$work/killed/3/hash.txt")
[ "$frames" -lt 600 ] || fail "node 3 was not killed before the end (it played $frames frames)"
same_hashes killed 3 600 1 2
grep -q ' send 2 1104000300' "$work/killed/1/net.log" || fail "node 1 did not announce node 3's removal"
echo "node 3 killed after $frames frames; nodes 1 and 2 played on"
