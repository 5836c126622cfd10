#!/usr/bin/env bash
# The sample game headless with no input at all: the local cycle stands
# where it starts while its team-mate and the other team's two cycles play.
# The computer players catch the ball, shoot it into the goals and draw power
# from the source, until the goal limit decides the first level; the state
# hash line names the winner. Run twice, the per-step state hashes
# (VARNO_HASH) must be identical.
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

# The level was decided by the goal limit: one team let in three goals and
# the other, named the winner, fewer; the other team's computer players
# scored against the local team.
read -r zero one winner < <(awk '$8 != -1 {print $4, $5, $8; exit}' "$work/one/hash.txt")
[ -n "${winner:-}" ] || fail "no step names a winner"
case "$winner $zero $one" in
    "0 "[012]" 3" | "1 3 "[012]) ;;
    *) fail "the decided step reads goals against $zero and $one and winner $winner" ;;
esac
[ "$zero" -ge 1 ] || fail "team 1 scored no goal"
echo "decided: goals against team 0 $zero, against team 1 $one, winner team $winner"
