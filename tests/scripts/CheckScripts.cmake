# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# cmake -DCHECK=build_sh_words|ensure_packages_idle -DSOURCE=<project> -DWORK=<dir> -P CheckScripts.cmake
#
# build_sh_words        every unknown verb, kind or option stops build.sh at
#                       once with exit 2, names the word and shows the usage;
#                       --help and -h show it and exit 0; the same for
#                       scripts/debian-packages.sh, scripts/chroot.sh and
#                       bench/run.sh
# ensure_packages_idle  with every package installed, ensure-packages.sh runs
#                       no apt-get (a stand-in that fails is first on PATH),
#                       the native Qt also when the i386 one is installed

cmake_policy(VERSION 3.22)

# expect(<exit code> <regex> <command>...)
function(expect code regex)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
    if(NOT result STREQUAL "${code}" OR NOT "${out}${err}" MATCHES "${regex}")
        message(FATAL_ERROR "${ARGN}: exit ${result}, expected ${code} and /${regex}/:\n${out}${err}")
    endif()
endfunction()

set(build "${SOURCE}/build.sh")
if(CHECK STREQUAL "build_sh_words")
    foreach(words "frob" "test;bogus" "test;default;extra" "abi-baseline;bogus" "abi-baseline;clang"
            "bench;--quik" "bench;--quick;extra" "debian;extra" "chroot" "chroot;sid" "chroot;forky"
            "chroot;forky;example" "chroot;forky;chroot" "chroot;trixie;test;bogus" "chroot;trixie;test;qt6;extra"
            "chroot;forky;bench;--quik" "chroot;forky;debian;extra" "")
        set(word "no verb")
        if(words)
            list(GET words -1 word)
        endif()
        expect(2 "build.sh: [^\n]*${word}.*Sets up a Debian 12 machine" "${build}" ${words})
    endforeach()
    foreach(help -h --help)
        expect(0 "Sets up a Debian 12 machine.*KIND: " "${build}" ${help})
    endforeach()
    # The chroots' script, before it makes or mounts anything.
    set(chroot "${SOURCE}/scripts/chroot.sh")
    expect(2 "chroot.sh: unknown suite 'sid'.*Runs a command on this checkout" "${chroot}" sid true)
    expect(2 "chroot.sh: no suite given.*Runs a command on this checkout" "${chroot}")
    expect(2 "chroot.sh: no command given for the trixie chroot" "${chroot}" trixie --)
    foreach(help -h --help)
        expect(0 "Runs a command on this checkout" "${chroot}" ${help})
    endforeach()
    # The Debian packages' script, before it copies or installs anything.
    set(debian "${SOURCE}/scripts/debian-packages.sh")
    expect(2 "debian-packages.sh: unknown word 'bogus'.*Builds LanyardArgs's Debian" "${debian}" bogus)
    expect(2 "debian-packages.sh: unknown word '--nocheck'" "${debian}" --help --nocheck)
    foreach(help -h --help)
        expect(0 "Builds LanyardArgs's Debian binary packages" "${debian}" ${help})
    endforeach()
    # The benchmarks' runner, before it runs anything: its build folder is a
    # stand-in whose benchmark fails if it runs.
    set(run "${SOURCE}/bench/run.sh")
    set(stand_in "${WORK}/build")
    file(REMOVE_RECURSE "${WORK}")
    file(WRITE "${stand_in}/bench/lanyardargs_bench" "#!/bin/sh\necho 'the benchmark ran' >&2\nexit 1\n")
    file(CHMOD "${stand_in}/bench/lanyardargs_bench" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    foreach(words "--quik" "--quick;--bogus" "${stand_in};--bogus" "${WORK}/no-build" "--quick")
        list(GET words -1 word)
        if(word STREQUAL "--quick")
            set(word "no build directory")
        endif()
        expect(2 "run.sh: [^\n]*${word}.*Runs the benchmarks" "${run}" ${words})
    endforeach()
    expect(2 "run.sh: REPETITIONS [^\n]*'many'.*Runs the benchmarks"
        ${CMAKE_COMMAND} -E env REPETITIONS=many "${run}" "${stand_in}")
    expect(2 "run.sh: two builds for one Qt.*Runs the benchmarks" "${run}" "${stand_in}" "${stand_in}")
    foreach(help -h --help)
        expect(0 "Runs the benchmarks of one or more builds" "${run}" ${help})
    endforeach()
elseif(CHECK STREQUAL "ensure_packages_idle")
    if(NOT EXISTS /usr/bin/dpkg-query)
        message(STATUS "not a Debian system: nothing to check")
        return()
    endif()
    file(REMOVE_RECURSE "${WORK}")
    foreach(tool apt-get sudo)
        file(WRITE "${WORK}/${tool}" "#!/bin/sh\necho \"${tool} was run: $*\" >&2\nexit 1\n")
        file(CHMOD "${WORK}/${tool}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    endforeach()
    set(ENV{PATH} "${WORK}:$ENV{PATH}")
    expect(0 "^$" "${SOURCE}/scripts/ensure-packages.sh" cmake g++ qtbase5-dev)
endif()
