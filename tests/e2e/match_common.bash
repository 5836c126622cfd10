# Shared by the headless match tests (sourced, not a test of its own): set
# varno, game and work first.

fail() { echo "FAILED: $*"; exit 1; }

# What a test may add: files copied over the game's folder (from $work/extra),
# settings, and the error log the runs must write (none by default).
extra_env=()
expected_log=""

# idle_world DIR: the sample game in DIR with its computer players standing
# where they start and its power sources never beaming: a RES file of
# replacements that the start script opens after the game's own. Needs bin,
# the build folder (its reslink).
idle_world() {
    local dir=$1
    printf 'DoNothing (1, 1)\nENDSCRIPT\n' >"$dir/idle_ai.scr"
    printf 'power (3, -1, 0, 0.1, 1, 470, 0.96, 0.5, 0.5, power)\nENDSCRIPT\n' >"$dir/idle_power.scr"
    cat >"$dir/idle.lnk" <<'LINKS'
RES (COPY, idle_ai.scr, ai_lead)
RES (COPY, idle_ai.scr, ai_other)
RES (COPY, idle_ai.scr, ai_mate)
RES (COPY, idle_ai.scr, ai_net)
RES (COPY, idle_power.scr, power00)
RES (COPY, idle_power.scr, power01)
RES (COPY, idle_power.scr, power02)
ENDSCRIPT
LINKS
    (cd "$dir" && "$bin/src/reslink" idle.lnk idle.res >/dev/null) || fail "reslink could not build idle.res"
    sed -i 's/^ENDSCRIPT/ADDRESFILE (idle.res)\nENDSCRIPT/' "$dir/varno.scr"
}

# The bindings the recorded routes were driven with (arrow keys steer and
# throttle), kept apart from the sample game's own defaults.
route_keys="$(dirname "${BASH_SOURCE[0]}")/../support/route_keys.scr"

# play RUN LIMIT [DUMP]: the game in its own folder $work/RUN with the input
# $work/input.txt and the route's bindings as its "input.scr", its state
# hashes in RUN/hash.txt and, with DUMP, its frames in RUN/frames; it must
# end with 0 and log only $expected_log. With $sound set, that text is the
# run's "sndcfg.cfg" and what it played goes to RUN/heard.wav. With IDLE=1 the
# world is the idle one (idle_world).
play() {
    local run=$1 limit=$2 dump=${3:-}
    cp -r "$game"/. "$work/$run"
    cp "$route_keys" "$work/$run/input.scr"
    if [ -d "$work/extra" ]; then cp -r "$work/extra"/. "$work/$run"; fi
    if [ "${IDLE:-0}" = 1 ]; then idle_world "$work/$run"; fi
    local env=(VARNO_HOST=headless VARNO_START=level VARNO_TIME_LIMIT="$limit" VARNO_INPUT="$work/input.txt"
               VARNO_HASH="$work/$run/hash.txt" "${extra_env[@]}")
    if [ -n "$dump" ]; then
        mkdir -p "$work/$run/frames"
        env+=(VARNO_DUMP="$work/$run/frames/")
    fi
    if [ -n "${sound:-}" ]; then
        echo "$sound" >"$work/$run/sndcfg.cfg"
        env+=(VARNO_AUDIO="$work/$run/heard.wav")
    fi
    set +e
    (cd "$work/$run" && env "${env[@]}" "$varno" >out.txt 2>err.txt)
    rc=$?
    set -e
    cat "$work/$run/err.txt"
    [ $rc -eq 0 ] || fail "run $run: varno exited with $rc"
    local log
    log=$(cat "$work/$run/Disp_Err.err" 2>/dev/null || true)
    [ "$log" = "$expected_log" ] || fail "run $run: unexpected error log: $log"
}

# same_hashes: the two runs one and two wrote identical state hashes.
same_hashes() {
    steps=$(wc -l <"$work/one/hash.txt")
    cmp -s "$work/one/hash.txt" "$work/two/hash.txt" || {
        diff "$work/one/hash.txt" "$work/two/hash.txt" | head -5
        fail "the two runs' state hashes differ"
    }
    echo "two runs: $steps identical state hashes"
}
