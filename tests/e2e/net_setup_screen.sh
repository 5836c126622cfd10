#!/usr/bin/env bash
# Three machines set a match up on the network set-up screen, as players do:
# with the pointer, player 1 joins the first side and sets a time limit of
# one minute, players 2 and 3 join the second; the driver's auto-ready
# makes everybody ready after nine seconds, the host starts the match, a
# computer player fills the first side's second place, and every node steps
# the same world to the time limit, then all are back on the set-up screen
# and quit.
set -eu
varno=$1
game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/net_common.bash"

# click MS X Y: the pointer at (X, Y) and a click of the left button, at MS
# milliseconds of the node's time.
click() { printf '%d mouse at %d %d\n%d mouse down 1\n%d mouse up 1\n' "$1" "$2" "$3" $(($1 + 100)) $(($1 + 200)); }
# A second apart, so that every screen shows the others' moves before its own
# (two players taking one place at once: the later moves the earlier out).
{ click 3000 112 164; click 3500 582 312; echo "200s quit"; } >"$work/in1.txt"
{ click 4500 320 164; echo "200s quit"; } >"$work/in2.txt"
{ click 6000 320 164; echo "200s quit"; } >"$work/in3.txt"

net_play screen 3 --auto-ready 9
same_hashes screen 3 600
grep -q ' recv 3 3202' "$work/screen/1/net.log" ||
    fail "no start of the match from the host"
echo "the host's start went out; the match was played to its time limit"
