#!/usr/bin/env bash
# Each head tracker that "varno.cfg" can name turns the view of a headless
# match from its peer and is switched off cleanly when the peer falls silent:
# the headset through its driver (VARNO_HEADSET), the serial head tracker on
# COM1 and the Maxtrak on COM2, each of these two played by tracker_peer at
# the far end of a pseudo-terminal (VARNO_COMn). The cycle stands still, so
# only the view changes the picture: a frame after the head turned differs
# from the same frame of a run without a tracker, the silent tracker is
# logged as switched off, and the game plays on to its end with 0. A run with
# a real device waits for it in real time, so these runs are kept short.
set -eu
varno=$1
game=$2
bin=$3
peer_program=$bin/tests/tracker_peer
work=$(mktemp -d)
peer=""
trap '[ -n "$peer" ] && kill "$peer" 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/match_common.bash"

# The message screen of the silent tracker waits for a key: Tab, every second.
# The runs end after 150 frames.
: >"$work/input.txt"
for s in $(seq 3 30); do echo "${s}s key Tab tap" >>"$work/input.txt"; done

mkdir -p "$work/extra"
config() { echo "1 $1 0.0 0.0 0.0 0.0 0 0 0 0 $2" >"$work/extra/varno.cfg"; }
off="Error in Tracker: Head tracker not responding, turning off tracking."

# peer_start KIND LINK: a tracker_peer over a pseudo-terminal reached as LINK,
# its head still for 20 sample requests, then turned, then silent from 60
# (about a request a frame).
peer_start() {
    case $1 in
    serial) printf '1 pose 0 0 0\n20 pose 40 15 10\n60 silent\n' >"$work/script.txt" ;;
    maxtrak) printf '1 pose -10 90 90\n20 pose -50 105 100\n60 silent\n' >"$work/script.txt" ;;
    esac
    "$peer_program" "$1" "$2" "$work/script.txt" >"$work/peer.txt" &
    peer=$!
    for _ in $(seq 50); do [ -e "$2" ] && return; sleep 0.1; done
    fail "tracker_peer did not start"
}
peer_stop() {
    kill "$peer"
    wait "$peer" || true
    peer=""
}

turned() {  # turned RUN: its frame 50 shows another view than the run without a tracker
    cmp -s "$work/$1/frames/frame000050.png" "$work/none/frames/frame000050.png" &&
        fail "run $1: the view did not turn"
    echo "$1: the view turned with the head, and the silent tracker was switched off"
}

extra_env=(VARNO_FRAMES=150)
config 0 0
play none 60 dump

config 1 0
printf '0 pose 0 0 0\nf20 pose 40 -15 10\nf60 silent\n' >"$work/head.txt"
extra_env=(VARNO_FRAMES=150 VARNO_HEADSET="$work/head.txt")
expected_log=$(printf '%s\n%s\n%s' "Error in hmd: -0.000000, 0.000000, 0.000000" "Error in htd data: 0, 0, 0" "$off")
play headset 60 dump
grep -q "Visor Head tracker device installed" "$work/headset/out.txt" || fail "the headset was not found"
turned headset

expected_log=$off
config 2 0
peer_start serial "$work/com1"
extra_env=(VARNO_FRAMES=150 VARNO_COM1="$work/com1")
play serial 60 dump
peer_stop
turned serial

config 3 2
peer_start maxtrak "$work/com2"
extra_env=(VARNO_FRAMES=150 VARNO_COM2="$work/com2")
play maxtrak 60 dump
peer_stop
turned maxtrak
