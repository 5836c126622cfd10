#!/usr/bin/env bash
# Three machines play a network match on loopback (varno-netrun nodes on
# ports of their own): players 1 and 2 against player 3, on the arena of
# three sides, the empty places taken by computer players, one minute of
# time limit (600 lockstep frames). Every player drives, steers, jumps and
# switches its magnet from a script; every node must step the same world at
# every frame, first over a clean network, then with datagrams dropped,
# duplicated, reordered and delayed by the driver's fault stage. The ring
# and the bowl (a torus and a plane) keep the lockstep as well.
set -eu
varno=$1
game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/net_common.bash"

write_inputs 3
setup=(--setup 1,2/3/- --arena 4 --time-limit 1)

net_play clean 3 "${setup[@]}"
same_hashes clean 3 600
positions_well_formed clean 1
positions_well_formed clean 3

net_play ring 3 --setup 1,2/3/- --arena 2 --time-limit 1
same_hashes ring 3 600
net_play bowl 3 --setup 1,2/3/- --arena 3 --time-limit 1
same_hashes bowl 3 600

net_play faults 3 "${setup[@]}" --fault drop=0.05,dup=0.05,reorder=0.1,hold=3,jitter=1,seed=7
same_hashes faults 3 600
positions_well_formed faults 2
drops=$(grep -c ' drop ' "$work/faults/1/net.log" || true)
asks=$(grep -c ' send 2 14' "$work/faults/1/net.log" || true)
[ "$drops" -gt 0 ] && [ "$asks" -gt 0 ] || fail "the faults did not bite: $drops dropped, $asks requests"
echo "node 1 lost $drops datagrams and asked $asks times for a frame again"
