# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# cmake -DCHECK=build_sh_words|ensure_packages_idle -DSOURCE=<project> -DWORK=<dir> -P CheckScripts.cmake
#
# build_sh_words        every unknown verb, kind or option stops build.sh at
#                       once with exit 2, names the word and shows the usage;
#                       --help and -h show it and exit 0; the same for
#                       scripts/debian-packages.sh, scripts/mingw-qt.sh and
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
            "bench;--quik" "bench;--quick;extra" "debian;extra" "")
        set(word "no verb")
        if(words)
            list(GET words -1 word)
        endif()
        expect(2 "build.sh: [^\n]*${word}.*Sets up a Debian 12 machine" "${build}" ${words})
    endforeach()
    foreach(help -h --help)
        expect(0 "Sets up a Debian 12 machine.*KIND: " "${build}" ${help})
    endforeach()
    # The Debian packages' script, before it copies or installs anything.
    set(debian "${SOURCE}/scripts/debian-packages.sh")
    expect(2 "debian-packages.sh: unknown word 'bogus'.*Builds LanyardArgs's Debian" "${debian}" bogus)
    expect(2 "debian-packages.sh: unknown word '--nocheck'" "${debian}" --help --nocheck)
    foreach(help -h --help)
        expect(0 "Builds LanyardArgs's Debian binary packages" "${debian}" ${help})
    endforeach()
    # The Windows Qt's builder, before it downloads or builds anything.
    set(mingw_qt "${SOURCE}/scripts/mingw-qt.sh")
    foreach(case "'--bogus'|--bogus" "'7'|--qt;7" "'arm-w64-mingw32'|--target;arm-w64-mingw32"
            "--target needs a value|--rebuild;--target" "Qt 6 has no 32-bit|--qt;6;--target;i686-w64-mingw32")
        string(REPLACE "|" ";" case "${case}")
        list(POP_FRONT case word)
        expect(2 "mingw-qt: [^\n]*${word}.*Builds Qt Core and Qt Test" "${mingw_qt}" ${case})
    endforeach()
    foreach(help -h --help)
        expect(0 "Builds Qt Core and Qt Test for Windows" "${mingw_qt}" ${help})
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
