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

# The two sphere arenas as the first two levels, with their gadgets (the
# sample game's own levels 1 and 2 are the tunnel race with its ring, and the
# bowl).
cp -r "$game"/. "$work/game"
cat >"$work/game/spheres.scr" <<'SCR'
game (3)
level (0, 1, 2, Song_Arena, INST_ARENA)
world (0, 0, THREED, world00)
level (1, 1, 2, Song_Arena, INST_ARENA)
world (1, 0, THREED, world01, 3, gadget01)
level (2, 1, 2, Song_Arena, INST_ARENA)
world (2, 0, THREED, world00, 4, gadget02)
ENDSCRIPT
SCR
printf 'RES (COPY, spheres.scr, gamescr)\nENDSCRIPT\n' >"$work/game/spheres.lnk"
(cd "$work/game" && "$bin/src/reslink" spheres.lnk spheres.res >/dev/null)
printf 'ADDRESFILE (varno.res)\nADDRESFILE (spheres.res)\nENDSCRIPT\n' >"$work/game/varno.scr"
game=$work/game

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
# The two-sphere arena (from frame 245): steered up the trail into the tube,
# the magnet on before the faceoff, up the tube and over sphere 1 to its
# pole, the shot within 150 of the goal.
f245  key Left down
f253  key Left up
f253  key Right down
f257  key Right up
f258  key Right down
f259  key Right up
f260  key Right down
f261  key Right up
f263  key Right down
f264  key Right up
f267  key Left down
f273  key Left up
f275  key Right down
f276  key Right up
f277  key Right down
f282  key Return down
f283  key Return up
f287  key Right up
f288  key Left down
f290  key Left up
f291  key Left down
f293  key Left up
f298  key Right down
f299  key Right up
f299  key Left down
f300  key Left up
f314  key Left down
f315  key Left up
f317  key Right down
f318  key Right up
f338  key Left down
f339  key Left up
f339  key Right down
f340  key Right up
f388  key Return down
f389  key Return up
f392  key Right down
f393  key Right up
f400  key Q down
f400  key Q up
EOF

# frame, sha256 of its picture, what it shows
expected="
000010 f8c74ef44c194d5eedb565860c64adcf84fbe4e6e05cfd639b8651c669eceba3 one sphere: the start, the trail to the faceoff and team 1's goal beyond
000030 2cda984386dab99620d5df483a53c451b76ba3136eaa4cad7aa0834fe880b657 one sphere: the ball carried, the goal ahead
000036 f1bd6109c18459c24aea04640c831e5bfc2ff81484b2305180354815dbddb479 one sphere: the shot ball with its marker ring
000040 b2607fa71feaf31166db5271db0e9ae0d6a049b60cadcd4d9b887bd305c76811 one sphere: through team 1's goal, its score sign lit
000250 eccf1600b13b8f41ce05ced88f12a60866c1a0be116be40df128c0331db2b3d7 two spheres: the start on sphere 0, the trail
000282 4da8f7cc1b8c6709bd5a6c20749853b1ac57abd26d504eec59a0ba656fb11a5a two spheres: the tube's mouth, space through its windows
000288 5cc10265c5a4d6bb402fc5f5c0cf64b69d2312f15efac1086053db3b663bd55c two spheres: the ball at the faceoff in the tube, team 1's goal far up, the crystal of sphere 1
000340 ad8dde654f450638fd748a2a457f6cef26acac1fbccae0e4cae185b54aeaefdd two spheres: the ball carried over sphere 1
000390 d0cf4adfc710fc1a3da4b9d9d5f481214102914ed20cb2eda95b2984baba9186 two spheres: the shot into team 1's goal at the pole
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
