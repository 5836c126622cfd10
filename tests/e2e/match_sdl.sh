#!/usr/bin/env bash
# The sample game's match in the SDL window on a virtual display for a few
# seconds: start-up opens the window (VARNO_HOST=sdl does not fall back to
# headless), the first arena is entered and played, and the run is still
# going when its time is up (timeout's 124). Exit 77 (skipped) when xvfb-run
# is missing.
set -u
varno=$1
game=$2
if ! command -v xvfb-run >/dev/null; then
  echo "SKIPPED: xvfb-run is missing, so the match in a window was not tested"
  exit 77
fi
export ASAN_OPTIONS=detect_leaks=0  # the X and SDL libraries keep memory to the end
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$game"/. "$work"/
cd "$work"
VARNO_HOST=sdl VARNO_START=level timeout 120 xvfb-run -a -s "-screen 0 800x600x24" timeout 8 "$varno" >out.txt 2>err.txt
rc=$?
cat out.txt err.txt
if [ $rc -ne 124 ]; then echo "FAILED: the match in a window ended with $rc before its time"; exit 1; fi
grep -q "Memory status ---- " out.txt || { echo "FAILED: no start-up output"; exit 1; }
log=$(cat Disp_Err.err 2>/dev/null || true)
if [ -n "$log" ]; then
  echo "FAILED: unexpected error log: $log"; exit 1
fi
echo "the match played in the window for its few seconds"
