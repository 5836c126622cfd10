#!/usr/bin/env bash
# The sample game in a real SDL window on a virtual display: it opens the
# window (VARNO_HOST=sdl refuses to fall back to headless) and shows its
# menus for a few seconds. Exit 77 (skipped) when xvfb-run is missing.
set -u
varno=$1
game=$2
if ! command -v xvfb-run >/dev/null; then
  echo "SKIPPED: xvfb-run is missing, so the game's window was not tested"
  exit 77
fi
export ASAN_OPTIONS=detect_leaks=0  # the X and SDL libraries keep memory to the end
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$game"/. "$work"/
cd "$work"
# The roster screen waits in the window; a run still going when the time is
# up (timeout's 124) has shown the menus without failing.
VARNO_HOST=sdl timeout 120 xvfb-run -a -s "-screen 0 800x600x24" \
  timeout 6 "$varno" >out.txt 2>err.txt
rc=$?
cat out.txt err.txt
if [ $rc -ne 124 ]; then echo "FAILED: varno in a window ended with $rc before its time"; exit 1; fi
grep -q "Memory status ---- " out.txt || { echo "FAILED: no start-up output"; exit 1; }
echo "window run played for its few seconds"
