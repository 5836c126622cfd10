#!/usr/bin/env bash
# The player's "varno.opt" and "input.scr" damaged in each way a new user's
# machine might have them: unreadable, empty, a folder, a FIFO, a NUL byte, a
# value too large to keep, and a full disk or a read-only folder at shut-down
# (the host's VARNO_WRITE_FAULT). Each run must end by itself with exit code
# 0, say what went wrong in the error log, and leave the player's file as it
# was or keep it as NAME.bad. Then the game is killed inside the moment of
# replacing each file (VARNO_WRITE_KILL) and every file is found whole, and
# the next start removes what the killed writer left.
set -eu
varno=$1
game=$2
work=$(mktemp -d)
trap 'chmod -R u+rwX "$work" 2>/dev/null; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

# The player's own files, as the game itself writes them.
opt_line='0 0 1 1 0.250000 0.750000 0.500000 0.500000 1 0.000000 0.000000 0.000000 0.000000 0 0 0 0 0 0 0.100000 Ann~Lee'
mkdir "$work/clean"
cp -r "$game"/. "$work/clean"
(cd "$work/clean" && VARNO_HOST=headless VARNO_START=level VARNO_FRAMES=2 "$varno" >/dev/null 2>&1) || fail "a clean run failed"
printf '%s' "$opt_line" >"$work/clean/varno.opt"
# The player's bindings: the defaults with pause on P.
printf 'ACTION (ACT_PAUSE, DEV_KEYBOARD, 65535, 25, 1.000000, TRUE, 0.300000)\n' >"$work/pause_line"
cat "$work/pause_line" "$work/clean/input.scr" >"$work/input.scr"
mv "$work/input.scr" "$work/clean/input.scr"
rm -f "$work/clean/Disp_Err.err"
# Q quits by the bindings; a run whose bindings were lost meets the time limit.
printf '2s key q tap\n' >"$work/quit.txt"

as_nobody=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null && as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

case_dir=""
run() {  # run NAME [VAR=VALUE...]: varno in a fresh copy of the clean folder after `damage`
    case_dir=$work/$1
    shift
    rm -rf "$case_dir"
    cp -r "$work/clean" "$case_dir"
    (cd "$case_dir" && damage)
    local prefix=()
    if [ "${nobody:-0}" = 1 ]; then
        chmod 755 "$work"
        chown -R 65534:65534 "$case_dir"
        prefix=("${as_nobody[@]}")
    fi
    set +e
    # (in a subshell of its own, so a killed run is not reported on the terminal)
    { (cd "$case_dir" && exec timeout 120 env VARNO_HOST=headless VARNO_START=level VARNO_TIME_LIMIT=30 VARNO_FRAMES=100000 \
        VARNO_INPUT="$work/quit.txt" "$@" "${prefix[@]}" "$varno" >out.txt 2>&1); } 2>/dev/null
    rc=$?
    set -e
    log=$(cat "$case_dir/Disp_Err.err" 2>/dev/null || true)
}

expect() {  # expect CODE LOG-TEXT: the exit code and a line of the log
    [ "$rc" -eq "$1" ] || { cat "$case_dir/out.txt"; echo "$log"; fail "$case: exit code $rc, not $1"; }
    grep -qF -- "$2" <<<"$log" || { echo "$log"; fail "$case: the log does not say: $2"; }
}
same() {  # same FILE EXPECTED-FILE
    cmp -s "$case_dir/$1" "$2" || fail "$case: $1 is not the player's file"
}
no_temp() {
    ! ls "$case_dir" | grep -q '\.tmp' || fail "$case: a temporary file was left: $(ls "$case_dir")"
}

# The damaged copies: a NUL byte, and a value too large to keep.
cp "$work/clean/varno.opt" "$work/varno.opt"
printf '0 0 1 1 0.25\0 0.75 0.5 0.5 1 0 0 0 0 0 0 0 0 0 0 0.1 Ann~Lee' >"$work/varno.opt.nul"
printf '0 0 1 1 0.25 0.75 0.5 0.5 1 1e300 0 0 0 0 0 0 0 0 0 0.1 Ann~Lee' >"$work/varno.opt.huge"
cp "$work/clean/input.scr" "$work/input.scr"
sed '3s/ACTION/ACT\x00ION/' "$work/input.scr" >"$work/input.scr.nul"
sed -E '2s/, -?[0-9.]+, FALSE/, 1e300, FALSE/' "$work/input.scr" >"$work/input.scr.huge"
pause_line=$(cat "$work/pause_line")

# file | case | damage | extra settings | log text | what is left | text the new file holds
while IFS='|' read -r file case how settings text check holds; do
    [ -n "$file" ] || continue
    case="$file $case"
    nobody=0
    case "$how" in
        unreadable) [ ${#as_nobody[@]} -gt 0 ] || [ "$(id -u)" -ne 0 ] || { echo "skip $case: no setpriv"; continue; }
                    [ "$(id -u)" -eq 0 ] && nobody=1
                    damage() { chmod 000 "$file"; } ;;
        empty)      damage() { : >"$file"; } ;;
        folder)     damage() { rm "$file"; mkdir "$file"; } ;;
        fifo)       damage() { rm "$file"; mkfifo "$file"; } ;;
        nul|huge)   damage() { cp "$work/$file.$how" "$file"; } ;;
        none)       damage() { :; } ;;
    esac
    # shellcheck disable=SC2086
    run "$case" $settings
    expect 0 "$text"
    case "$check" in
        kept)    chmod u+r "$case_dir/$file"; same "$file" "$work/$file" ;;
        folder)  [ -d "$case_dir/$file" ] || fail "$case: the folder was replaced" ;;
        fifo)    [ -p "$case_dir/$file" ] || fail "$case: the FIFO was replaced" ;;
        written) ;;
        bad)     same "$file.bad" "$work/$file.$how" ;;
        both)    same "$file" "$work/$file.$how"; same "$file.bad" "$work/$file.$how" ;;
    esac
    if [ -n "$holds" ]; then
        grep -qF -- "$holds" "$case_dir/$file" || fail "$case: the new $file lacks '$holds': $(cat "$case_dir/$file")"
    fi
    no_temp
    echo "$case: ok"
done <<TABLE
varno.opt|unreadable|unreadable||Couldn't read .\\varno.opt (Permission denied); using the defaults, and the file is left as it is|kept|
varno.opt|empty|empty||.\\varno.opt is empty; using the defaults|written|0 1 1 1 0.500000 0.500000
varno.opt|folder|folder||Couldn't read .\\varno.opt (it is a folder)|folder|
varno.opt|fifo|fifo||Couldn't read .\\varno.opt (it is a FIFO)|fifo|
varno.opt|nul|nul||.\\varno.opt holds a NUL byte at byte 12|bad|0 0 1 1 0.250000 0.500000
varno.opt|huge|huge||Field 10 of .\\varno.opt is not a number in range; using the default|bad|0 0 1 1 0.250000 0.750000 0.500000 0.500000 1 0.000000
varno.opt|full disk|none|VARNO_WRITE_FAULT=full|Couldn't write .\\varno.opt: No space left on device|kept|
varno.opt|read-only|none|VARNO_WRITE_FAULT=readonly|Couldn't write .\\varno.opt: Read-only file system|kept|
varno.opt|full disk, damaged|nul|VARNO_WRITE_FAULT=full|Couldn't write .\\varno.opt: No space left on device|both|
input.scr|unreadable|unreadable||Couldn't read .\\input.scr (Permission denied); using DefaultInputScript, and the file is left as it is|kept|
input.scr|empty|empty||.\\input.scr holds no binding; using DefaultInputScript|written|ACT_EXIT_GAME
input.scr|folder|folder||Couldn't read .\\input.scr (it is a folder); using DefaultInputScript|folder|
input.scr|fifo|fifo||Couldn't read .\\input.scr (it is a FIFO); using DefaultInputScript|fifo|
input.scr|nul|nul|VARNO_INPUT=/dev/null VARNO_FRAMES=20|Error in .\\input.scr: a NUL byte at line 3|bad|$pause_line
input.scr|huge|huge|VARNO_INPUT=/dev/null VARNO_FRAMES=20|argument 5 of ACTION is not a finite number in range: '1e300'|bad|$pause_line
input.scr|full disk|none|VARNO_WRITE_FAULT=full|Couldn't write .\\input.scr: No space left on device|kept|
input.scr|read-only|none|VARNO_WRITE_FAULT=readonly|Couldn't write .\\input.scr: Read-only file system|kept|
TABLE

# ---- killed while replacing a file ---------------------------------------------------------
nobody=0
damage() { cp "$work/varno.opt.nul" varno.opt; }
case="killed writing varno.opt"
run kill_opt VARNO_WRITE_KILL=varno.opt
[ "$rc" -eq 137 ] || fail "$case: exit code $rc, not 137 (killed)"
same varno.opt "$work/varno.opt.nul"
same varno.opt.bad "$work/varno.opt.nul"
same input.scr "$work/input.scr"  # written whole before the options
ls "$case_dir" | grep -q '^varno\.opt\.tmp[0-9]*$' || fail "$case: the kill came before the new file was written"
# The next start removes the killed writer's file and replaces the damaged one.
damage() { :; }
(cd "$case_dir" && VARNO_HOST=headless VARNO_START=level VARNO_FRAMES=5 "$varno" >out.txt 2>&1) || fail "$case: the next start failed"
no_temp
grep -q '^0 0 1 1 0.250000 0.500000 ' "$case_dir/varno.opt" || fail "$case: varno.opt was not replaced at the next shut-down"
same varno.opt.bad "$work/varno.opt.nul"
echo "$case: ok"

case="killed writing input.scr"
run kill_input VARNO_WRITE_KILL=input.scr
[ "$rc" -eq 137 ] || fail "$case: exit code $rc, not 137 (killed)"
same input.scr "$work/input.scr"
same varno.opt "$work/varno.opt"  # never reached
ls "$case_dir" | grep -q '^input\.scr\.tmp[0-9]*$' || fail "$case: the kill came before the new file was written"
echo "$case: ok"
