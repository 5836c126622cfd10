#!/usr/bin/env bash
# What a headless match of the sample game sounds like, from the WAV file
# VARNO_AUDIO writes (effects only at 22050 Hz unless a run asks for music):
#  - the file is a 16-bit stereo WAV as long as the run, and not silent;
#  - the goal fanfare (its last note, C6 at 1047 Hz, a third of a second in)
#    comes at the steps where the state hashes show the goals, one each;
#  - the local engine's pitch follows the throttle: standing, its
#    fundamental is half its recorded 240 Hz; at full speed it is higher;
#  - the nearest ball's positional hum is louder on the side the ball is on:
#    a short turn to the right leaves the ball, which rose straight ahead, on
#    the left, and a turn to the left leaves it on the right;
#  - with the music card configured, the level's song is heard as well.
# The computer players stand idle (the idle world of match_common.bash).
set -eu
varno=$1
game=$2
bin=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/match_common.bash"
IDLE=1
rate=22050

# run NAME INPUT [MIDI]: the game played from INPUT in $work/NAME, with its
# state hashes and what it played; MIDI is the music card's id (0: none).
run() {
    cp "$2" "$work/input.txt"
    sound="1 220 5 1 ${3:-0} 330 1 $rate 0" play "$1" 120
    [ -s "$work/$1/heard.wav" ] || fail "$1: no WAV file was written"
}

# The samples of a WAV file, "left right" a line.
samples() { od -An -v -t d2 -w4 -j 44 "$1"; }
field() { od -An -t "$2" -j "$3" -N "$4" "$1" | tr -d ' '; }

# rms FILE FROM TO: the left and right RMS levels between two times (s).
rms() {
    samples "$1" | awk -v r=$rate -v a="$2" -v b="$3" \
        'NR > a * r && NR <= b * r { l += $1 * $1; q += $2 * $2; n++ }
         END { printf "%d %d\n", sqrt(l / n), sqrt(q / n) }'
}

# peak FILE FROM TO: of 100..200 Hz, the frequency of the most energy.
peak() {
    samples "$1" | awk -v r=$rate -v a="$2" -v b="$3" '
        BEGIN { for (f = 100; f <= 200; f += 2.5) { k++; c[k] = 2 * cos(2 * 3.14159265 * f / r); hz[k] = f } }
        NR > a * r && NR <= b * r { x = $1 + $2; for (i = 1; i <= k; i++) { s = x + c[i] * s1[i] - s2[i]; s2[i] = s1[i]; s1[i] = s } }
        END { for (i = 1; i <= k; i++) { p = s1[i] * s1[i] + s2[i] * s2[i] - c[i] * s1[i] * s2[i]; if (p > best) { best = p; at = hz[i] } }
              print at }'
}

# onsets FILE HZ LEVEL: the times at which a tone of HZ rises above LEVEL
# (windows of 50 ms; at most one a second).
onsets() {
    samples "$1" | awk -v r=$rate -v f="$2" -v level="$3" '
        BEGIN { w = int(r / 20); c = 2 * cos(2 * 3.14159265 * f / r); last = -10 }
        { x = $1 + $2; s = x + c * s1 - s2; s2 = s1; s1 = s; n++
          if (n % w == 0) { m = sqrt(s1 * s1 + s2 * s2 - c * s1 * s2) / w; t = (n - w) / r
                            if (m > level && t - last > 1.0) { printf "%.2f\n", t; last = t }
                            s1 = s2 = 0 } }'
}

# ---- a match decided by three goals ----------------------------------------------------
sed -n '/^cat >"\$work\/input.txt" <<.EOF.$/,/^EOF$/p' "$(dirname "$0")/match_headless.sh" | sed '1d;$d' >"$work/match.txt"
[ -s "$work/match.txt" ] || fail "the match input could not be read from match_headless.sh"
run match "$work/match.txt"
wav=$work/match/heard.wav
[ "$(od -An -c -N 4 "$wav" | tr -d ' ')" = "RIFF" ] || fail "not a RIFF file"
[ "$(field "$wav" u2 22 2)" = 2 ] || fail "not stereo"
[ "$(field "$wav" u4 24 4)" = $rate ] || fail "not at $rate Hz"
[ "$(field "$wav" u2 34 2)" = 16 ] || fail "not 16-bit"
bytes=$(field "$wav" u4 40 4)
[ $((bytes + 44)) -eq "$(stat -c %s "$wav")" ] || fail "the data size does not match the file"
steps=$(wc -l <"$work/match/hash.txt")
seconds=$((bytes / 4 / rate))
# Besides the steps the run holds the closing pictures (18 s) and the second
# level's video world until Q ends it (at most its 4.4 s and a second's fade).
[ $seconds -ge $((steps / 30 + 17)) ] && [ $seconds -le $((steps / 30 + 3 + 18 + 6)) ] ||
    fail "$seconds s of sound for $steps steps of a thirtieth of a second"
read -r l r <<<"$(rms "$wav" 0 "$seconds")"
[ "$l" -gt 300 ] && [ "$r" -gt 300 ] || fail "the match is silent: RMS $l, $r"
echo "a 16-bit stereo WAV of $seconds s for $steps steps, RMS $l / $r"

goals=$(awk '$5 != last { if (NR > 1) print NR; last = $5 }' "$work/match/hash.txt" | head -3 | tr '\n' ' ')
heard=$(onsets "$wav" 1047 2500 | tr '\n' ' ')
echo "goals at steps $goals; the fanfare's last note at $heard s"
set -- $goals
g1=$1 g2=$2 g3=$3
set -- $heard
[ $# -eq 3 ] || fail "the fanfare was heard $# times, not 3"
awk -v g1="$g1" -v g2="$g2" -v g3="$g3" -v h1="$1" -v h2="$2" -v h3="$3" 'BEGIN {
    lag = 0.33   # the last note comes a third of a second into the fanfare
    if (h1 - lag - g1 / 30 > 0.3 || g1 / 30 - (h1 - lag) > 0.3) exit 1
    if ((h2 - h1) - (g2 - g1) / 30 > 0.1 || (g2 - g1) / 30 - (h2 - h1) > 0.1) exit 1
    if ((h3 - h1) - (g3 - g1) / 30 > 0.1 || (g3 - g1) / 30 - (h3 - h1) > 0.1) exit 1 }' ||
    fail "the goal sounds do not come at the goals' steps"
echo "each goal sound comes at its goal's step"

# ---- the engine follows the throttle ---------------------------------------------------
printf '2s key Up down\n4s key Up up\n6s key Q down\n6s key Q up\n' >"$work/engine.txt"
run engine "$work/engine.txt"
still=$(peak "$work/engine/heard.wav" 1.0 1.9)
moving=$(peak "$work/engine/heard.wav" 3.0 3.9)
echo "the engine's fundamental: $still Hz standing, $moving Hz at full throttle"
awk -v a="$still" -v b="$moving" 'BEGIN { exit !(a >= 115 && a <= 125 && b >= a + 30) }' ||
    fail "the engine's pitch does not follow the throttle"

# ---- positional sound on the side of its source ----------------------------------------
for turn in Right Left; do
    printf 'f1 key Up down\nf3 key Up up\nf3 key %s down\nf5 key %s up\nf120 key Q down\nf120 key Q up\n' \
        "$turn" "$turn" >"$work/$turn.txt"
    run "$turn" "$work/$turn.txt"
done
read -r rl rr <<<"$(rms "$work/Right/heard.wav" 1.0 2.5)"
read -r ll lr <<<"$(rms "$work/Left/heard.wav" 1.0 2.5)"
echo "after a turn right the ball is heard $rl left / $rr right; after a turn left $ll / $lr"
[ $((rl * 100)) -gt $((rr * 105)) ] || fail "after a turn right the ball (on the left) is not louder on the left"
[ $((lr * 100)) -gt $((ll * 105)) ] || fail "after a turn left the ball (on the right) is not louder on the right"

# ---- music ------------------------------------------------------------------------------
if [ -r /usr/share/sounds/sf2/default-GM.sf2 ] || [ -r /usr/share/sounds/sf2/TimGM6mb.sf2 ]; then
    run music "$work/engine.txt" A001
    level=$(paste <(samples "$work/engine/heard.wav") <(samples "$work/music/heard.wav") |
        awk '{ d = $3 - $1; e = $4 - $2; s += d * d + e * e; n++ } END { printf "%d\n", sqrt(s / n / 2) }')
    echo "the level's song adds RMS $level"
    [ "$level" -gt 200 ] || fail "the level's song is not heard"
else
    echo "no General MIDI SoundFont installed: the song is not checked"
fi
