# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# shellcheck shell=bash
# The words of .ci/run; GNU parallel runs the jobs.
#
#   job TITLE COMMAND...   a job: COMMAND, its output under TITLE
#   job_last TITLE COMMAND...
#                          the same, its output shown after every other
#                          job's, under the line with how it ended, so that
#                          its last lines close CI's output
#   suite [--without-large] NAME
#                          ./build.sh test NAME, with a DESTDIR of its own
#                          that no test may install into
#   run_jobs               runs them, the first first, CI_JOBS at once
#                          (default: a job for two cores, two at least, six
#                          at most); fails when any failed, after all ended
#
# parallel shows each job's output whole when it ends (--group), writes
# build/ci/jobs.log with each job's start, time and exit status (--joblog),
# exits with the number of jobs that failed, and ends the running jobs, with
# all they started, when CI stops (--termseq). The large tests of the
# host's suites take the lock build/ci/large.lock in turn
# (LANYARDARGS_LARGE_TEST_LOCK), so that at most one holds its memory at a
# time.

ci_logs="$PWD/build/ci"
rm -rf "$ci_logs"
mkdir -p "$ci_logs"
: >"$ci_logs/large.lock"
export LANYARDARGS_LARGE_TEST_LOCK="$ci_logs/large.lock" ci_logs
: >"$ci_logs/jobs"
: >"$ci_logs/titles"

job() {
    { printf '%q ' ci_job "$@"; echo; } >>"$ci_logs/jobs"
    echo "$1" >>"$ci_logs/titles"
}

# The last job's output goes to a file, shown once parallel has ended,
# under a line with how the job ended, so that its last lines are CI's.
job_last() {
    { printf '%q ' "${@:2}"; printf '</dev/null >%q 2>&1\n' "$ci_logs/last.log"; } >>"$ci_logs/jobs"
    echo "$1" >>"$ci_logs/titles"
    ci_last=$(wc -l <"$ci_logs/titles")
}

# ci_job TITLE COMMAND...: in parallel's shell, COMMAND under a line with
# its title, and over one with how it ended and how long it took.
ci_job() {
    local title=$1 status=0
    shift
    printf '\n===== %s =====\n' "$title"
    "$@" </dev/null 2>&1 || status=$?
    if [ "$status" -eq 0 ]; then
        printf '===== %s: passed in %d s =====\n' "$title" "$SECONDS"
    else
        printf '===== %s: FAILED (exit %d) after %d s =====\n' "$title" "$status" "$SECONDS"
    fi
    return "$status"
}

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

run_jobs() {
    local jobs=${CI_JOBS:-} failed=0 pid
    if [ -z "$jobs" ]; then
        jobs=$(($(nproc) / 2))
        [ "$jobs" -ge 2 ] || jobs=2
        [ "$jobs" -le 6 ] || jobs=6
    fi
    scripts/ensure-packages.sh parallel
    export -f ci_job suite
    echo "CI: $(wc -l <"$ci_logs/titles") jobs, $jobs at once; each one's output when it ends" >&2
    # In the background, so that this shell's traps pass a stop on to it;
    # parallel passes it on to the jobs. Each job's output waits in
    # build/ci/tmp until the job ends, beside the logs rather than in a /tmp
    # that may be small.
    mkdir -p "$ci_logs/tmp"
    PARALLEL_SHELL=bash parallel --will-cite --group --tmpdir "$ci_logs/tmp" --jobs "$jobs" \
        --joblog "$ci_logs/jobs.log" \
        --halt never --termseq TERM,5000,TERM,2000,KILL,25 --arg-file "$ci_logs/jobs" &
    pid=$!
    trap 'kill -TERM "$pid" 2>/dev/null; wait "$pid" || true; exit 143' TERM
    trap 'kill -TERM "$pid" 2>/dev/null; wait "$pid" || true; exit 130' INT
    trap 'kill -TERM "$pid" 2>/dev/null; wait "$pid" || true; exit 129' HUP
    wait "$pid" || failed=$?
    trap - TERM INT HUP
    # parallel's exit status: the number of jobs that failed, 101 for more
    # than 100, 255 for an error of its own.
    if [ "$failed" -ne 0 ]; then
        if [ "$failed" -eq 255 ]; then
            echo "CI: parallel stopped with an error of its own; the jobs that failed:" >&2
        else
            echo "CI: $failed job(s) failed (build/ci/jobs.log):" >&2
        fi
        awk -F '\t' 'NR == FNR { title[FNR] = $0; next }
            FNR > 1 && ($7 != 0 || $8 != 0) { print "  " title[$1] }' "$ci_logs/titles" "$ci_logs/jobs.log" >&2
    fi
    if [ -n "${ci_last:-}" ] && [ -e "$ci_logs/last.log" ]; then
        awk -F '\t' -v last="$ci_last" 'NR == FNR { if (FNR == last) title = $0; next }
            $1 == last { if ($7 == 0 && $8 == 0) status = "passed in " int($4) " s"
                         else status = "FAILED (exit " $7 ", signal " $8 ") after " int($4) " s"
                         printf "\n===== %s: %s =====\n", title, status }' \
            "$ci_logs/titles" "$ci_logs/jobs.log"
        cat "$ci_logs/last.log"
    fi
    [ "$failed" -eq 0 ]
}
