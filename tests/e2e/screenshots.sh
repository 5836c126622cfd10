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
# hashes this script prints.
set -eu
varno=$1
game=$2
bin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/match_common.bash"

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
000010 64bb1e45385a028a0b06ba07940d27395722f05599c7a2ac198d0b420aefec73 one sphere: the start, the trail to the faceoff and team 1's goal beyond
000030 05fcf8c19e8e753d931d2a2f620ee9247b21bd1cf13316c1af1ab8281eebccee one sphere: the ball carried, the goal ahead
000036 8fe7fc5f337279d86bc7cedcbb3c22ab50c5b2c696a2a68337439c165abf1def one sphere: the shot ball with its marker ring
000040 9a73ac8aa395691da3e27fa2da1ccdd703e7e000e561f5ba7f570b1e79f92298 one sphere: through team 1's goal, its score sign lit
000250 e035d5ba2c097c15643e4149e165863d3b3618423b78a50ab0fd88ccef86f0df two spheres: the start on sphere 0, the trail
000282 95c5935159db1c321ba2874bb01bbb371b3a52693455cfc161aa3b7abe828e5a two spheres: the tube's mouth, space through its windows
000288 35be46e58e1dede2fe013f377dc3aea6c9b5d642cdf23eb83d6fe9ce2bcdf736 two spheres: the ball at the faceoff in the tube, team 1's goal far up
000340 4c213554a632313e162bc3e4fe372039eb941c0693d6e6211e5e108bc4464dbf two spheres: the ball carried over sphere 1
000390 6896baf7714ce63cb9e0f9b907bae077e47085e9b8da8df176306268626c3033 two spheres: the shot into team 1's goal at the pole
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
