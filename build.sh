#!/usr/bin/env bash
# Sets up a Debian 12 machine for LanyardArgs, builds it and runs it.
#
#   ./build.sh example [ARG...]   build and run the example host on ARGs
#                                 (on sample arguments when none are given)
#   ./build.sh test [KIND]        build and run the test suite through ctest;
#                                 KIND is one of
#                                   default  GCC, RelWithDebInfo
#                                   clang    Clang, RelWithDebInfo
#                                   i386     GCC -m32, Debian's i386 Qt (multiarch)
#                                   asan     GCC, AddressSanitizer + UBSan
#                                   tsan     GCC, ThreadSanitizer
#                                   fuzz     Clang, the libFuzzer target alone,
#                                            for LANYARDARGS_FUZZ_SECONDS (30)
#   ./build.sh bench [--quick]    build and run the benchmarks, then write the
#                                 chart and table to bench/results/ and the
#                                 README; --quick runs each case once, briefly,
#                                 and writes to build/bench/quick/ only
#   ./build.sh abi-baseline [KIND]
#                                 after an ABI change made on purpose, rewrite
#                                 the baseline in abi/ from the default build
#                                 (x86_64) or the i386 one
#
# Each verb first installs the Debian packages it needs that are missing
# (through sudo when not run as root). Builds go to build/<KIND>. With
# CI=true, warnings in the project's own code are errors.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"

# make as well as ninja: projects that build against LanyardArgs with plain
# `cmake -S . -B build` get the Unix Makefiles generator.
base_packages=(cmake ninja-build make g++ pkg-config qtbase5-dev)
# What the tests use beyond a build: binutils (nm, readelf) and libabigail.
test_packages=(binutils abigail-tools)

usage() {
    sed -n '2,/^set -euo/p' "$0" | sed -e '/^set -euo/d' -e 's/^# \{0,1\}//'
    exit 2
}

ensure() {
    "$root/scripts/ensure-packages.sh" "$@"
}

# configure_and_build PRESET [BUILD_ARG...]
configure_and_build() {
    local preset=$1
    shift
    local args=()
    if [ "${CI:-}" = "true" ]; then
        args+=(-DLANYARDARGS_WARNINGS_AS_ERRORS=ON)
    fi
    if [ "$preset" = fuzz ] && [ -n "${LANYARDARGS_FUZZ_SECONDS:-}" ]; then
        args+=("-DLANYARDARGS_FUZZ_SECONDS=$LANYARDARGS_FUZZ_SECONDS")
    fi
    cmake --preset "$preset" "${args[@]}"
    cmake --build --preset "$preset" "$@"
}

packages_for() {
    case "$1" in
        default | asan | tsan) echo "${base_packages[@]}" "${test_packages[@]}" ;;
        i386) echo "${base_packages[@]}" "${test_packages[@]}" g++-multilib qtbase5-dev:i386 ;;
        clang) echo "${base_packages[@]}" "${test_packages[@]}" clang ;;
        fuzz) echo "${base_packages[@]}" clang libclang-rt-14-dev ;;
        *) echo "build.sh: unknown kind '$1'" >&2; exit 2 ;;
    esac
}

verb=${1:-}
[ $# -gt 0 ] && shift
case "$verb" in
    example)
        ensure "${base_packages[@]}"
        configure_and_build default --target lanyardargs-demo
        if [ $# -eq 0 ]; then
            set -- abc 'é' '€' '𝄞' 'a;b' ''
        fi
        # Qt decodes the command line by the locale's encoding.
        if [ "$(locale charmap 2>/dev/null)" != "UTF-8" ]; then
            export LC_ALL=C.UTF-8
        fi
        printf '+ build/default/examples/lanyardargs-demo'
        printf " %q" "$@"
        printf '\n'
        build/default/examples/lanyardargs-demo "$@"
        ;;
    test)
        kind=${1:-default}
        read -r -a packages <<<"$(packages_for "$kind")"
        ensure "${packages[@]}"
        if [ "$kind" = i386 ]; then
            # The i386 packages come beside the native ones, not instead.
            native=$(dpkg --print-architecture)
            for package in qtbase5-dev g++; do
                if ! dpkg-query -W -f='${db:Status-Status}' "$package:$native" 2>/dev/null | grep -qx installed; then
                    echo "build.sh: installing the i386 packages removed $package:$native" >&2
                    exit 1
                fi
            done
        fi
        configure_and_build "$kind"
        ctest --preset "$kind"
        ;;
    bench)
        ensure "${base_packages[@]}" libbenchmark-dev libicu-dev libutfcpp-dev gnuplot-nox python3
        configure_and_build bench
        if [ "${1:-}" = "--quick" ]; then
            out=build/bench/quick
            run_args=(--benchmark_min_time=0.01)
            report_args=()
        else
            out=bench/results
            # Repetitions in random order, each after a warm-up, so that no case
            # gains or loses by when it runs.
            run_args=(--benchmark_repetitions=7 --benchmark_min_time=0.1 --benchmark_min_warmup_time=0.05
                      --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true)
            report_args=(--readme README.md)
        fi
        mkdir -p "$out"
        # One core, so that the cases don't move between caches.
        pin=()
        if command -v taskset >/dev/null 2>&1; then
            pin=(taskset -c 1)
        fi
        "${pin[@]}" build/bench/bench/bench_argtostring "${run_args[@]}" \
            --benchmark_out="$out/results.json" --benchmark_out_format=json
        python3 bench/report.py "$out/results.json" "$out" "${report_args[@]}"
        ;;
    abi-baseline)
        kind=${1:-default}
        read -r -a packages <<<"$(packages_for "$kind")"
        ensure "${packages[@]}"
        configure_and_build "$kind" --target abi_baseline
        git --no-pager diff --stat -- abi/ || true
        ;;
    *)
        usage
        ;;
esac
