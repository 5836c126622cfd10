#!/usr/bin/env bash
# A match of the sample game played headless with the keys of its default
# bindings alone (arrows drive and steer, Return switches the magnet): on the
# one-sphere arena of the first level the local cycle drives to the faceoff,
# catches the ball with its magnet, shoots it into team 1's goal and turns
# back to the faceoff for the next, until the goal limit (3) decides the
# level; the next level opens with its video world, which Q ends, and once
# its race has begun Q quits. The computer players stand where they start
# and the power source sends no beams (the idle world of match_common.bash),
# so the keys alone decide. Run twice, the per-step state hashes (VARNO_HASH)
# and a few frames' pictures (VARNO_DUMP) must be identical; those frames are
# kept in BUILD/match-frames for a person to look at.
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
# The ball back at the faceoff behind: a left turn back to it, the magnet on
# as the cycle nears it (the magnet holds no more charge than the power that
# riding drains, so it goes on late), a turn round to team 1's goal and the
# shot: goal 2 (frame 136).
f44   key Left down
f57   key Left up
f66   key Right down
f83   key Right up
f84   key Left down
f85   key Left up
f87   key Left down
f88   key Left up
f90   key Left down
f91   key Left up
f92   key Return down
f94   key Left down
f94   key Return up
f117  key Left up
f118  key Right down
f131  key Right up
f133  key Return down
f134  key Left down
f135  key Left up
f135  key Return up
f136  key Right down
# The same once more: goal 3 (frame 253); then the keys go up.
f137  key Right up
f139  key Left down
f140  key Left up
f141  key Right down
f147  key Right up
f147  key Left down
f152  key Right down
f152  key Left up
f163  key Right up
f172  key Left down
f188  key Left up
f189  key Right down
f190  key Right up
f192  key Right down
f193  key Right up
f197  key Right down
f198  key Right up
f205  key Return down
f207  key Right down
f207  key Return up
f236  key Right up
f237  key Left down
f244  key Left up
f248  key Left down
f249  key Left up
f250  key Return down
f253  key Up up
f253  key Return up
# The level is decided and fades out; the next one opens with its video
# world, which a key ends; then the race starts with a countdown of 5 s that
# takes no keys: then quit.
f410  key Q down
f410  key Q up
f600  key Q down
f600  key Q up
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
for frame in 000010 000030 000036 000120 000250 000330; do
    a="$work/one/frames/frame$frame.png"
    b="$work/two/frames/frame$frame.png"
    [ -s "$a" ] || fail "frame $frame was not shown"
    [ "$(sha256sum <"$a")" = "$(sha256sum <"$b")" ] || fail "frame $frame differs between the runs"
    cp "$a" "$bin/match-frames/"
done
echo "frames 10, 30, 36, 120, 250 and 330 identical; kept in $bin/match-frames"
