#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Sets up a Debian machine for LanyardArgs, builds it and runs it.
#
#   ./build.sh example [ARG...]   build and run the example host on ARGs
#                                 (on sample arguments when none are given)
#   ./build.sh test [PRESET]      build and run the test suite of one
#                                 configuration, `default` when none is given
#   ./build.sh bench [--quick]    build and run the benchmarks, and write the
#                                 report to bench/results/ (bench/README.md);
#                                 --quick runs each case once, briefly
#   ./build.sh abi-baseline [PRESET]
#                                 after an ABI change made on purpose, rewrite
#                                 the configuration's baseline in abi/
#   ./build.sh debian [SUITE] [--nocheck] [--host-arch ARCH]
#                                 build the Debian packages for SUITE (this
#                                 machine's release by default) with sbuild
#                                 and check them with lintian and autopkgtest
#                                 (scripts/debian-build.sh)
#   ./build.sh lint               clang-format --dry-run and clang-tidy
#   ./build.sh chroot SUITE test [PRESET]
#                                 `./build.sh test PRESET` in a chroot of SUITE,
#                                 through sudo when not root
#                                 (scripts/debian-chroot.sh)
#   ./build.sh -h | --help        this text, the suites and the presets
#
# A PRESET is a workflow preset of CMakePresets.json that ends in a test
# step: `./build.sh test PRESET` is `cmake --workflow --preset PRESET` once
# what it needs is installed. Each verb first installs what it needs and is
# missing, through sudo when not root: the build dependencies of
# packaging/debian/control and the preset's own packages
# (scripts/presets.cmake). With CI=true, warnings in the project's own code
# are errors. Its own messages go to stderr; HACKING.md says more.
#
# (A script: no tool installs what each step needs before CMake's presets and Debian's tools run.)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$root"
. scripts/lib.sh
. scripts/debian-lib.sh

# The end of the help: the presets.
more_usage() {
    if command -v cmake >/dev/null 2>&1; then
        echo "PRESET: $(presets tested | tr '\n' ' ')"
    else
        echo "PRESET: the workflow presets of CMakePresets.json (install cmake to list them)"
    fi
}

# presets QUERY [PRESET]: see scripts/presets.cmake.
presets() {
    cmake -P "$root/scripts/presets.cmake" "$@"
}

ensure() {
    "$root/scripts/ensure-packages.sh" "$@"
}

# check_preset PRESET WHAT ALLOWED...: refuses a preset that is not among
# ALLOWED, the presets that WHAT.
check_preset() {
    is_one_of "$1" "${@:3}" || refuse "no preset '$1' that $2 (those that do: ${*:3})"
}

# verb_deps [PROFILE,...] [--qt5]: into deps, the build dependencies under
# those build profiles (none: the tests' too), with the compiler and make;
# with --qt5, without qt6-base-dev, which only the Qt 6 flavour builds with.
verb_deps() {
    local text
    text=$(build_deps "${1:-}")
    [ "${2:-}" != --qt5 ] || text=$(grep -vx qt6-base-dev <<<"$text")
    read -r -d '' -a deps <<<"$text" || true
    deps+=(g++ make)
}

# prepare_and_ensure PRESET [PROFILE,...] [--qt5]: installs those build
# dependencies and the preset's own packages, then sets the variables its
# presets read from the environment. What sets them up (a Windows Qt, say)
# installs into places of its own, so the caller's install variables don't
# reach it.
prepare_and_ensure() {
    local preset=$1 packages deps line text
    shift
    verb_deps "$@"
    text=$(presets packages "$preset")
    read -r -d '' -a packages <<<"$text" || true
    ensure "${deps[@]}" ${packages[@]+"${packages[@]}"}
    while IFS= read -r line; do
        [ -n "$line" ] || continue
        local value command
        read -r -a command <<<"${line#*=}"
        value=$(env -u DESTDIR -u INSTALL_ROOT "$root/${command[0]}" "${command[@]:1}")
        # Its result alone, one line: anything else is a message gone astray.
        [ -n "$value" ] && [ "$value" = "${value%%$'\n'*}" ] || {
            echo "build.sh: ${command[0]} gave no one-line ${line%%=*}, but '$value'" >&2
            exit 1
        }
        export "${line%%=*}=$value"
    done < <(presets prepare "$preset")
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
# installed, but for the presets, which are read with cmake.
check_words() {
    local verb=$1
    shift
    case "$verb" in
        test | abi-baseline)
            [ $# -le 1 ] || refuse "$verb takes one preset, not '$*'" ;;
        bench)
            [ $# -le 1 ] || refuse "bench takes at most --quick, not '$*'"
            case "${1:-}" in
                "" | --quick) ;;
                *) refuse "unknown bench option '$1' (the only one is --quick)" ;;
            esac
            ;;
        debian)
            debian_build_words "$@" ;;
        lint)
            [ $# -eq 0 ] || refuse "$verb takes no words, not '$*'" ;;
        chroot)
            [ $# -ge 1 ] || refuse "chroot needs a suite: ${debian_suites[*]}"
            check_suite "$1"
            [ $# -ge 2 ] || refuse "chroot $1 needs a verb: test"
            [ "$2" = test ] || refuse "chroot takes the verb test, not '$2'"
            check_words "${@:2}"
            ;;
    esac
}
check_words "$verb" "$@"

# What the verb needs before CMake reads the presets (make as well as ninja:
# a project that builds against LanyardArgs with plain `cmake -S . -B build`
# gets Unix Makefiles). The package build installs its own tools; the chroot
# needs cmake here only to read the presets with.
case "$verb" in
    example) verb_deps nocheck --qt5 ;;
    test | abi-baseline) verb_deps ;;
    debian) deps=() ;;
    chroot) deps=(cmake) ;;
    *) verb_deps nocheck ;;
esac
[ ${#deps[@]} -eq 0 ] || ensure "${deps[@]}"

case "$verb" in
    example)
        # A build of its own, without the tests, so that it needs none of
        # the test tools.
        prepare_and_ensure example nocheck --qt5
        cmake --workflow --preset example
        if [ $# -eq 0 ]; then
            set -- abc 'é' '€' '𝄞' 'a;b' ''
        fi
        # Qt decodes the command line by the locale's encoding.
        if [ "$(locale charmap 2>/dev/null)" != "UTF-8" ]; then
            export LC_ALL=C.UTF-8
        fi
        {
            printf '+ build/example/examples/lanyardargs-demo'
            printf " %q" "$@"
            printf '\n'
        } >&2
        build/example/examples/lanyardargs-demo "$@"
        ;;
    test)
        preset=${1:-default}
        mapfile -t tested < <(presets tested)
        check_preset "$preset" "runs tests" "${tested[@]}"
        prepare_and_ensure "$preset"
        cmake --workflow --preset "$preset"
        # ctest's summary names the skipped tests, their output says why.
        awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 } /^(-- )?SKIPPED: / { sub(/^(-- )?SKIPPED: /, ""); print "skipped: " name ": " $0 }' \
            "build/$preset/Testing/Temporary/LastTest.log" 2>/dev/null || true
        ;;
    bench)
        prepare_and_ensure bench nocheck
        prepare_and_ensure bench-qt6 nocheck
        bench/run.sh ${1:+"$1"}
        ;;
    abi-baseline)
        preset=${1:-default}
        mapfile -t tested < <(presets tested)
        baselines=()
        for candidate in "${tested[@]}"; do
            [ "$(presets abi-baseline "$candidate")" = yes ] && baselines+=("$candidate")
        done
        check_preset "$preset" "writes an ABI baseline" "${baselines[@]}"
        prepare_and_ensure "$preset"
        cmake --preset "$preset"
        cmake --build --preset "$preset" --target lanyardargs_abi_baseline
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
        echo "+ clang-format --dry-run --Werror, on ${#sources[@]} files" >&2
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
        echo "+ clang-tidy -p build/clang src/*.cpp" >&2
        clang-tidy -p build/clang --quiet src/*.cpp || status=1
        exit "$status"
        ;;
    chroot)
        preset=${3:-default}
        mapfile -t tested < <(presets tested)
        check_preset "$preset" "runs tests" "${tested[@]}"
        exec scripts/debian-chroot.sh "$1" "$preset"
        ;;
esac
