#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Sets up a Debian 12 machine for LanyardArgs, builds it and runs it.
#
#   ./build.sh example [ARG...]   build and run the example host on ARGs
#                                 (on sample arguments when none are given)
#   ./build.sh test [KIND]        build and run the test suite through ctest;
#                                 KIND is a preset of CMakePresets.json (the
#                                 list below; `cmake --list-presets` describes
#                                 each), default when none is given
#   ./build.sh bench [--quick]    build and run the benchmarks, then write the
#                                 chart and tables to bench/results/;
#                                 --quick runs each case once, briefly, and
#                                 writes to build/bench/quick/ only
#   ./build.sh abi-baseline [default|i386]
#                                 after an ABI change made on purpose, rewrite
#                                 the baseline in abi/ from that build
#   ./build.sh -h | --help        this text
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
test_packages=("${base_packages[@]}" binutils abigail-tools)

# The kinds of test build, each a preset, with what it needs beside the
# tests' packages: for windows-x86, MinGW-w64, Wine, and what building Qt
# for Windows from its source package needs.
kinds=(
    "default:"
    "clang:clang"
    "i386:g++-multilib qtbase5-dev:i386"
    "windows-x86:g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 dpkg-dev perl python3"
    "asan:"
    "tsan:"
    "fuzz:clang libclang-rt-14-dev"
)

usage() {
    sed -n '/^# Sets up/,/^set -euo/p' "$0" | sed -e '/^set -euo/d' -e 's/^# \{0,1\}//'
    echo "KIND: ${kinds[*]%%:*}"
}

# refuse MESSAGE: a word this script does not know; nothing has been done yet.
refuse() {
    echo "build.sh: $1" >&2
    echo >&2
    usage >&2
    exit 2
}

# packages_of KIND: prints the kind's extra packages; refuses an unknown kind.
packages_of() {
    local entry
    for entry in "${kinds[@]}"; do
        if [ "${entry%%:*}" = "$1" ]; then
            echo "${entry#*:}"
            return
        fi
    done
    refuse "unknown kind '$1'"
}

ensure() {
    "$root/scripts/ensure-packages.sh" "$@"
}

# ensure_test_packages EXTRA_PACKAGES: the tests' packages and the kind's own.
ensure_test_packages() {
    local extra
    read -r -a extra <<<"$1"
    ensure "${test_packages[@]}" "${extra[@]}"
}

# configure_and_build PRESET [CONFIGURE_ARG...] [-- BUILD_ARG...]
configure_and_build() {
    local preset=$1
    shift
    local configure_args=() build_args=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        configure_args+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    build_args=("$@")
    # Passed every time, ON or OFF, so that it doesn't stick in the cache.
    if [ "${CI:-}" = "true" ]; then
        configure_args+=(-DLANYARDARGS_WARNINGS_AS_ERRORS=ON)
    else
        configure_args+=(-DLANYARDARGS_WARNINGS_AS_ERRORS=OFF)
    fi
    cmake --preset "$preset" "${configure_args[@]}"
    cmake --build --preset "$preset" "${build_args[@]}"
}

# The kind's extra configure options: for windows-x86, the Qt for Windows.
kind_options() {
    if [ "$1" = windows-x86 ]; then
        local qt
        qt=$("$root/scripts/mingw-qt.sh")
        echo "-DCMAKE_PREFIX_PATH=$qt"
    fi
}

verb=${1:-}
[ $# -gt 0 ] && shift
case "$verb" in
    -h | --help)
        usage
        exit 0
        ;;
    example)
        ensure "${base_packages[@]}"
        configure_and_build default -- --target lanyardargs-demo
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
        [ $# -le 1 ] || refuse "test takes one kind, not '$*'"
        kind=${1:-default}
        packages=$(packages_of "$kind") || exit
        ensure_test_packages "$packages"
        options=$(kind_options "$kind")
        configure_and_build "$kind" ${options:+"$options"}
        ctest --preset "$kind"
        ;;
    bench)
        [ $# -le 1 ] || refuse "bench takes at most --quick, not '$*'"
        case "${1:-}" in
            "" | --quick) ;;
            *) refuse "unknown bench option '$1' (the only one is --quick)" ;;
        esac
        ensure "${base_packages[@]}" libbenchmark-dev libicu-dev libutfcpp-dev gnuplot-nox \
            python3 python3-tabulate python3-humanize
        configure_and_build bench
        if [ "${1:-}" = "--quick" ]; then
            out=build/bench/quick
            run_args=(--benchmark_min_time=0.01)
        else
            out=bench/results
            # Repetitions in random order, each after a warm-up, so that no case
            # gains or loses by when it runs.
            run_args=(--benchmark_repetitions=7 --benchmark_min_time=0.1 --benchmark_min_warmup_time=0.05
                      --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true)
        fi
        mkdir -p "$out"
        # One core, so that the cases don't move between caches.
        pin=()
        if command -v taskset >/dev/null 2>&1; then
            pin=(taskset -c 1)
        fi
        "${pin[@]}" build/bench/bench/lanyardargs_bench "${run_args[@]}" \
            --benchmark_out="$out/results.json" --benchmark_out_format=json
        # Debian's Python, which has the Debian packages the report uses.
        /usr/bin/python3 bench/report.py "$out/results.json" "$out"
        ;;
    abi-baseline)
        [ $# -le 1 ] || refuse "abi-baseline takes one kind, not '$*'"
        kind=${1:-default}
        case "$kind" in
            default | i386) ;;
            *) refuse "unknown kind '$kind' for abi-baseline (default or i386)" ;;
        esac
        ensure_test_packages "$(packages_of "$kind")"
        configure_and_build "$kind" -- --target lanyardargs_abi_baseline
        git --no-pager diff --stat -- abi/ || true
        ;;
    "")
        refuse "no verb given"
        ;;
    *)
        refuse "unknown verb '$verb'"
        ;;
esac
