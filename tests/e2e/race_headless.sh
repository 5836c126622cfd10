#!/usr/bin/env bash
# The sample game's tunnel race driven to its finish by keys, headless, with
# the race level played first (its "gamescr" replaced): after the countdown
# the local cycle races with the throttle held (Up) to the end of the last
# section, which takes it into the ring; there the developers' goal chord
# (Left Alt + Left Ctrl + 2) decides the level. The chord is held from the
# start: a race has no goals, so it cannot end the race. Run twice, the
# per-step state hashes must be identical. Without the throttle the race
# does not end.
set -eu
varno=$1
game=$2
bin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/match_common.bash"

# The game with the race first: level 0 is the tunnel and the ring after it.
cp -r "$game"/. "$work/game"
cat >"$work/game/race.scr" <<'EOF'
game (3)
level (0, 2, 2, Song_Arena, INST_ARENA)
world (0, 0, THREED, world02)
world (0, 1, THREED, world03)
level (1, 1, 2, Song_Arena, INST_ARENA)
world (1, 0, THREED, world00)
level (2, 1, 2, Song_Arena, INST_ARENA)
world (2, 0, THREED, world00)
ENDSCRIPT
EOF
printf 'RES (COPY, race.scr, gamescr)\nENDSCRIPT\n' >"$work/game/race.lnk"
(cd "$work/game" && "$bin/src/reslink" race.lnk race.res >/dev/null)
printf 'ADDRESFILE (varno.res)\nADDRESFILE (race.res)\nENDSCRIPT\n' >"$work/game/varno.scr"
game=$work/game

# Standing at the start, the chord held: nothing happens.
cat >"$work/input.txt" <<'EOF'
1s    key LAlt down
1s    key LCtrl down
1s    key 2 down
20s   key Q down
20.1s key Q up
EOF
play still 60
scores=$(awk '{print $4, $5, $6, $8}' "$work/still/hash.txt" | uniq | tr '\n' ',')
[ "$scores" = "0 0 0 -1," ] || fail "the race ended without the cycle driving: $scores"
echo "standing still, the race goes on and the chord scores nothing"

# The chord goes on deciding the two sphere levels after it, and the game
# ends by itself.
cat >"$work/input.txt" <<'EOF'
1s    key Up down
1s    key LAlt down
1s    key LCtrl down
1s    key 2 down
EOF
play one 120
play two 120
same_hashes

# The race, then the ring decided by the goal limit for team 0.
scores=$(awk '{print $4, $5, $6, $8}' "$work/one/hash.txt" | uniq | head -5 | tr '\n' ',')
[ "$scores" = "0 0 0 -1,0 1 0 -1,0 2 0 -1,0 3 0 -1,0 3 0 0," ] ||
    fail "the race and the ring went otherwise (goals let in by teams 0, 1, 2 and the winner, in turn): $scores"
# The first goal came only after the countdown (5 s) and the course (8912
# units) at no more than the cycles' top speed (30 units per 1/15 s), at 30
# steps a second.
first=$(awk '$5 != 0 {print $1; exit}' "$work/one/hash.txt")
[ "$first" -ge 744 ] || fail "the ring was reached at step $first, sooner than the course can be driven"
echo "the race driven to its finish, the ring entered from it at about step $first and decided there"

