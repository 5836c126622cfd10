#!/usr/bin/env bash
# A match of the sample game played headless with a joystick alone, through
# the game port and the default bindings: the player's "varno.opt" chooses
# joystick control and holds a calibration (centre 25, a stretch of 1 each
# way, button 1 and button 2). The stick pushed forward drives along the
# equator to the faceoff, its first button switches the magnet on for the
# catch and off for the shot into team 1's goal, then the stick steers away
# to the left; Q quits. The computer players stand idle (the idle world of
# match_common.bash). Run twice, the per-step state hashes must be
# identical, and the options written back keep joystick control.
set -eu
varno=$1
game=$2
bin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/match_common.bash"
IDLE=1

mkdir -p "$work/extra"
echo "0 1 1 1 0.500000 0.500000 0.500000 0.500000 2 1.0 1.0 1.0 1.0 -16 1 2 25 25 0 0.1 Ann" \
    >"$work/extra/varno.opt"

# Times are frames shown. Axis 0 steers (right positive), axis 1 throttles
# (forward negative).
cat >"$work/input.txt" <<'INPUT'
f1    joy axis 1 -32768
f12   joy button 0 down
f14   joy button 0 up
f34   joy button 0 down
f36   joy button 0 up
f44   joy axis 0 -32768
f80   joy axis 0 0
f100  joy axis 1 0
f120  key q down
f120  key q up
INPUT

play one 120
play two 120
same_hashes

scores=$(awk '{print $4, $5, $6, $8}' "$work/one/hash.txt" | uniq | tr '\n' ',')
[ "$scores" = "0 0 0 -1,0 1 0 -1," ] ||
    fail "the match went otherwise (goals let in by teams 0, 1, 2 and the winner, in turn): $scores"
echo "a goal by the joystick into team 1's goal"

control=$(awk '{print $9}' "$work/one/varno.opt")
[ "$control" = 2 ] || fail "varno.opt was written back with control kind $control, not the joystick's 2"
