#!/usr/bin/env bash
# Screenshots of the sample match, what a new player sees: frames at fixed
# steps of a headless run on both arenas, compared with the hashes recorded
# below and kept in BUILD/screenshots for a person to look at. On the
# one-sphere arena the local cycle drives to the faceoff, catches the ball
# and shoots it into team 1's goal, and the goal chord ends the level; on the
# two-sphere arena it follows the trail up sphere 0 into the tube, catches
# the ball at the faceoff there, carries it into sphere 1 and shoots it into
# team 1's goal at the pole. When a change to the models, the scripts or the
# 3D kit changes what is drawn, look at the new pictures and record the
# hashes this script prints. The computer players stand idle and the power
# sources send no beams (the idle world of match_common.bash), so the keys
# alone decide.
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
# The one-sphere arena: full throttle to the faceoff, the magnet on, the
# ball caught and shot into team 1's goal; then the goal chord to the limit.
f1    key Up down
f12   key Return down
f14   key Return up
f34   key Return down
f36   key Return up
f60   key LAlt down
f60   key LCtrl down
f60   key 2 down
f130  key 2 up
f130  key LAlt up
f130  key LCtrl up
# The second level opens with its video world (ARENA.CLP, 66 frames); the
# two-sphere arena (from frame 311): steered up the trail into the tube,
# the magnet on before the faceoff, up the tube and over sphere 1 to its
# pole, the shot within 150 of the goal.
f311  key Left down
f319  key Left up
f319  key Right down
f323  key Right up
f324  key Right down
f325  key Right up
f326  key Right down
f327  key Right up
f329  key Right down
f330  key Right up
f333  key Left down
f339  key Left up
f341  key Right down
f342  key Right up
f343  key Right down
f348  key Return down
f349  key Return up
f353  key Right up
f354  key Left down
f356  key Left up
f357  key Left down
f359  key Left up
f364  key Right down
f365  key Right up
f365  key Left down
f366  key Left up
f380  key Left down
f381  key Left up
f383  key Right down
f384  key Right up
f404  key Left down
f405  key Left up
f405  key Right down
f406  key Right up
f454  key Return down
f455  key Return up
f458  key Right down
f459  key Right up
f466  key Q down
f466  key Q up
EOF

# frame, sha256 of its picture, what it shows
expected="
000010 7ae3dcf84ab0882dbaf8950ddaed46ce034ae20fda2edaf26020847f2a65dddd one sphere: the start, the trail to the faceoff and team 1's goal beyond
000030 c763677e84908577e0ca3e4d3a7dc886a0e203b8d887798e6ffd6c8fbee001a1 one sphere: the ball carried, the goal ahead
000036 1c090e6ddef14f636b7bacf8764422b88db335d03c281aaf2a28a890333457d1 one sphere: the shot ball with its marker ring
000040 98f3fa02049982682f52ecbf8ee7bb28c3dd2157bd2e2aa4c3970c04f7288137 one sphere: through team 1's goal, its score sign lit
000316 f64fc8b1990d7eb45cc3d79c8f4015818e351aee5c4a65b7922279dbfda62a7d two spheres: the start on sphere 0, the trail
000348 717dde74bc23025dd101e99cb1bb16fc66286f8d5072ef640d32db98207cd564 two spheres: the tube's mouth, space through its windows
000354 2568e2f2e7260f0412b3abdac3af40ceb996f4d413c4f12c6fab95e6bc0a1255 two spheres: the ball at the faceoff in the tube, team 1's goal far up, the crystal of sphere 1
000406 3510f4f5fdc92b7c8d2ad6263816073dc7b0ca45541dc53d8c16339411053189 two spheres: the ball carried over sphere 1
000456 23069a3cf61d24fb2c8a496ebe4c852ca1c9278ddaaad78d95407270981e343d two spheres: the shot into team 1's goal at the pole
"

play shots 120 dump

# The goals went in by driving on both arenas: team 1 let in one on the
# first (then two by the chord) and one on the second.
scores=$(awk '{print $4, $5, $6, $8}' "$work/shots/hash.txt" | uniq | tr '\n' ',')
[ "$scores" = "0 0 0 -1,0 1 0 -1,0 2 0 -1,0 3 0 -1,0 3 0 0,0 0 0 -1,0 1 0 -1," ] ||
    fail "the match went otherwise (goals let in by teams 0, 1, 2 and the winner, in turn): $scores"

mkdir -p "$bin/screenshots"
rm -f "$bin/screenshots"/*.png
actual=""
bad=0
while read -r frame hash what; do
    [ -n "$frame" ] || continue
    picture="$work/shots/frames/frame$frame.png"
    [ -s "$picture" ] || fail "frame $frame was not shown"
    cp "$picture" "$bin/screenshots/"
    got=$(sha256sum <"$picture" | cut -c1-64)
    actual="$actual$frame $got $what"$'\n'
    if [ "$got" != "$hash" ]; then
        echo "frame $frame ($what) differs"
        bad=1
    fi
done <<<"$expected"
if [ $bad -ne 0 ]; then
    echo "the pictures are in $bin/screenshots; once they look right, record:"
    printf '%s' "$actual"
    fail "screenshots differ from the recorded ones"
fi
echo "screenshots as recorded; kept in $bin/screenshots"
