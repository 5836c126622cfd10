#!/usr/bin/env bash
# A walk through the sample game's menus, headless, by mouse and keys alone:
# the roster comes first; a new player is typed into the name well, the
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
# the roster: into the name well, "Demo" out, "ann" in, then Play
1s    mouse at 150 165
1.1s  mouse down 1
1.2s  mouse up 1
1.4s  key Backspace tap
1.5s  key Backspace tap
1.6s  key Backspace tap
1.7s  key Backspace tap
1.9s  key a tap
2.0s  key n tap
2.1s  key n tap
2.4s  mouse at 480 154
2.5s  mouse down 1
2.6s  mouse up 1
# "This player is not currenty on the Varno roster": Yes
3.2s  mouse at 232 310
3.3s  mouse down 1
3.4s  mouse up 1
# Play again: the world screen
4.0s  mouse at 480 154
4.1s  mouse down 1
4.2s  mouse up 1
# point at the second arena's gadget, then Begin
5.5s  mouse at 264 276
6.5s  mouse at 528 460
6.6s  mouse down 1
6.7s  mouse up 1
# the match: the goal chord until the goal limit decides it
8s    key LAlt down
8s    key LCtrl down
8s    key 2 down
25s   key 2 up
25s   key LCtrl up
25s   key LAlt up
# back in the menus on the world screen: Back, then Quit on the roster
30s   mouse at 112 460
30.1s mouse down 1
30.2s mouse up 1
31.5s mouse at 480 414
31.6s mouse down 1
31.7s mouse up 1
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
