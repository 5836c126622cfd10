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
000010 f8c74ef44c194d5eedb565860c64adcf84fbe4e6e05cfd639b8651c669eceba3 one sphere: the start, the trail to the faceoff and team 1's goal beyond
000030 2cda984386dab99620d5df483a53c451b76ba3136eaa4cad7aa0834fe880b657 one sphere: the ball carried, the goal ahead
000036 f1bd6109c18459c24aea04640c831e5bfc2ff81484b2305180354815dbddb479 one sphere: the shot ball with its marker ring
000040 b2607fa71feaf31166db5271db0e9ae0d6a049b60cadcd4d9b887bd305c76811 one sphere: through team 1's goal, its score sign lit
000316 5019d7fd5adc3e7b10f0be2a90c11b659400aa6c15666ca794323f1ca6a02f8f two spheres: the start on sphere 0, the trail
000348 4da8f7cc1b8c6709bd5a6c20749853b1ac57abd26d504eec59a0ba656fb11a5a two spheres: the tube's mouth, space through its windows
000354 5cc10265c5a4d6bb402fc5f5c0cf64b69d2312f15efac1086053db3b663bd55c two spheres: the ball at the faceoff in the tube, team 1's goal far up, the crystal of sphere 1
000406 ad8dde654f450638fd748a2a457f6cef26acac1fbccae0e4cae185b54aeaefdd two spheres: the ball carried over sphere 1
000456 d0cf4adfc710fc1a3da4b9d9d5f481214102914ed20cb2eda95b2984baba9186 two spheres: the shot into team 1's goal at the pole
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
