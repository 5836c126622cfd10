#!/usr/bin/env bash
# The sample game's sequences, headless, in virtual time: the play command
# starts with the opening clips and ends with the closing pictures, and a
# level's video world plays. Each run must end with 0 and log nothing.
#  - Untouched at first: the screens shown run SPLASH.CLP at 640x480, then
#    TITLE.CLP at 320x200, then the menus at 640x480; Quit on the roster ends
#    the game through the two closing pictures. The splash is heard.
#  - A key in the splash skips the whole opening: no frame at 320x200 before
#    the menus.
#  - Straight into play (VARNO_START=level) with the developers' goal chord
#    (Left Alt + Left Ctrl + 2) and the throttle held: the first level at
#    640x480, the second level's video world (the 66 frames of ARENA.CLP) at
#    320x200, then its tunnel race driven to the ring and the rest of the
#    triad at 640x480, and the closing pictures.
set -eu
varno=$1
game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# run NAME INPUT [SETTING...]: the game in $work/NAME played from INPUT, its
# frames in NAME/frames and what it played in NAME/heard.wav.
run() {
    local name=$1 input=$2
    shift 2
    cp -r "$game"/. "$work/$name"
    mkdir -p "$work/$name/frames"
    echo "1 220 5 1 0 330 1 22050 0" >"$work/$name/sndcfg.cfg"
    set +e
    (cd "$work/$name" && env VARNO_HOST=headless VARNO_TIME_LIMIT=200 VARNO_INPUT="$input" \
        VARNO_DUMP="$work/$name/frames/" VARNO_AUDIO="$work/$name/heard.wav" "$@" "$varno" >out.txt 2>err.txt)
    local rc=$?
    set -e
    cat "$work/$name/err.txt"
    [ $rc -eq 0 ] || fail "run $name: varno exited with $rc"
    local log
    log=$(cat "$work/$name/Disp_Err.err" 2>/dev/null || true)
    [ -z "$log" ] || fail "run $name: unexpected error log: $log"
    mapfile -t runs < <(sizes "$name" | uniq -c | awk '{ print $1, $2 }')
    echo "$name: ${runs[*]}"
}
# The size of each frame written, "WxH" a line, in order.
sizes() {
    for f in "$work/$1"/frames/frame*.png; do
        od -An -t u1 -j 16 -N 8 "$f" | awk '{ printf "%dx%d\n", $3 * 256 + $4, $7 * 256 + $8 }'
    done
}
# The last two frames differ from each other and from the one before them.
closing_pictures() {
    local frames=("$work/$1"/frames/frame*.png)
    local n=${#frames[@]}
    ! cmp -s "${frames[n - 1]}" "${frames[n - 2]}" || fail "$1: the two closing pictures are the same"
    ! cmp -s "${frames[n - 2]}" "${frames[n - 3]}" || fail "$1: no closing picture after the last frame before"
}
# rms FILE FROM TO: the RMS level of both channels between two times (s).
rms() {
    od -An -v -t d2 -w4 -j 44 "$1" | awk -v r=22050 -v a="$2" -v b="$3" \
        'NR > a * r && NR <= b * r { s += $1 * $1 + $2 * $2; n += 2 } END { printf "%d\n", n ? sqrt(s / n) : 0 }'
}

# Quit on the roster (positions of data/res/screens), once the menus are up.
quit_at() { printf '%ss mouse at 480 414\n%s.1s mouse down 1\n%s.2s mouse up 1\n' "$1" "$1" "$1"; }

quit_at 12 >"$work/opening.txt"
run opening "$work/opening.txt"
[ "${#runs[@]}" -eq 3 ] || fail "opening: expected the splash, the title and the menus"
[ "${runs[0]}" = "62 640x480" ] || fail "the splash: ${runs[0]}, not 62 frames at 640x480"
[ "${runs[1]}" = "82 320x200" ] || fail "the title: ${runs[1]}, not 82 frames at 320x200"
closing_pictures opening
level=$(rms "$work/opening/heard.wav" 0.5 3.5)
[ "$level" -gt 300 ] || fail "the splash is silent (RMS $level)"

{ echo "1s key Space tap"; quit_at 5; } >"$work/skip.txt"
run skip "$work/skip.txt"
[ "${#runs[@]}" -eq 1 ] || fail "a key in the splash did not skip the opening"
closing_pictures skip

printf '1s key LAlt down\n1s key LCtrl down\n1s key 2 down\n1s key a down\n' >"$work/triad.txt"
run triad "$work/triad.txt" VARNO_START=level
[ "${#runs[@]}" -eq 3 ] || fail "the triad: expected the first level, the video world and the rest"
[ "${runs[1]}" = "66 320x200" ] || fail "the video world: ${runs[1]}, not the 66 frames of ARENA.CLP at 320x200"
closing_pictures triad
echo "the opening, its skip, the video world and the closing pictures"
