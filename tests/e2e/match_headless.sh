#!/usr/bin/env bash
# A match of the sample game played headless with the keys of its default
# bindings alone (arrows drive and steer, Return switches the magnet): on the
# one-sphere arena of the first level the local cycle drives to the faceoff,
# catches the ball with its magnet, shoots it into team 1's goal and goes
# round for the next, passing its standing team-mate, until the goal limit
# (3) decides the level; in the next level Q quits. The computer players stand
# where they start and the power source sends no beams (the idle world of
# match_common.bash), so the keys alone decide. Run twice, the per-step
# state hashes (VARNO_HASH) and a few frames' pictures (VARNO_DUMP) must be
# identical; those frames are kept in BUILD/match-frames for a person to look
# at.
set -eu
varno=$1
game=$2
bin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/match_common.bash"
IDLE=1

# Times are frames shown: a key given at fN is seen by the frame after it.
cat >"$work/input.txt" <<'EOF'
# Full throttle west along the equator; the magnet on before the faceoff.
f1    key Up down
f12   key Return down
f14   key Return up
# The ball caught (frame 17), the shot within 150 of the goal: goal 1.
f34   key Return down
f36   key Return up
# Once round the sphere: a swerve past the team-mate standing where the
# cycles started, the magnet on, the catch, the shot: goal 2.
f207  key Right down
f212  key Return down
f213  key Left down
f213  key Right up
f214  key Return up
f228  key Left up
f231  key Right down
f247  key Right up
f247  key Return down
f249  key Return up
f250  key Left down
f255  key Left up
# Round again, weaving back onto the ball's line: catch, shot, goal 3.
f336  key Right down
f349  key Right up
f351  key Left down
f369  key Left up
f372  key Right down
f389  key Right up
f392  key Left down
f406  key Left up
f408  key Return down
f410  key Return up
f411  key Right down
f439  key Right up
f442  key Left down
f442  key Return down
f443  key Left up
f444  key Left down
f444  key Return up
f446  key Up up
f446  key Left up
# The level is decided and fades out; the next one starts: quit.
f596  key Q down
f596  key Q up
EOF

play one 120 dump
play two 120 dump
same_hashes

# The score as the steps went: team 1 let in one goal after another, team 0
# none, and the goal limit made team 0 the winner.
scores=$(awk '{print $4, $5, $6, $8}' "$work/one/hash.txt" | uniq | tr '\n' ',')
[ "$scores" = "0 0 0 -1,0 1 0 -1,0 2 0 -1,0 3 0 -1,0 3 0 0,0 0 0 -1," ] ||
    fail "the match went otherwise (goals let in by teams 0, 1, 2 and the winner, in turn): $scores"
echo "goals 1, 2 and 3 into team 1's goal; the goal limit decided the level for team 0"

# The local cycle drove: the view changed between the first frames.
cmp -s "$work/one/frames/frame000010.png" "$work/one/frames/frame000030.png" &&
    fail "the view did not change while the cycle drove"

mkdir -p "$bin/match-frames"
rm -f "$bin/match-frames"/*.png
for frame in 000010 000030 000036 000209 000440 000520; do
    a="$work/one/frames/frame$frame.png"
    b="$work/two/frames/frame$frame.png"
    [ -s "$a" ] || fail "frame $frame was not shown"
    [ "$(sha256sum <"$a")" = "$(sha256sum <"$b")" ] || fail "frame $frame differs between the runs"
    cp "$a" "$bin/match-frames/"
done
echo "frames 10, 30, 36, 209, 440 and 520 identical; kept in $bin/match-frames"
