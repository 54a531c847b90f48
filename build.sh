#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Sets up a Debian machine (12, 13 or testing) for LanyardArgs, builds it and
# runs it.
#
#   ./build.sh example [ARG...]   build and run the example host on ARGs
#                                 (on sample arguments when none are given)
#   ./build.sh test [KIND]        build and run the test suite of one kind of
#                                 build, `default` when none is given
#   ./build.sh bench [--quick]    build and run the benchmarks against Qt 5 and
#                                 Qt 6, then write the report to bench/results/;
#                                 --quick runs each case once, briefly, and
#                                 writes to build/bench/quick/ only
#   ./build.sh abi-baseline [KIND]
#                                 after an ABI change made on purpose, rewrite
#                                 the kind's baseline in abi/ (default, qt6,
#                                 i386, i386-qt6)
#   ./build.sh debian [SUITE] [--nocheck]
#                                 build the Debian packages for SUITE (bookworm,
#                                 the default, trixie or forky) with sbuild in
#                                 a clean chroot of it, the test suites inside
#                                 unless --nocheck, and check them there with
#                                 lintian and autopkgtest; they are left in
#                                 build/debian/SUITE/ (scripts/debian-build.sh)
#   ./build.sh lint               check the C++ files' formatting against
#                                 .clang-format (clang-format --dry-run) and
#                                 run clang-tidy (.clang-tidy) on src/, in the
#                                 clang kind's build
#   ./build.sh chroot SUITE test [KIND]
#                                 `./build.sh test KIND` in a chroot of SUITE
#                                 (bookworm, trixie or forky) that mmdebstrap
#                                 makes once, with the kind's packages, and
#                                 the cache keeps; needs root, and runs itself
#                                 through sudo when not (scripts/debian-chroot.sh)
#   ./build.sh -h | --help        this text, and the kinds
#
# The kinds of test build are the workflow presets of CMakePresets.json that
# end in a test step; each kind's configure preset lists the Debian packages
# it needs (scripts/presets.cmake), and `./build.sh test KIND` is
# `cmake --workflow --preset KIND` once they are installed (bench and
# bench-qt6 only build). Each verb first installs the packages it needs that
# are missing (through sudo when not root); the kinds are read with cmake,
# so cmake and the other build tools come first. With CI=true, warnings in
# the project's own code are errors.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"
. scripts/lib.sh

# What every verb needs before CMake can read the presets. make as well as
# ninja: projects that build against LanyardArgs with plain `cmake -S . -B
# build` get the Unix Makefiles generator.
base_packages=(cmake ninja-build make g++ pkg-config)

# The end of the help: the kinds.
more_usage() {
    if command -v cmake >/dev/null 2>&1; then
        echo "KIND: $(presets kinds | tr '\n' ' ')"
    else
        echo "KIND: the workflow presets of CMakePresets.json (install cmake to list them)"
    fi
}

# presets QUERY [KIND]: see scripts/presets.cmake.
presets() {
    cmake -P "$root/scripts/presets.cmake" "$@"
}

ensure() {
    "$root/scripts/ensure-packages.sh" "$@"
}

# check_kind KIND WHAT ALLOWED...: refuses a kind that is not among ALLOWED,
# the kinds that WHAT.
check_kind() {
    local kind=$1 what=$2 allowed
    shift 2
    for allowed in "$@"; do
        [ "$kind" = "$allowed" ] && return
    done
    refuse "no kind '$kind' that $what (those that do: $*)"
}

# prepare_and_ensure KIND: installs the kind's packages, then sets the
# variables its presets read from the environment.
prepare_and_ensure() {
    local packages line
    mapfile -t packages < <(presets packages "$1")
    ensure "${base_packages[@]}" "${packages[@]}"
    while IFS= read -r line; do
        [ -n "$line" ] || continue
        local value command
        read -r -a command <<<"${line#*=}"
        value=$("$root/${command[0]}" "${command[@]:1}")
        export "${line%%=*}=$value"
    done < <(presets prepare "$1")
}

verb=${1:-}
[ $# -gt 0 ] && shift
case "$verb" in
    -h | --help)
        usage
        exit 0
        ;;
    example | test | bench | abi-baseline | debian | lint | chroot) ;;
    "") refuse "no verb given" ;;
    *) refuse "unknown verb '$verb'" ;;
esac

# check_words VERB WORD...: the words VERB takes, checked before anything is
# installed, but for the kinds, which are read with cmake.
check_words() {
    local verb=$1
    shift
    case "$verb" in
        test | abi-baseline)
            [ $# -le 1 ] || refuse "$verb takes one kind, not '$*'" ;;
        bench)
            [ $# -le 1 ] || refuse "bench takes at most --quick, not '$*'"
            case "${1:-}" in
                "" | --quick) ;;
                *) refuse "unknown bench option '$1' (the only one is --quick)" ;;
            esac
            ;;
        debian)
            local word suite=""
            for word in "$@"; do
                case "$word" in
                    --nocheck) ;;
                    -*) refuse "unknown debian option '$word' (the only one is --nocheck)" ;;
                    bookworm | trixie | forky)
                        [ -z "$suite" ] || refuse "debian takes one suite, not '$suite' and '$word'"
                        suite=$word
                        ;;
                    *) refuse "unknown suite '$word' (bookworm, trixie or forky)" ;;
                esac
            done
            ;;
        lint)
            [ $# -eq 0 ] || refuse "$verb takes no words, not '$*'" ;;
        chroot)
            [ $# -ge 1 ] || refuse "chroot needs a suite: bookworm, trixie or forky"
            case "$1" in
                bookworm | trixie | forky) ;;
                *) refuse "unknown suite '$1' (bookworm, trixie or forky)" ;;
            esac
            [ $# -ge 2 ] || refuse "chroot $1 needs a verb: test"
            [ "$2" = test ] || refuse "chroot takes the verb test, not '$2'"
            check_words "${@:2}"
            ;;
    esac
}
check_words "$verb" "$@"

ensure "${base_packages[@]}"

case "$verb" in
    example)
        # A build of its own, without the tests, so that it needs none of
        # the test tools.
        prepare_and_ensure example
        cmake --workflow --preset example
        if [ $# -eq 0 ]; then
            set -- abc 'é' '€' '𝄞' 'a;b' ''
        fi
        # Qt decodes the command line by the locale's encoding.
        if [ "$(locale charmap 2>/dev/null)" != "UTF-8" ]; then
            export LC_ALL=C.UTF-8
        fi
        printf '+ build/example/examples/lanyardargs-demo'
        printf " %q" "$@"
        printf '\n'
        build/example/examples/lanyardargs-demo "$@"
        ;;
    test)
        kind=${1:-default}
        mapfile -t kinds < <(presets kinds)
        check_kind "$kind" "runs tests" "${kinds[@]}"
        prepare_and_ensure "$kind"
        cmake --workflow --preset "$kind"
        ;;
    bench)
        prepare_and_ensure bench
        prepare_and_ensure bench-qt6
        cmake --workflow --preset bench
        cmake --workflow --preset bench-qt6
        bench/run.sh ${1:+"$1"} build/bench build/bench-qt6
        ;;
    abi-baseline)
        kind=${1:-default}
        mapfile -t kinds < <(presets kinds)
        baselines=()
        for candidate in "${kinds[@]}"; do
            [ "$(presets abi-baseline "$candidate")" = yes ] && baselines+=("$candidate")
        done
        check_kind "$kind" "writes an ABI baseline" "${baselines[@]}"
        prepare_and_ensure "$kind"
        cmake --preset "$kind"
        cmake --build --preset "$kind" --target lanyardargs_abi_baseline
        if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
            git --no-pager diff --stat -- abi/ || true
        fi
        ;;
    debian)
        exec scripts/debian-build.sh "$@"
        ;;
    lint)
        ensure clang-format clang-tidy
        # Every C++ file of the tree; those that differ from .clang-format's
        # layout are named.
        mapfile -t sources < <(find . \( -path ./build -o -path ./.git \) -prune -o \
            -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
        echo "+ clang-format --dry-run --Werror, on ${#sources[@]} files"
        unformatted=()
        for source in "${sources[@]}"; do
            clang-format --dry-run --Werror "$source" 2>/dev/null || unformatted+=("$source")
        done
        status=0
        if [ ${#unformatted[@]} -gt 0 ]; then
            echo "laid out otherwise than .clang-format says (clang-format -i FILE... rewrites them):" >&2
            printf '  %s\n' "${unformatted[@]}" >&2
            status=1
        fi
        # clang-tidy reads the compile commands of a Clang build, whose
        # flags it understands.
        prepare_and_ensure clang
        cmake --preset clang >/dev/null
        echo "+ clang-tidy -p build/clang src/*.cpp"
        clang-tidy -p build/clang --quiet src/*.cpp || status=1
        exit "$status"
        ;;
    chroot)
        kind=${3:-default}
        mapfile -t kinds < <(presets kinds)
        check_kind "$kind" "runs tests" "${kinds[@]}"
        exec scripts/debian-chroot.sh "$1" "$kind"
        ;;
esac
