#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Builds the benchmarks with Debian's compiler flags, runs them and writes
# the report.
#
#   bench/run.sh [--quick] [--no-peer] [BUILD...]
#   bench/run.sh --raw-only BUILD...
#
# BUILD is one of the builds below, each made in build/bench/BUILD by a
# cmake line of its own, with CMAKE_BUILD_TYPE=None and dpkg-buildflags'
# CFLAGS, CXXFLAGS, CPPFLAGS and LDFLAGS, as Debian builds the packages:
#
#   x86_64-qt5, x86_64-qt6                    the machine's processor, every
#                                             fast path the library has
#   x86_64-portable-qt5, x86_64-portable-qt6  the library compiled with
#                                             -DLANYARDARGS_PORTABLE_ONLY: its
#                                             portable path alone
#   i386-qt5                                  Debian's i686 baseline (the i686
#                                             cross compiler and
#                                             qtbase5-dev:i386): SSE2 where
#                                             the processor has it
#   i386-portable-qt5                         the same, its portable path
#                                             alone: a processor without SSE2
#   forky-qt6, forky-qt5                      Debian testing, with simdutf:
#                                             made and run in a chroot of
#                                             forky (scripts/debian-chroot.sh)
#
# Without BUILD the full run measures every build (the forky ones unless
# --no-peer is given or this is not root), --quick the x86_64 ones.
#
# The full run measures the library, the inline Qt expression and its twin
# (the same expression placed elsewhere, the A/A control) REPETITIONS times
# per case, in ROUNDS processes per build that take turns between the
# builds, and the peers (the copy floor, simdutf) a quarter as often; every
# process runs on the CPU that was idlest just before, and runs its
# repetitions in random order among all its cases. Then callgrind counts
# the instructions per call of the library and the inline expression (and
# of the peers in the forky builds) at every size, and the report goes to
# bench/results/.
# --quick runs every case once, briefly, and callgrind on one small case,
# into build/bench/quick/. --raw-only leaves the measurements in
# build/bench/raw/ without a report (what the forky chroot runs).
# bench/README.md says why it runs as it does.
#
# Environment: REPETITIONS (default 40), ROUNDS (default 4), CALLGRIND_JOBS
# (callgrind runs at a time, default 4), BUILD_JOBS (compile jobs, 4).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/lib.sh"

host_builds=(x86_64-qt5 x86_64-qt6 x86_64-portable-qt5 x86_64-portable-qt6 i386-qt5 i386-portable-qt5)
peer_builds=(forky-qt6 forky-qt5)

quick=false peer=true raw_only=false
builds=()
for word in "$@"; do
    case "$word" in
        --quick) quick=true ;;
        --no-peer) peer=false ;;
        --raw-only) raw_only=true ;;
        -h | --help)
            usage
            exit 0
            ;;
        -*) refuse "unknown option '$word'" ;;
        x86_64-qt5 | x86_64-qt6 | x86_64-portable-qt5 | x86_64-portable-qt6 | i386-qt5 | i386-portable-qt5 | forky-qt6 | forky-qt5)
            builds+=("$word")
            ;;
        *) refuse "unknown build '$word' (${host_builds[*]} ${peer_builds[*]})" ;;
    esac
done
if $raw_only; then
    [ ${#builds[@]} -gt 0 ] || refuse "--raw-only measures the builds named: none given"
    ! $quick || refuse "--raw-only and --quick do not go together"
    peer=false
elif [ ${#builds[@]} -eq 0 ]; then
    if $quick; then
        builds=(x86_64-qt5 x86_64-qt6)
        peer=false
    else
        builds=("${host_builds[@]}")
    fi
else
    peer=false
fi

# count NAME VALUE: VALUE, refused unless it is a count above 0.
count() {
    [[ "$2" =~ ^[1-9][0-9]*$ ]] || refuse "$1 must be a count above 0, not '$2'"
    echo "$2"
}
repetitions=$(count REPETITIONS "${REPETITIONS:-40}")
rounds=$(count ROUNDS "${ROUNDS:-4}")
parallel=$(count CALLGRIND_JOBS "${CALLGRIND_JOBS:-4}")
jobs=$(count BUILD_JOBS "${BUILD_JOBS:-4}")

# The forky builds run in a chroot of Debian testing, which needs root.
if $peer && [ "$(id -u)" -ne 0 ]; then
    echo "run.sh: not root: no chroot of Debian testing, so no simdutf peer (--no-peer says so quietly)" >&2
    peer=false
fi

if $quick; then
    out=$root/build/bench/quick
    raw=$out/raw
    rounds=1
    pair_repetitions=1
    peer_repetitions=1
    timing=(--benchmark_min_time=MIN)
else
    out=$root/bench/results
    raw=$root/build/bench/raw
    pair_repetitions=$(((repetitions + rounds - 1) / rounds))
    peer_repetitions=$(((repetitions + 3) / 4))
    # Short repetitions, many of them, in random order among all the cases of
    # the process: a slow spell of the machine or a lucky heap layout falls on
    # a few repetitions of many cases rather than on all of one case.
    timing=(--benchmark_enable_random_interleaving=true --benchmark_min_time=MIN
            --benchmark_display_aggregates_only=true)
fi
rm -rf "$raw"
mkdir -p "$raw"

# What the builds need. scripts/ensure-packages.sh runs no apt-get when all
# are there.
packages=(cmake ninja-build g++ libbenchmark-dev valgrind)
$raw_only || packages+=(python3 python3-tabulate)
for build in "${builds[@]}"; do
    case "$build" in
        *-qt5) packages+=(qtbase5-dev) ;;
        *-qt6) packages+=(qt6-base-dev) ;;
    esac
    case "$build" in
        i386-*) packages+=(g++-i686-linux-gnu qtbase5-dev:i386 libbenchmark-dev:i386) ;;
        forky-*) packages+=(libsimdutf-dev) ;;
    esac
done
"$root/scripts/ensure-packages.sh" "${packages[@]}" >&2

# make_build NAME: configures and builds build/bench/NAME.
make_build() {
    local name=$1 dir=$root/build/bench/$1 qt=${1##*-qt} arch=amd64 define="" cxxflags cflags ldflags
    local extra=()
    case "$name" in
        *-portable-*) define=" -DLANYARDARGS_PORTABLE_ONLY" ;;
    esac
    case "$name" in
        i386-*)
            arch=i386
            extra=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/i386-linux-gnu.cmake")
            ;;
    esac
    # dpkg-buildflags as dpkg-buildpackage calls it for that architecture.
    flags() { DEB_HOST_ARCH=$arch dpkg-buildflags --get "$1" 2>/dev/null; }
    cflags="$(flags CFLAGS) $(flags CPPFLAGS)$define"
    cxxflags="$(flags CXXFLAGS) $(flags CPPFLAGS)$define"
    ldflags=$(flags LDFLAGS)
    echo "run.sh: building $name: $cxxflags" >&2
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None \
        -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
        -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
        -DLANYARDARGS_QT_MAJOR_VERSION="$qt" -DLANYARDARGS_BUILD_TESTS=OFF \
        -DLANYARDARGS_BUILD_EXAMPLES=OFF -DLANYARDARGS_BUILD_BENCHMARKS=ON \
        -DLANYARDARGS_WARNINGS_AS_ERRORS="${CI:-OFF}" "${extra[@]}" >"$dir.configure.log" 2>&1 ||
        { cat "$dir.configure.log" >&2; echo "run.sh: $name did not configure" >&2; return 1; }
    cmake --build "$dir" -j "$jobs" >&2
}

# The forky builds, in a chroot of Debian testing beside the runs here: it
# builds and measures them with this script (--raw-only), and hands back
# their raw measurements as a tar on stdout.
peer_pid=""
if $peer; then
    echo "run.sh: the forky builds, with simdutf, in a chroot of Debian testing (log: $raw/forky.log)" >&2
    {
        status=0
        "$root/scripts/debian-chroot.sh" forky bench-qt6 -- /bin/sh -c \
            "REPETITIONS=$repetitions ROUNDS=$rounds CALLGRIND_JOBS=$parallel BUILD_JOBS=$jobs bench/run.sh --raw-only ${peer_builds[*]} >&2 && tar -C build/bench/raw -cf - ." \
            >"$raw/forky.tar" 2>"$raw/forky.log" || status=$?
        echo "$status" >"$raw/forky.status"
    } &
    peer_pid=$!
fi

for build in "${builds[@]}"; do
    make_build "$build"
done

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

binary() { echo "$root/build/bench/$1/bench/lanyardargs_bench"; }
declare -A min_of=()

# min_time BINARY: 10 ms as its Google Benchmark writes it (0.01s from 1.8
# on, 0.01 before).
min_time() {
    if "$1" --benchmark_min_time=0.01s --benchmark_filter='^$' >/dev/null 2>&1; then
        echo 0.01s
    else
        echo 0.01
    fi
}

# measure BUILD PART FILTER REPETITIONS: one Google Benchmark process,
# pinned to the idlest CPU, into raw/BUILD.PART.json.
measure() {
    local cpu bin
    bin=$(binary "$1")
    [ -n "${min_of[$1]:-}" ] || min_of[$1]=$(min_time "$bin")
    cpu=$(idlest_cpu)
    echo "run.sh: $1 $2, $4 repetitions per case, on CPU $cpu" >&2
    taskset -c "$cpu" "${no_aslr[@]}" "$bin" "${timing[@]/MIN/${min_of[$1]}}" --benchmark_filter="$3" \
        --benchmark_repetitions="$4" --benchmark_context=cpu="$cpu" \
        --benchmark_context=build="$1" \
        --benchmark_out="$raw/$1.$2.json" --benchmark_out_format=json >/dev/null
    # Google Benchmark says nothing when it cannot write all of its output.
    python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$raw/$1.$2.json" 2>/dev/null || {
        echo "run.sh: $1 $2: $raw/$1.$2.json is cut short (a full disk?)" >&2
        return 1
    }
}

# The cases measured most often: the library, the inline expression and its
# twin; the peers beside them.
pairs='/(library|inline_qt|inline_qt_twin)/'
peers='/(copy|simdutf)/'

# instructions BINARY CASE CALLS: what callgrind counts for the whole program.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" --run_case="$2" --calls="$3" 2>&1 |
        sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}

# count_case BINARY CASE CALLS BASE: the line CASE CALLS INSTRUCTIONS
# INSTRUCTIONS_WITHOUT_CALLS, the latter from the file BASE when it is
# there (the same input of another implementation counted it), else
# counted and written there; the difference over CALLS is one call's.
count_case() {
    local with without
    with=$(instructions "$1" "$2" "$3")
    if [ -s "$4" ]; then
        without=$(cat "$4")
    else
        without=$(instructions "$1" "$2" 0)
        echo "$without" >"$4"
    fi
    if [ -z "$with" ] || [ -z "$without" ]; then
        echo "run.sh: callgrind counted nothing for $2" >&2
        return 1
    fi
    printf '%s\t%s\t%s\t%s\n' "$2" "$3" "$with" "$without"
}

# callgrind BUILD: raw/BUILD-instructions.tsv, CALLGRIND_JOBS runs at a
# time, since instruction counts do not depend on the load. The input is
# made the same way for every implementation, so its count without calls
# is taken once per input: the library's run counts it first, the others
# wait for it.
callgrind() {
    local build=$1 bin parts=$raw/$1-instructions name units calls part running=0 impls
    bin=$(binary "$build")
    impls='library|inline_qt|copy'
    case "$build" in forky-*) impls+='|simdutf' ;; esac
    local cases=()
    if $quick; then
        cases=(text/library/ascii/0 text/inline_qt/ascii/0)
    else
        mapfile -t cases < <("$bin" --list_units | cut -f1 | grep -E "^[a-z]+/($impls)/" | sort -t/ -k3,3 -k4,4n -k2,2)
    fi
    mkdir -p "$parts/base"
    declare -A units_of=()
    while IFS=$'\t' read -r name units; do
        units_of[$name]=$units
    done < <("$bin" --list_units)
    # First the library's runs, which count each input without calls too.
    for pass in library other; do
        for name in "${cases[@]}"; do
            if [ "$pass" = library ] && [[ "$name" != */library/* ]]; then continue; fi
            if [ "$pass" = other ] && [[ "$name" == */library/* ]]; then continue; fi
            # About 4 Mi units' work: at least 3 calls, at most 10000.
            units=${units_of[$name]}
            calls=$((4194304 / (units > 0 ? units : 1)))
            calls=$((calls < 3 ? 3 : calls > 10000 ? 10000 : calls))
            if $quick; then
                calls=100
            fi
            if [ "$running" -ge "$parallel" ]; then
                wait -n || true
                running=$((running - 1))
            fi
            local input=${name#*/}
            input=${name%%/*}_${input#*/}
            count_case "$bin" "$name" "$calls" "$parts/base/${input//\//_}" >"$parts/${name//\//_}" &
            running=$((running + 1))
        done
        wait
        running=0
    done
    # Each run wrote its line, or nothing when it failed.
    for name in "${cases[@]}"; do
        part=$parts/${name//\//_}
        [ -s "$part" ] || { echo "run.sh: no instruction count for $name ($build)" >&2; exit 1; }
    done
    {
        printf 'case\tcalls\tinstructions\tinstructions_without_calls\n'
        for name in "${cases[@]}"; do
            cat "$parts/${name//\//_}"
        done
    } >"$raw/$build-instructions.tsv"
}

start=$SECONDS
for round in $(seq "$rounds"); do
    for build in "${builds[@]}"; do
        measure "$build" "pairs-$round" "$pairs" "$pair_repetitions"
    done
done
for build in "${builds[@]}"; do
    measure "$build" peers "$peers" "$peer_repetitions"
done
for build in "${builds[@]}"; do
    echo "run.sh: instructions per call under callgrind, $build" >&2
    # In a subshell, whose waits are for its own runs, not the chroot.
    (callgrind "$build") || exit 1
done
if $raw_only; then
    echo "run.sh: done in $((SECONDS - start)) s; the measurements are in $raw" >&2
    exit 0
fi
if [ -n "$peer_pid" ]; then
    echo "run.sh: waiting for the forky builds" >&2
    wait "$peer_pid" || true
    if [ "$(cat "$raw/forky.status" 2>/dev/null)" = 0 ] && tar -C "$raw" -xf "$raw/forky.tar"; then
        echo "run.sh: the forky builds measured" >&2
    else
        echo "run.sh: the forky chroot failed (its log: $raw/forky.log); the report goes without simdutf" >&2
    fi
fi
mkdir -p "$out"
rm -f "$out"/*.json "$out"/*-instructions.tsv
cp "$raw"/*-instructions.tsv "$out"/
# Debian's Python, which has the Debian packages the report uses.
/usr/bin/python3 "$root/bench/collect.py" "$raw" "$out" >&2
/usr/bin/python3 "$root/bench/report.py" "$out" >&2
echo "run.sh: done in $((SECONDS - start)) s" >&2
