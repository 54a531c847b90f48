# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Build type None with Debian's flags, as dpkg-buildflags gives them
# (CPPFLAGS' -D_FORTIFY_SOURCE=2 included, as debhelper passes them), and a
# packager's -D_FORTIFY_SOURCE=3 after them: the ABI gate runs, and level 3
# is the one that counts. In a Release build and with -g1 the gate skips,
# saying why.

set(debian_flags "-g -O2")
find_program(dpkg_buildflags dpkg-buildflags)
# The flags of the library's architecture (MULTIARCH), which for another
# architecture are not the build machine's: x86's -fcf-protection is
# refused by the s390x compiler.
set(host_arch "")
find_program(dpkg_architecture dpkg-architecture)
if(MULTIARCH AND dpkg_architecture)
    execute_process(COMMAND "${dpkg_architecture}" -t${MULTIARCH} -qDEB_HOST_ARCH
        OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE result)
    if(result EQUAL 0 AND arch)
        set(host_arch DEB_HOST_ARCH=${arch})
    endif()
endif()
if(dpkg_buildflags)
    foreach(variable CPPFLAGS CXXFLAGS)
        execute_process(COMMAND "${CMAKE_COMMAND}" -E env ${host_arch} "${dpkg_buildflags}" --get ${variable}
            OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
        string(APPEND debian_flags " ${value}")
    endforeach()
endif()
configure(out ok -S "${SOURCE}" -B "${WORK}/none" -DLANYARDARGS_BUILD_TESTS=ON
    -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=${CXX_FLAGS} ${debian_flags} -D_FORTIFY_SOURCE=3"
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
# The level that counts is the last one the library's compile command sets.
file(READ "${WORK}/none/compile_commands.json" commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(command "")
foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    if(file MATCHES "/src/LanyardArgs\\.cpp$")
        string(JSON command GET "${commands}" ${i} command)
    endif()
endforeach()
string(REGEX MATCHALL "_FORTIFY_SOURCE(=[0-9])?" levels "${command}")
list(POP_BACK levels level)
if(NOT level STREQUAL "_FORTIFY_SOURCE=3")
    message(FATAL_ERROR "_FORTIFY_SOURCE=3 in the flags became '${level}':\n${command}")
endif()
# The gate, run in each build: it runs under the None build's flags, and
# skips in a Release build and with -g1, for want of debug information with
# types. This build's flags may carry -g (a packager's do: Debian's CXXFLAGS
# start with -g -O2): the Release build gets them without their -g options,
# the -g1 one with -g1 last.
if(out MATCHES "the abi test is left out: ([^\n]*)")
    # The compiler (Clang) or a missing libabigail may leave it out.
    message(STATUS "the abi test is left out: ${CMAKE_MATCH_1}; the gate's part is not tried")
    return()
endif()
separate_arguments(words UNIX_COMMAND "${CXX_FLAGS}")
list(FILTER words EXCLUDE REGEX "^-g")
list(JOIN words " " flags_without_g)
foreach(build "none;runs" "Release;skips;-DCMAKE_BUILD_TYPE=Release;-DCMAKE_CXX_FLAGS=${flags_without_g}"
        "g1;skips;-DCMAKE_BUILD_TYPE=None;-DCMAKE_CXX_FLAGS=${CXX_FLAGS} -O2 -g1")
    list(POP_FRONT build name expect)
    if(build)
        configure(out ok -S "${SOURCE}" -B "${WORK}/${name}" -DLANYARDARGS_BUILD_TESTS=ON ${build})
    endif()
    run("building the ${name} library" "${CMAKE_COMMAND}" --build "${WORK}/${name}" --target LanyardArgs)
    execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${WORK}/${name}" -R "^abi$" -V --no-tests=error
        OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
    # Its SKIPPED would make this trial's failure a skip.
    string(REPLACE "SKIPPED: " "skipped, " out "${out}${err}")
    # An architecture or a libabigail without a committed baseline.
    if(out MATCHES "skipped, (there is no baseline [^\n]*)")
        message(STATUS "the abi test skips: ${CMAKE_MATCH_1}; the gate's part is not tried")
        return()
    endif()
    if(expect STREQUAL "runs" AND (NOT result EQUAL 0 OR out MATCHES "skipped, "))
        message(FATAL_ERROR "the abi test does not run and pass in a None build with Debian's flags:\n${out}")
    elseif(expect STREQUAL "skips" AND NOT out MATCHES "skipped, [^\n]*without debug information with types")
        message(FATAL_ERROR "the abi test of a ${name} build does not skip, saying why:\n${out}")
    endif()
endforeach()
