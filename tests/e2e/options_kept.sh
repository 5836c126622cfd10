#!/usr/bin/env bash
# The options screen's settings survive a restart, headless, by mouse, keys
# and joystick alone. Each run skips the opening clips with a key. The first
# run opens Options from the roster, binds "f"
# to Fire, sets the sound volume low, chooses the joystick and calibrates it
# (upper left and button 1, lower right and button 1, then button 2), goes
# back to the roster and into Options again, and quits there. The second run
# starts again and only looks at the options screen: it must show what the
# first run left (a frame identical to one of the first run's), and the files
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
# the opening: a key in the splash skips it, and the menus come up
1s    key Space tap
# the roster's Options
3.5s  mouse at 480 250
3.6s  mouse down 1
3.7s  mouse up 1
# Fire's well, then "f"
5s    mouse at 540 126
5.1s  mouse down 1
5.2s  mouse up 1
5.4s  key f tap
# the sound volume near its low end
5.7s  mouse at 206 180
5.8s  mouse down 1
5.9s  mouse up 1
# the joystick: its calibration opens; OK with the stick at rest
6.3s  mouse at 100 282
6.4s  mouse down 1
6.5s  mouse up 1
7s    mouse at 232 310
7.1s  mouse down 1
7.2s  mouse up 1
8s    joy axis 0 -24000
8s    joy axis 1 -24000
8.3s  joy button 0 down
8.7s  joy button 0 up
9.5s  joy axis 0 24000
9.5s  joy axis 1 24000
9.8s  joy button 0 down
10.2s joy button 0 up
10.7s joy axis 0 0
10.7s joy axis 1 0
11s   joy button 1 down
11.3s joy button 1 up
# "Calibration complete.": OK; Back to the roster, Options again
12s   mouse at 320 310
12.1s mouse down 1
12.2s mouse up 1
12.7s mouse at 112 458
12.8s mouse down 1
12.9s mouse up 1
14s   mouse at 480 250
14.1s mouse down 1
14.2s mouse up 1
15.5s mouse at 10 10
17.5s quit
IN

cat >"$work/look.txt" <<'IN'
# the opening: a key in the splash skips it, and the menus come up
1s    key Space tap
3.5s  mouse at 480 250
3.6s  mouse down 1
3.7s  mouse up 1
5.5s  mouse at 10 10
7.5s  quit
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

# And its options screen shows them as the first run left them: a frame of
# the second run that the first run showed too and a fresh game never shows
# (the roster, the opening and the closing are the same in every run).
sums() { (cd "$work/$1/frames" && md5sum -- *.png | awk '{print $1}' | sort -u); }
sums one >"$work/one.sums"
sums two >"$work/two.sums"
sums fresh >"$work/fresh.sums"
kept=$(comm -12 "$work/one.sums" "$work/two.sums" | comm -23 - "$work/fresh.sums" | wc -l)
[ "$kept" -gt 0 ] || fail "the options screen after the restart is not the one the first run left"
grep -q '^ACTION (ACT_WEAPON_START_FIRE, DEV_KEYBOARD, 0, 28,' "$work/fresh/input.scr" ||
    fail "a fresh game's Fire is not on enter"
echo "options kept: Fire on f, the sound volume, joystick control and its calibration survive a restart"
