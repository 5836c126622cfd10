#!/usr/bin/env bash
# The whole triad of the sample game, headless and fast: the local cycle
# drives with the throttle held and turns a little, then the developers' goal
# chord (Left Alt + Left Ctrl + 2, a goal a second into team 1's goal) scores
# until the goal limit decides each of the three levels, and the game ends by
# itself; the computer players stand idle in the arenas (the idle world of
# match_common.bash). Level 1 begins with the tunnel race, which has no
# goals: the cycle drives it to its finish, into the ring, where the chord
# decides the level; level 2 is the bowl. Run twice, the per-step state
# hashes (VARNO_HASH) must be identical.
set -eu
varno=$1
game=$2
bin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/match_common.bash"
IDLE=1

cat >"$work/input.txt" <<'EOF'
# drive forward, turn left a while, then score until the limit, level after level
1s    key Up down
2s    key Left down
3s    key Left up
4s    key LAlt down
4s    key LCtrl down
4s    key 2 down
EOF

play one 600
play two 600
same_hashes
[ "$steps" -gt 300 ] || fail "only $steps world steps were hashed"

# Three levels, each decided for team 0 by three goals into team 1's goal.
decided=$(awk '{print $4, $5, $6, $8}' "$work/one/hash.txt" | uniq | grep -c '^0 3 0 0$' || true)
[ "$decided" -eq 3 ] || fail "$decided levels were decided by the goal limit, not 3"
# Level 1's first goal came only after the race: its countdown (5 s) and its
# course (8912 units) at no more than the cycles' top speed (30 units per
# 1/15 s), 744 steps at 30 a second.
race=$(awk '{print $4, $5, $6, $8}' "$work/one/hash.txt" | uniq -c | awk '$2 $3 $4 $5 == "000-1" {n++} n == 2 {print $1; exit}')
[ "$race" -ge 744 ] || fail "level 1 reached its ring after $race steps, sooner than the race can be driven"
echo "the triad: three levels decided by the goal limit, level 1's after its race of $race steps, then the game ended by itself"
