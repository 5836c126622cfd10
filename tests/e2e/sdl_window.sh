#!/usr/bin/env bash
# The SDL host under a virtual display: opens its window and shows frames.
# Exit 77 (skipped) when xvfb-run is missing.
set -u
bin_dir=$3
if ! command -v xvfb-run >/dev/null; then
  echo "SKIPPED: xvfb-run is missing, so the SDL window was not tested"
  exit 77
fi
export ASAN_OPTIONS=detect_leaks=0  # the X and SDL libraries keep memory to the end
VARNO_SDL_TEST=1 xvfb-run -a -s "-screen 0 800x600x24" \
  "$bin_dir/tests/platform_tests" --gtest_filter='SdlHost.*' --gtest_also_run_disabled_tests
