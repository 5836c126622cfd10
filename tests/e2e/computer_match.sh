#!/usr/bin/env bash
# The sample game headless with no input at all: the local cycle stands
# where it starts while its team-mate and the other team's two cycles play.
# The computer players catch the ball, shoot it into the local team's goal
# and draw power from the source, until the goal limit decides the first
# level for the other team; the state hash line names the winner. Run twice,
# the per-step state hashes (VARNO_HASH) must be identical.
set -eu
varno=$1
game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/match_common.bash"
export VARNO_START=level VARNO_FRAMES=1500

: >"$work/input.txt"
play one 120
play two 120
same_hashes

# The level was decided: team 0 let in the goal limit and team 1 won.
line=$(awk '$8 != -1 {print $4, $5, $6, $8; exit}' "$work/one/hash.txt")
[ "$line" = "3 0 0 1" ] || fail "the first decided step reads '$line', not team 0 out with 3 goals and team 1 the winner"
goals=$(awk '{print $4}' "$work/one/hash.txt" | uniq | tr '\n' ' ')
echo "goals let in by team 0 as the steps went: $goals"
echo "the computer players of team 1 scored three goals and won the level"
