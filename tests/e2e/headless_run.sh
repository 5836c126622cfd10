#!/usr/bin/env bash
# varno runs headless in a copy of the sample game: it runs "varno.scr", opens
# the RES files, turns through its modes and ends cleanly. Without its RES file,
# or with a damaged one, start-up fails with exit code 255 and says why.
set -eu
varno=$1
game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # run FOLDER: varno's exit code in $rc, its output in FOLDER/out.txt
    set +e
    # The first arena (straight into play) runs until the frame limit asks
    # the game to quit.
    (cd "$1" && VARNO_HOST=headless VARNO_START=level VARNO_TIME_LIMIT=600 VARNO_FRAMES=300 "$varno" >out.txt 2>err.txt)
    rc=$?
    set -e
}

cp -r "$game"/. "$work/good"
run "$work/good"
cat "$work/good/out.txt" "$work/good/err.txt"
if [ $rc -ne 0 ]; then echo "varno exited with $rc"; exit 1; fi
grep -q "Memory status ---- " "$work/good/out.txt"
if grep -s "resfiles\|Error in Res" "$work/good/Disp_Err.err"; then
    echo "the sample game's RES files were not opened"; exit 1
fi
echo "headless run ended with 0"

cp -r "$game"/. "$work/missing"
rm "$work/missing/varno.res"
run "$work/missing"
if [ $rc -ne 255 ]; then echo "without varno.res varno exited with $rc, not 255"; exit 1; fi
grep -q "Error opening RES file varno.res." "$work/missing/out.txt"
grep -q "Error in resfiles: Couldn't run the start script varno.scr" "$work/missing/Disp_Err.err"
echo "without varno.res start-up failed with 255"

cp -r "$game"/. "$work/damaged"
head -c 1000 "$game/varno.res" >"$work/damaged/varno.res"
run "$work/damaged"
if [ $rc -ne 255 ]; then echo "with a damaged varno.res varno exited with $rc, not 255"; exit 1; fi
grep -q "RES file varno.res is damaged" "$work/damaged/Disp_Err.err"
echo "with a damaged varno.res start-up failed with 255"
