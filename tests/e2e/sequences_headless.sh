#!/usr/bin/env bash
# The sample game's sequences, headless, in virtual time: the play command
# starts with the opening clips and ends with the closing pictures.
#  - Played through untouched until the developers' goal chord (Left Alt +
#    Left Ctrl + 2) is held after the opening: the screens shown run
#    SPLASH.CLP at 640x480, TITLE.CLP at 320x200, the first level at
#    640x480, the second level's video world (ARENA.CLP) at 320x200, the
#    rest of the triad at 640x480, and last the two closing pictures; the
#    opening and the video world are heard. Exit 0, nothing logged.
#  - A key in the splash skips the whole opening.
set -eu
varno=$1
game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/match_common.bash"

# The size of each frame written, "WxH" a line, in order.
sizes() {
    for f in "$work/$1"/frames/frame*.png; do
        od -An -t u1 -j 16 -N 8 "$f" | awk '{ printf "%dx%d\n", $3 * 256 + $4, $7 * 256 + $8 }'
    done
}
# Runs of equal sizes: "COUNT WxH" a line.
runs() { sizes "$1" | uniq -c | awk '{ print $1, $2 }'; }

# rms FILE FROM TO: the RMS level of both channels between two times (s).
rms() {
    od -An -v -t d2 -w4 -j 44 "$1" | awk -v r=22050 -v a="$2" -v b="$3" \
        'NR > a * r && NR <= b * r { s += $1 * $1 + $2 * $2; n += 2 } END { printf "%d\n", n ? sqrt(s / n) : 0 }'
}

cat >"$work/input.txt" <<'EOF'
# after the opening's ten seconds: score until the limit, level after level
11s key LAlt down
11s key LCtrl down
11s key 2 down
EOF
sound="1 220 5 1 0 330 1 22050 0" play whole 900 dump
runs whole >"$work/runs.txt"
cat "$work/runs.txt"
mapfile -t run <"$work/runs.txt"
[ "${#run[@]}" -eq 5 ] || fail "expected five runs of screen sizes, got ${#run[@]}"
[ "${run[0]}" = "62 640x480" ] || fail "the splash: ${run[0]}, not 62 frames at 640x480"
[ "${run[1]}" = "82 320x200" ] || fail "the title: ${run[1]}, not 82 frames at 320x200"
[ "${run[3]}" = "66 320x200" ] || fail "the video world: ${run[3]}, not the 66 frames of ARENA.CLP at 320x200"
case "${run[2]}" in *" 640x480") ;; *) fail "the first level: ${run[2]}" ;; esac
case "${run[4]}" in *" 640x480") ;; *) fail "the rest of the triad and the closing pictures: ${run[4]}" ;; esac
# The closing pictures: the last two frames differ from each other and from
# the last frame of play.
frames=("$work"/whole/frames/frame*.png)
n=${#frames[@]}
! cmp -s "${frames[n - 1]}" "${frames[n - 2]}" || fail "the two closing pictures are the same"
! cmp -s "${frames[n - 2]}" "${frames[n - 3]}" || fail "the first closing picture is the last frame of play"
level=$(rms "$work/whole/heard.wav" 0.5 3.5)
[ "$level" -gt 300 ] || fail "the splash is silent (RMS $level)"
echo "played: the opening, the first level, the video world, the triad, the closing pictures"

# A key a second into the splash: it fades, and the title never shows.
printf '1s key Space tap\n2.5s key LAlt down\n2.5s key LCtrl down\n2.5s key 2 down\n' >"$work/input.txt"
play skipped 900 dump
mapfile -t run < <(runs skipped)
# The splash's first frames and the first level run together at 640x480; the
# next 320x200 frames are the video world's, not the title's.
[ "${run[1]}" = "66 320x200" ] || fail "after a key in the splash: ${run[*]}"
echo "a key in the splash: the opening skipped"
