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
# Each player first skips the opening clips with a key; the set-up screen is
# up 2.5 s later. The moves come a second apart, so that every screen shows
# the others' moves before its own (two players taking one place at once: the
# later moves the earlier out).
skip() { echo "1s key Space tap"; }
{ skip; click 5500 112 164; click 6000 582 312; echo "200s quit"; } >"$work/in1.txt"
{ skip; click 7000 320 164; echo "200s quit"; } >"$work/in2.txt"
{ skip; click 8500 320 164; echo "200s quit"; } >"$work/in3.txt"

# The set-up screen sends each change once. On a loaded machine the loopback
# can lose a datagram (a node not scheduled while its peers send fills its
# socket's buffer): the run is tried again when the host's start did not carry
# player 1's time limit or did not reach every node.
setup_arrived() {
    local start
    start=$(awk '$2 == "send" && substr($4, 1, 4) == "3202" { print $4; exit }' "$work/screen/3/net.log")
    [ "${start:44:4}" = 0100 ] && grep -q ' recv 3 3202' "$work/screen/1/net.log" &&
        grep -q ' recv 3 3202' "$work/screen/2/net.log"
}
for attempt in 1 2 3; do
    net_play screen 3 --auto-ready 9
    setup_arrived && break
    echo "attempt $attempt: a set-up datagram was lost on the way; again"
done
same_hashes screen 3 600
setup_arrived || fail "the host's start with the time limit did not reach every node"
echo "the host's start went out; the match was played to its time limit"
