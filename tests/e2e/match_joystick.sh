#!/usr/bin/env bash
# A match of the sample game played headless with a joystick alone, through
# the game port and the default bindings: the player's "varno.opt" chooses
# joystick control and holds a calibration (centre 25, a stretch of 1 each
# way, button 1 and button 2). The stick pushed forward drives along the
# equator, its first button switches the magnet (a catch, a shot) and the
# stick steers round the team-mate: three goals into team 1's goal decide the
# level; in the next level Q quits. Run twice, the per-step state hashes must
# be identical, and the options written back keep joystick control.
set -eu
varno=$1
game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/match_common.bash"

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
f207  joy axis 0 32767
f212  joy button 0 down
f213  joy axis 0 -32768
f214  joy button 0 up
f228  joy axis 0 0
f231  joy axis 0 32767
f247  joy axis 0 0
f247  joy button 0 down
f249  joy button 0 up
f250  joy axis 0 -32768
f255  joy axis 0 0
f336  joy axis 0 32767
f349  joy axis 0 0
f351  joy axis 0 -32768
f369  joy axis 0 0
f372  joy axis 0 32767
f389  joy axis 0 0
f392  joy axis 0 -32768
f406  joy axis 0 0
f408  joy button 0 down
f410  joy button 0 up
f411  joy axis 0 32767
f439  joy axis 0 0
f442  joy axis 0 -32768
f442  joy button 0 down
f443  joy axis 0 0
f444  joy axis 0 -32768
f444  joy button 0 up
f446  joy axis 1 0
f446  joy axis 0 0
f640  key Q down
f640  key Q up
INPUT

play one 120
play two 120
same_hashes

scores=$(awk '{print $4, $5, $6, $8}' "$work/one/hash.txt" | uniq | tr '\n' ',')
[ "$scores" = "0 0 0 -1,0 1 0 -1,0 2 0 -1,0 3 0 -1,0 3 0 0,0 0 0 -1," ] ||
    fail "the match went otherwise (goals let in by teams 0, 1, 2 and the winner, in turn): $scores"
echo "goals 1, 2 and 3 by the joystick into team 1's goal; the goal limit decided the level for team 0"

control=$(awk '{print $9}' "$work/one/varno.opt")
[ "$control" = 2 ] || fail "varno.opt was written back with control kind $control, not the joystick's 2"
