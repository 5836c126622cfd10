#!/usr/bin/env bash
# The options screen's settings survive a restart, headless, by mouse, keys
# and joystick alone. The first run opens Options from the roster, binds "f"
# to Fire, sets the sound volume low, chooses the joystick and calibrates it
# (upper left and button 1, lower right and button 1, then button 2), goes
# back to the roster and into Options again, and quits there. The second run
# starts again and only looks at the options screen: it must show what the
# first run left (its last frame identical to the first run's), and the files
# it writes when it ends must still hold the changes. A fresh game's options
# screen differs from both.
set -eu
varno=$1
game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# Positions are those of the sample game's screens (data/res/screens).
cat >"$work/change.txt" <<'IN'
# the roster's Options
1s    mouse at 480 250
1.1s  mouse down 1
1.2s  mouse up 1
# Fire's well, then "f"
2.5s  mouse at 540 126
2.6s  mouse down 1
2.7s  mouse up 1
2.9s  key f tap
# the sound volume near its low end
3.2s  mouse at 206 180
3.3s  mouse down 1
3.4s  mouse up 1
# the joystick: its calibration opens; OK with the stick at rest
3.8s  mouse at 100 282
3.9s  mouse down 1
4.0s  mouse up 1
4.5s  mouse at 232 310
4.6s  mouse down 1
4.7s  mouse up 1
5.5s  joy axis 0 -24000
5.5s  joy axis 1 -24000
5.8s  joy button 0 down
6.2s  joy button 0 up
7.0s  joy axis 0 24000
7.0s  joy axis 1 24000
7.3s  joy button 0 down
7.7s  joy button 0 up
8.2s  joy axis 0 0
8.2s  joy axis 1 0
8.5s  joy button 1 down
8.8s  joy button 1 up
# "Calibration complete.": OK; Back to the roster, Options again
9.5s  mouse at 320 310
9.6s  mouse down 1
9.7s  mouse up 1
10.2s mouse at 112 458
10.3s mouse down 1
10.4s mouse up 1
11.5s mouse at 480 250
11.6s mouse down 1
11.7s mouse up 1
13s   mouse at 10 10
15s   quit
IN

cat >"$work/look.txt" <<'IN'
1s    mouse at 480 250
1.1s  mouse down 1
1.2s  mouse up 1
3s    mouse at 10 10
5s    quit
IN

run() {  # run NAME INPUT [FROM]: a copy of the game (or of run FROM's folder)
    local name=$1 input=$2 from=${3:-$game}
    cp -r "$from"/. "$work/$name"
    rm -rf "$work/$name/frames"
    mkdir -p "$work/$name/frames"
    set +e
    (cd "$work/$name" && env VARNO_HOST=headless VARNO_JOYSTICK=1 VARNO_TIME_LIMIT=60 VARNO_INPUT="$input" \
        VARNO_DUMP="$work/$name/frames/" "$varno" >out.txt 2>err.txt)
    rc=$?
    set -e
    cat "$work/$name/err.txt"
    [ $rc -eq 0 ] || fail "run $name: varno exited with $rc"
    local log
    log=$(cat "$work/$name/Disp_Err.err" 2>/dev/null || true)
    [ -z "$log" ] || fail "run $name: unexpected error log: $log"
}
last_frame() { ls "$work/$1/frames" | tail -1; }

run one "$work/change.txt"
run two "$work/look.txt" "$work/one"
run fresh "$work/look.txt"

# What the first run wrote: Fire on "f" (key 33), the volume, joystick
# control (2) and a calibration centred at 25.
opt() { awk -v f="$2" '{print $f}' "$work/$1/varno.opt"; }
grep -q '^ACTION (ACT_WEAPON_START_FIRE, DEV_KEYBOARD, 0, 33,' "$work/one/input.scr" ||
    fail "Fire is not on f: $(grep FIRE "$work/one/input.scr")"
awk '{ if ($5 + 0 > 0.2) exit 1 }' "$work/one/varno.opt" || fail "the sound volume was not lowered: $(cat "$work/one/varno.opt")"
[ "$(opt one 9)" = 2 ] || fail "joystick control was not kept: $(cat "$work/one/varno.opt")"
[ "$(opt one 17) $(opt one 18)" = "25 25" ] || fail "the stick's centre is not 25 25: $(cat "$work/one/varno.opt")"
[ "$(opt one 10)" != "1.000000" ] || fail "the calibration stretched nothing: $(cat "$work/one/varno.opt")"

# The second run loaded them and wrote them back unchanged.
cmp -s "$work/one/varno.opt" "$work/two/varno.opt" ||
    fail "varno.opt changed: $(cat "$work/one/varno.opt") / $(cat "$work/two/varno.opt")"
cmp -s "$work/one/input.scr" "$work/two/input.scr" || fail "input.scr changed: $(diff "$work/one/input.scr" "$work/two/input.scr")"

# And its options screen shows them as the first run left them.
cmp -s "$work/one/frames/$(last_frame one)" "$work/two/frames/$(last_frame two)" ||
    fail "the options screen after the restart differs from the one before it"
if cmp -s "$work/two/frames/$(last_frame two)" "$work/fresh/frames/$(last_frame fresh)"; then
    fail "the options screen after the restart is a fresh game's"
fi
grep -q '^ACTION (ACT_WEAPON_START_FIRE, DEV_KEYBOARD, 0, 28,' "$work/fresh/input.scr" ||
    fail "a fresh game's Fire is not on enter"
echo "options kept: Fire on f, the sound volume, joystick control and its calibration survive a restart"
