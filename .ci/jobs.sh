# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# shellcheck shell=bash
# The jobs of .ci/run, run a few at once:
#
#   job TITLE COMMAND...   starts COMMAND as soon as fewer than $ci_jobs run,
#                          its output in build/ci/<n>.log
#   job_last TITLE COMMAND...
#                          the same, but its output is shown after every
#                          other job's, as it is (so that its last lines
#                          close CI's output)
#   wait_for_jobs          waits for the rest; fails when any job failed
#   suite NAME             ./build.sh test NAME, with a DESTDIR of its own
#                          that no test may install into
#   section TITLE          a title line
#
# A job's output is shown whole when it ends, indented, under a line with
# its title, how it ended and how long it took. CI_JOBS sets how many run at once
# (default: half the cores, two at least, six at most). The
# gigabyte tests of the host's suites take the lock build/ci/large.lock in
# turn (LANYARDARGS_LARGE_TEST_LOCK), so that at most one of them holds its
# memory at a time.

ci_jobs=${CI_JOBS:-}
if [ -z "$ci_jobs" ]; then
    ci_jobs=$(($(nproc) / 2))
    [ "$ci_jobs" -ge 2 ] || ci_jobs=2
    [ "$ci_jobs" -le 6 ] || ci_jobs=6
fi
ci_logs="$PWD/build/ci"
rm -rf "$ci_logs"
mkdir -p "$ci_logs"
: >"$ci_logs/large.lock"
export LANYARDARGS_LARGE_TEST_LOCK="$ci_logs/large.lock"
ci_count=0
ci_failed=()
ci_last=""
declare -A ci_title=() ci_log=() ci_start=()

section() { printf '\n===== %s =====\n' "$*"; }

# suite [--without-large] NAME: ./build.sh test NAME, with a DESTDIR that
# must stay empty; --without-large skips the gigabyte cases, each saying so
# (LANYARDARGS_LARGE_TESTS=skip). Each job runs in a shell of its own.
suite() {
    if [ "$1" = --without-large ]; then
        shift
        export LANYARDARGS_LARGE_TESTS=skip
    fi
    local destdir="$ci_logs/destdir-$1"
    DESTDIR="$destdir" ./build.sh test "$1" || return
    if [ -e "$destdir" ]; then
        echo "CI: a test of $1 installed into the caller's DESTDIR, $destdir" >&2
        return 1
    fi
}

# Ends the jobs still running, with all they started, when CI stops early.
ci_stop() {
    local pid
    for pid in "${!ci_title[@]}"; do
        kill -TERM -- "-$pid" 2>/dev/null || true
    done
}
trap ci_stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# ci_show TITLE LOG STATUS SECONDS [AS-IS]: a job's title line, how it
# ended, and its output, indented unless AS-IS.
ci_show() {
    if [ "$3" -eq 0 ]; then
        section "$1: passed in $4 s"
    else
        section "$1: FAILED (exit $3) after $4 s"
        ci_failed+=("$1")
    fi
    if [ -n "${5:-}" ]; then
        cat "$2"
    else
        sed 's/^/    /' "$2"
    fi
}

# ci_reap: waits for one job to end, and shows it (the last one later).
ci_reap() {
    local pid status=0 seconds
    wait -n -p pid "${!ci_title[@]}" || status=$?
    seconds=$(($(date +%s) - ci_start[$pid]))
    if [ "$pid" = "$ci_last" ]; then
        ci_last=("${ci_title[$pid]}" "${ci_log[$pid]}" "$status" "$seconds" as-is)
    else
        ci_show "${ci_title[$pid]}" "${ci_log[$pid]}" "$status" "$seconds"
    fi
    unset "ci_title[$pid]" "ci_log[$pid]" "ci_start[$pid]"
}

job() {
    local title=$1 log
    shift
    while [ "${#ci_title[@]}" -ge "$ci_jobs" ]; do
        ci_reap
    done
    ci_count=$((ci_count + 1))
    log="$ci_logs/$ci_count.log"
    echo "----- started: $title"
    # A process group of its own, so that ci_stop ends all of it.
    setsid bash -c "$(declare -f suite); ci_logs=$(printf %q "$ci_logs"); \"\$@\"" job "$@" \
        >"$log" 2>&1 </dev/null &
    ci_title[$!]=$title
    ci_log[$!]=$log
    ci_start[$!]=$(date +%s)
}

job_last() {
    job "$@"
    ci_last=$!
}

wait_for_jobs() {
    while [ "${#ci_title[@]}" -gt 0 ]; do
        ci_reap
    done
    if [ ${#ci_last[@]} -gt 1 ]; then
        ci_show "${ci_last[@]}"
    fi
    if [ ${#ci_failed[@]} -gt 0 ]; then
        echo "CI: failed:" >&2
        printf '  %s\n' "${ci_failed[@]}" >&2
        exit 1
    fi
}
