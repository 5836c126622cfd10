#!/usr/bin/env bash
# Eight machines play a network match on loopback: three sides of 3, 3 and
# 2 players (a computer player makes the third side equal) on the arena of
# three sides for one minute of time limit; every node must step the same
# world at every frame, over a clean network and with datagrams dropped,
# duplicated, reordered and delayed.
set -eu
varno=$1
game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/net_common.bash"

write_inputs 8
setup=(--setup 1,2,3/4,5,6/7,8 --arena 4 --time-limit 1)

net_play clean 8 "${setup[@]}"
same_hashes clean 8 600
positions_well_formed clean 8

net_play faults 8 "${setup[@]}" --fault drop=0.05,dup=0.05,reorder=0.1,hold=3,jitter=1,seed=11
same_hashes faults 8 600
