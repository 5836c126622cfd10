#!/usr/bin/env bash
# A match of the sample game played headless from a scripted input: the
# local cycle drives and turns on the one-sphere arena, then the goals come
# (the developers' goal chord, Left Alt + Left Ctrl + 2, a goal a second into
# team 1's goal) until the goal limit decides each level of the triad, and
# the game ends by itself. Run twice, the per-step state hashes (VARNO_HASH)
# and a few frames' pictures (VARNO_DUMP) must be identical; those frames are
# kept in BUILD/match-frames for a person to look at.
set -eu
varno=$1
game=$2
bin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

cat >"$work/input.txt" <<'EOF'
# drive forward, turn left a while, then score until the limit, level after level
1s    key Up down
2s    key Left down
3s    key Left up
4s    key Up up
4s    key LAlt down
4s    key LCtrl down
4s    key 2 down
EOF

play() {  # play RUN: the game in its own folder, hashes and pictures kept
    cp -r "$game"/. "$work/$1"
    mkdir -p "$work/$1/frames"
    set +e
    (cd "$work/$1" && VARNO_HOST=headless VARNO_TIME_LIMIT=600 VARNO_INPUT="$work/input.txt" \
        VARNO_HASH="$work/$1/hash.txt" VARNO_DUMP="$work/$1/frames/" "$varno" >out.txt 2>err.txt)
    rc=$?
    set -e
    cat "$work/$1/err.txt"
    [ $rc -eq 0 ] || fail "run $1: varno exited with $rc"
    local log
    log=$(cat "$work/$1/Disp_Err.err")
    [ "$log" = "Error in Sound: No sound device is available; the game plays without sound." ] ||
        fail "run $1: unexpected error log: $log"
}

play one
play two
steps=$(wc -l <"$work/one/hash.txt")
[ "$steps" -gt 300 ] || fail "only $steps world steps were hashed"
cmp -s "$work/one/hash.txt" "$work/two/hash.txt" || {
    diff "$work/one/hash.txt" "$work/two/hash.txt" | head -5
    fail "the two runs' state hashes differ"
}
echo "two runs: $steps identical state hashes"

# The local cycle drove: the view changed between the first frames.
cmp -s "$work/one/frames/frame000030.png" "$work/one/frames/frame000090.png" &&
    fail "the view did not change while the cycle drove"

mkdir -p "$bin/match-frames"
for frame in 000030 000090 000150 000400; do
    a="$work/one/frames/frame$frame.png"
    b="$work/two/frames/frame$frame.png"
    [ -s "$a" ] || fail "frame $frame was not shown"
    [ "$(sha256sum <"$a")" = "$(sha256sum <"$b")" ] || fail "frame $frame differs between the runs"
    cp "$a" "$bin/match-frames/"
done
echo "frames 30, 90, 150 and 400 identical; kept in $bin/match-frames"
