#!/usr/bin/env bash
# The whole triad of the sample game, headless and fast: the local cycle
# drives and turns a little, then the developers' goal chord (Left Alt + Left
# Ctrl + 2, a goal a second into team 1's goal) scores until the goal limit
# decides each of the three levels, and the game ends by itself; the
# computer players stand idle (the idle world of match_common.bash). Run
# twice, the per-step state hashes (VARNO_HASH) must be identical.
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
4s    key Up up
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
echo "the triad: three levels decided by the goal limit, then the game ended by itself"
