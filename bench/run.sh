#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Runs the benchmarks of one or more builds and writes the report.
#
#   bench/run.sh [--quick] BUILD_DIR...
#
# BUILD_DIR is a build with -DLANYARDARGS_BUILD_BENCHMARKS=ON, one per Qt
# major version at most (build/bench for Qt 5, build/bench-qt6 for Qt 6).
#
# The full run measures the library and the inline Qt expression
# REPETITIONS times per case, in ROUNDS processes that take turns between
# the builds, and the other implementations a tenth as often; every process
# runs on the CPU that was idlest just before, and runs its repetitions in
# random order among all its cases. Then callgrind counts the instructions
# per call of the library and the inline expression at the smallest and
# largest size of each kind, and the report goes to bench/results/.
# --quick runs every case once, briefly, and callgrind on one small case,
# into build/bench/quick/. bench/README.md says why it runs as it does.
#
# Environment: REPETITIONS (default 240), ROUNDS (default 8), CALLGRIND_JOBS
# (callgrind runs at a time, default 4).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/lib.sh"

quick=false
builds=()
for word in "$@"; do
    case "$word" in
        --quick) quick=true ;;
        -h | --help)
            usage
            exit 0
            ;;
        -*) refuse "unknown option '$word'" ;;
        *)
            [ -x "$word/bench/lanyardargs_bench" ] ||
                refuse "'$word' is not a benchmark build: it has no bench/lanyardargs_bench"
            builds+=("$(cd "$word" && pwd)")
            ;;
    esac
done
[ ${#builds[@]} -gt 0 ] || refuse "no build directory given"

# count NAME VALUE: VALUE, refused unless it is a count above 0.
count() {
    [[ "$2" =~ ^[1-9][0-9]*$ ]] || refuse "$1 must be a count above 0, not '$2'"
    echo "$2"
}
repetitions=$(count REPETITIONS "${REPETITIONS:-240}")
rounds=$(count ROUNDS "${ROUNDS:-8}")
parallel=$(count CALLGRIND_JOBS "${CALLGRIND_JOBS:-4}")

# qt_major BUILD_DIR: the Qt the build uses, 5 unless its cache says otherwise.
qt_major() {
    local major
    major=$(sed -n 's/^LANYARDARGS_QT_MAJOR_VERSION:[A-Z]*=//p' "$1/CMakeCache.txt" 2>/dev/null)
    echo "${major:-5}"
}

flavours=()
for build in "${builds[@]}"; do
    flavour=qt$(qt_major "$build")
    for seen in "${flavours[@]}"; do
        [ "$seen" != "$flavour" ] || refuse "two builds for one Qt ($flavour): give one build per Qt"
    done
    flavours+=("$flavour")
done

if $quick; then
    out=$root/build/bench/quick
    raw=$out/raw
    rounds=1
    pair_repetitions=1
    other_repetitions=1
    timing=(--benchmark_min_time=0.01)
else
    out=$root/bench/results
    raw=$root/build/bench/raw
    pair_repetitions=$(((repetitions + rounds - 1) / rounds))
    other_repetitions=$(((repetitions + 9) / 10))
    # Short repetitions, many of them, in random order among all the cases of
    # the process: a slow spell of the machine or a lucky heap layout falls on
    # a few repetitions of many cases rather than on all of one case.
    timing=(--benchmark_enable_random_interleaving=true --benchmark_min_time=0.01
            --benchmark_display_aggregates_only=true)
fi
rm -rf "$raw"
mkdir -p "$raw" "$out"
rm -f "$out"/qt*.json "$out"/qt*-instructions.tsv

# glibc 2.36's memcpy copies blocks from 2 KiB on with `rep movsb`, whose
# speed on some x86 processors (this project's AMD EPYC) depends on how the
# two addresses fall, and so on the heap's history: the 64 Ki-unit ASCII
# text took 27 µs in most repetitions and 5.5 µs in the others. Past this
# threshold memcpy takes its vector loop at every address.
export GLIBC_TUNABLES=glibc.cpu.x86_rep_movsb_threshold=0x7fffffffffffffff

# allowed_cpus: the CPUs this process may run on, one a line, from a list
# such as 0-3,8,10-11.
allowed_cpus() {
    local range
    for range in $(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',' ' '); do
        seq "${range%-*}" "${range#*-}"
    done
}

# idlest_cpu: the allowed CPU that was idle the longest over half a second.
idlest_cpu() {
    local before after
    before=$(grep '^cpu[0-9]' /proc/stat)
    sleep 0.5
    after=$(grep '^cpu[0-9]' /proc/stat)
    # Fields: cpuN user nice system idle iowait ...; idle time is idle + iowait.
    awk -v allowed="$(allowed_cpus | tr '\n' ' ')" '
        BEGIN { n = split(allowed, list, " "); for (i = 1; i <= n; i++) ok[list[i]] = 1 }
        { cpu = substr($1, 4) + 0; idle = $5 + $6 }
        FNR == NR { start[cpu] = idle; next }
        (cpu in ok) && (best == "" || idle - start[cpu] > most) { best = cpu; most = idle - start[cpu] }
        END { print best }' <(echo "$before") <(echo "$after")
}

# Without address-space randomisation a process places the code and the
# inputs at the same addresses each time.
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    no_aslr=(setarch "$(uname -m)" -R)
fi

# measure BINARY FLAVOUR PART FILTER REPETITIONS: one Google Benchmark
# process, pinned to the idlest CPU, into raw/FLAVOUR-PART.json.
measure() {
    local cpu
    cpu=$(idlest_cpu)
    echo "run.sh: $2 $3, $5 repetitions per case, on CPU $cpu" >&2
    taskset -c "$cpu" "${no_aslr[@]}" "$1" "${timing[@]}" --benchmark_filter="$4" \
        --benchmark_repetitions="$5" --benchmark_context=cpu="$cpu" \
        --benchmark_out="$raw/$2-$3.json" --benchmark_out_format=json
}

# units_of CASE: the UTF-16 code units of the case's input (the names of
# bench_argtostring.cpp: texts count units, list elements are 8 units,
# list_wide elements 4 Ki units).
units_of() {
    local size=${1##*/}
    case "$1" in
        text/*) echo "$size" ;;
        list/*) echo $((size * 8)) ;;
        list_wide/*) echo $((size * 4096)) ;;
    esac
}

# callgrind_cases BINARY: the library and the inline expression at the
# smallest and the largest size of each kind and mix.
callgrind_cases() {
    "$1" --benchmark_list_tests=true | grep -E '^[a-z_]+/(library|inline_qt)/' |
        awk -F/ '{ family = $0; sub("/[0-9]+$", "", family); size = $NF + 0
                   if (!(family in low) || size < low[family]) low[family] = size
                   if (!(family in high) || size > high[family]) high[family] = size }
                 END { for (f in low) { print f "/" low[f]; if (high[f] != low[f]) print f "/" high[f] } }' | sort
}

# instructions BINARY CASE CALLS: what callgrind counts for the whole program.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" --run_case="$2" --calls="$3" 2>&1 |
        sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}

# count_case BINARY CASE CALLS: the line CASE CALLS INSTRUCTIONS
# INSTRUCTIONS_WITHOUT_CALLS; the difference over CALLS is one call's.
count_case() {
    local with without
    with=$(instructions "$1" "$2" "$3")
    without=$(instructions "$1" "$2" 0)
    if [ -z "$with" ] || [ -z "$without" ]; then
        echo "run.sh: callgrind counted nothing for $2" >&2
        return 1
    fi
    printf '%s\t%s\t%s\t%s\n' "$2" "$3" "$with" "$without"
}

# callgrind FLAVOUR BINARY: out/FLAVOUR-instructions.tsv, CALLGRIND_JOBS
# runs at a time, since instruction counts do not depend on the load.
callgrind() {
    local flavour=$1 binary=$2 parts=$raw/$1-instructions name units calls part running=0
    local cases=()
    if $quick; then
        cases=(text/library/ascii/0 text/inline_qt/ascii/0)
    else
        mapfile -t cases < <(callgrind_cases "$binary")
    fi
    mkdir -p "$parts"
    for name in "${cases[@]}"; do
        # About 4 Mi units' work: at least 3 calls, at most 10000.
        units=$(units_of "$name")
        calls=$((4194304 / (units > 0 ? units : 1)))
        calls=$((calls < 3 ? 3 : calls > 10000 ? 10000 : calls))
        if $quick; then
            calls=100
        fi
        if [ "$running" -ge "$parallel" ]; then
            wait -n || true
            running=$((running - 1))
        fi
        count_case "$binary" "$name" "$calls" >"$parts/${name//\//_}" &
        running=$((running + 1))
    done
    wait
    # Each run wrote its line, or nothing when it failed.
    for name in "${cases[@]}"; do
        part=$parts/${name//\//_}
        [ -s "$part" ] || { echo "run.sh: no instruction count for $name ($flavour)" >&2; exit 1; }
    done
    {
        printf 'case\tcalls\tinstructions\tinstructions_without_calls\n'
        sort "$parts"/*
    } >"$out/$flavour-instructions.tsv"
}

start=$SECONDS
pairs='/(library|inline_qt)/'
for round in $(seq "$rounds"); do
    for i in "${!builds[@]}"; do
        measure "${builds[$i]}/bench/lanyardargs_bench" "${flavours[$i]}" "pairs-$round" "$pairs" \
            "$pair_repetitions"
    done
done
for i in "${!builds[@]}"; do
    measure "${builds[$i]}/bench/lanyardargs_bench" "${flavours[$i]}" others "-$pairs" "$other_repetitions"
done
if command -v valgrind >/dev/null 2>&1; then
    for i in "${!builds[@]}"; do
        echo "run.sh: instructions per call under callgrind, ${flavours[$i]}" >&2
        callgrind "${flavours[$i]}" "${builds[$i]}/bench/lanyardargs_bench"
    done
else
    echo "run.sh: no valgrind: the report goes without instruction counts" >&2
fi
# Debian's Python, which has the Debian packages the report uses.
/usr/bin/python3 "$root/bench/collect.py" "$raw" "$out"
/usr/bin/python3 "$root/bench/report.py" "$out"
echo "run.sh: done in $((SECONDS - start)) s" >&2
