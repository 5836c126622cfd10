#!/usr/bin/env bash
# The sample game played headless from start to end, straight into play
# (VARNO_START=level): start-up, the three levels of the triad (each arena won by the
# developers' goal chord, Left Alt + Left Ctrl + 2, held from the first
# second: a goal a second into team 1's goal up to the limit; the throttle
# held, "a" of the default keys or the arrow up of the damaged file's one
# binding, drives the race of level 1 to its finish), the closing sequence and
# shut-down. It must exit with 0, log nothing, and write "varno.opt" and
# "input.scr" back. A user's "varno.opt" and "input.scr" survive the round
# trip; an "input.scr" that stops on an error is kept as "input.scr.bad".
set -eu
varno=$1
game=$2
bin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '1s key LAlt down\n1s key LCtrl down\n1s key 2 down\n1s key a down\n1s key Up down\n' >"$work/chord.txt"

run() {  # run FOLDER: varno's exit code in $rc, its output in FOLDER/out.txt
    set +e
    (cd "$1" && VARNO_HOST=headless VARNO_START=level VARNO_TIME_LIMIT=600 VARNO_INPUT="$work/chord.txt" "$varno" >out.txt 2>err.txt)
    rc=$?
    set -e
}
fail() { echo "FAILED: $*"; exit 1; }

# A fresh copy of the game.
cp -r "$game"/. "$work/fresh"
run "$work/fresh"
cat "$work/fresh/out.txt" "$work/fresh/err.txt"
[ $rc -eq 0 ] || fail "varno exited with $rc"
log=$(cat "$work/fresh/Disp_Err.err" 2>/dev/null || true)
[ -z "$log" ] || fail "unexpected error log: $log"
[ -s "$work/fresh/varno.opt" ] || fail "varno.opt was not written"
grep -q "^ACTION (ACT_HORZ_DISPLACE, DEV_KEYBOARD, 0, 26, -0.250000, FALSE, 0.000000)$" "$work/fresh/input.scr" ||
    fail "input.scr does not hold the default bindings"
tail -c 9 "$work/fresh/input.scr" | grep -q "^ENDSCRIPT$" || fail "input.scr does not end with ENDSCRIPT"
echo "fresh game: played through and exited with 0"

# The user's files are read and written back unchanged; names keep their
# spaces as '~'.
cp -r "$game"/. "$work/user"
echo "0 1 0 1 0.250000 0.750000 0.500000 0.500000 1 0.000000 0.000000 0.000000 0.000000 0 0 0 0 0 0 0.100000 Ann~Lee" \
    >"$work/user/varno.opt"
cp "$work/fresh/input.scr" "$work/user/input.scr"
run "$work/user"
[ $rc -eq 0 ] || fail "with the user's files varno exited with $rc"
grep -q " Ann~Lee$" "$work/user/varno.opt" || fail "the player name was lost: $(cat "$work/user/varno.opt")"
grep -q "^0 1 0 1 0.250000 0.750000 " "$work/user/varno.opt" || fail "options were lost: $(cat "$work/user/varno.opt")"
cmp -s "$work/fresh/input.scr" "$work/user/input.scr" || fail "input.scr changed on the round trip"
echo "user's files: kept"

# A damaged input.scr: its bindings before the error are used, the file is
# kept aside.
cp -r "$game"/. "$work/bad"
printf 'ACTION (ACT_ACCEL_DISPLACE, DEV_KEYBOARD, 101, 96, 1.0, FALSE, 0.0)\nACTION (ACT_FLY, DEV_KEYBOARD, 1, 2, 1.0, TRUE, 0.3)\n' \
    >"$work/bad/input.scr"
run "$work/bad"
[ $rc -eq 0 ] || fail "with a damaged input.scr varno exited with $rc"
grep -q "ACT_FLY" "$work/bad/input.scr.bad" || fail "the damaged input.scr was not kept"
[ "$(grep -c '^ACTION' "$work/bad/input.scr")" = 1 ] || fail "input.scr should hold the one good binding"
echo "damaged input.scr: kept as input.scr.bad"

# Every level is built: a second level whose arena cannot be made stops the
# game there, after the first level was played.
cp -r "$game"/. "$work/level2"
cat >"$work/level2/over.lnk" <<'LNK'
RES (TEXT, NO_FILE, world02, world (CUBE,, RACE,, 500,, 0,, 0,, 0,, 2,, 0,, 1,, 1,, 0)))
LNK
(cd "$work/level2" && "$bin/src/reslink" over.lnk over.res >/dev/null)
printf 'ADDRESFILE (varno.res)\nADDRESFILE (over.res)\nENDSCRIPT\n' >"$work/level2/varno.scr"
run "$work/level2"
[ $rc -eq 255 ] || fail "with a broken second arena varno exited with $rc, not 255"
grep -q "Error in world02: Couldn't parse" "$work/level2/Disp_Err.err" || fail "the second level was not built"
echo "broken second arena: the game stopped at the second level with 255"
