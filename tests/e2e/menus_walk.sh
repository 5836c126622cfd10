#!/usr/bin/env bash
# A walk through the sample game's menus, headless, by mouse and keys alone:
# a key skips the opening clips, then the roster comes first; a new player is typed into the name well, the
# roster offers a new game and Yes makes it; Play opens the world (triad)
# screen; Begin starts the match on the first arena, which the developers'
# goal chord (Left Alt + Left Ctrl + 2) decides; the menus come back on the
# world screen, Back leads to the roster and Quit ends the game. Run twice,
# the state hashes must be identical. Some frames of the first run are kept
# in BUILD/menu-walk-frames for a person to look at.
set -eu
varno=$1
game=$2
bin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# Positions are those of the sample game's screens (data/res/screens).
cat >"$work/input.txt" <<'IN'
# the opening: a key in the splash skips it, and the menus come up
1s    key Space tap
# the roster: into the name well, "Demo" out, "ann" in, then Play
3.5s  mouse at 150 165
3.6s  mouse down 1
3.7s  mouse up 1
3.9s  key Backspace tap
4s    key Backspace tap
4.1s  key Backspace tap
4.2s  key Backspace tap
4.4s  key a tap
4.5s  key n tap
4.6s  key n tap
4.9s  mouse at 480 154
5s    mouse down 1
5.1s  mouse up 1
# "This player is not currenty on the Varno roster": Yes
5.7s  mouse at 232 310
5.8s  mouse down 1
5.9s  mouse up 1
# Play again: the world screen
6.5s  mouse at 480 154
6.6s  mouse down 1
6.7s  mouse up 1
# point at the second arena's gadget, then Begin
8s    mouse at 264 276
9s    mouse at 528 460
9.1s  mouse down 1
9.2s  mouse up 1
# the match: the goal chord until the goal limit decides it
10.5s key LAlt down
10.5s key LCtrl down
10.5s key 2 down
27.5s key 2 up
27.5s key LCtrl up
27.5s key LAlt up
# back in the menus on the world screen: Back, then Quit on the roster
32.5s mouse at 112 460
32.6s mouse down 1
32.7s mouse up 1
34s   mouse at 480 414
34.1s mouse down 1
34.2s mouse up 1
IN

run() {  # run NAME [DUMP]
    local name=$1 dump=${2:-}
    cp -r "$game"/. "$work/$name"
    local env=(VARNO_HOST=headless VARNO_TIME_LIMIT=120 VARNO_INPUT="$work/input.txt" VARNO_HASH="$work/$name/hash.txt")
    if [ -n "$dump" ]; then
        mkdir -p "$work/$name/frames"
        env+=(VARNO_DUMP="$work/$name/frames/")
    fi
    set +e
    (cd "$work/$name" && env "${env[@]}" "$varno" >out.txt 2>err.txt)
    rc=$?
    set -e
    cat "$work/$name/err.txt"
    [ $rc -eq 0 ] || fail "run $name: varno exited with $rc"
    local log
    log=$(cat "$work/$name/Disp_Err.err" 2>/dev/null || true)
    [ -z "$log" ] || fail "run $name: unexpected error log: $log"
}

run one dump
run two

# The new player was made and kept.
grep -q " ann$" "$work/one/varno.opt" || fail "the new player was not kept: $(cat "$work/one/varno.opt")"
# One level was played and decided for team 0 by the goal limit; no other began.
decided=$(awk '{print $4, $5, $6, $8}' "$work/one/hash.txt" | uniq | grep -c '^0 3 0 0$' || true)
[ "$decided" -eq 1 ] || fail "$decided levels were decided, not 1"
cmp -s "$work/one/hash.txt" "$work/two/hash.txt" || fail "the two runs' state hashes differ"
frames=$(ls "$work/one/frames" | wc -l)
[ "$frames" -gt 100 ] || fail "only $frames frames were shown"
echo "menus walk: roster, new player, world screen, a match won, back and quit; $frames frames"

keep="$bin/menu-walk-frames"
rm -rf "$keep"
mkdir -p "$keep"
ls "$work/one/frames" | awk 'NR % 40 == 1' | while read -r f; do cp "$work/one/frames/$f" "$keep/"; done
