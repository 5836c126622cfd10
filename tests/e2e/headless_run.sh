#!/usr/bin/env bash
# varno runs headless in a copy of the sample game, turns through its modes and
# ends cleanly.
set -eu
varno=$1
game=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$game"/. "$work"/
cd "$work"
set +e
VARNO_HOST=headless VARNO_TIME_LIMIT=600 "$varno" >out.txt 2>err.txt
rc=$?
set -e
cat out.txt err.txt
if [ $rc -ne 0 ]; then echo "varno exited with $rc"; exit 1; fi
grep -q "Memory status ---- " out.txt
echo "headless run ended with 0"
