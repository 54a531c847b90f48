# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Configures this project, or the consumer, the way a packager or a parent
# project would, and checks what comes out.
#
#   cmake -DTRIAL=<name> -DSOURCE=<project> -DTESTS=<tests/packaging> -DWORK=<dir>
#         -DSETTINGS=<initial cache> -DGENERATOR=<name> "-DCXX_FLAGS=<this build's>"
#         [-DPKG_CONFIG=<pkg-config>] -P RunTrial.cmake
#
#   absolute_install_dirs  absolute CMAKE_INSTALL_LIBDIR and INCLUDEDIR give a
#                          .pc file with exactly those folders
#   debian_flags           build type None with -g and _FORTIFY_SOURCE=3 in the
#                          flags, as Debian's packaging passes them: the ABI
#                          gate is there and the fortify level is kept; without
#                          -g the gate is left out, and CMake says why
#   unknown_component      find_package(LanyardArgs COMPONENTS Bogus) names Bogus
#   parent_project         the project taken in by a parent, tests on, keeps to
#                          its own names

cmake_policy(VERSION 3.22)

# configure(<output variable> <expect: ok|fails> <cmake argument>...)
function(configure output expect)
    execute_process(COMMAND "${CMAKE_COMMAND}" -G "${GENERATOR}" -C "${SETTINGS}" ${ARGN}
        OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
    set(${output} "${out}${err}" PARENT_SCOPE)
    if(expect STREQUAL "ok" AND NOT result EQUAL 0)
        message(FATAL_ERROR "configuring failed: ${ARGN}\n${out}${err}")
    elseif(expect STREQUAL "fails" AND result EQUAL 0)
        message(FATAL_ERROR "configuring succeeded, but should not: ${ARGN}\n${out}${err}")
    endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
set(quiet -DLANYARDARGS_BUILD_TESTS=OFF -DLANYARDARGS_BUILD_EXAMPLES=OFF)

if(TRIAL STREQUAL "absolute_install_dirs")
    set(prefix "${WORK}/prefix")
    configure(out ok -S "${SOURCE}" -B "${WORK}/build" ${quiet} -DLANYARDARGS_INSTALL=ON
        "-DCMAKE_INSTALL_PREFIX=${prefix}" "-DCMAKE_INSTALL_LIBDIR=${prefix}/lib64"
        "-DCMAKE_INSTALL_INCLUDEDIR=${prefix}/inc")
    set(ENV{PKG_CONFIG_PATH} "${WORK}/build")
    foreach(pair "libdir=${prefix}/lib64" "includedir=${prefix}/inc")
        string(REGEX MATCH "^[a-z]+" variable "${pair}")
        string(LENGTH "${variable}=" skip)
        string(SUBSTRING "${pair}" ${skip} -1 expected)
        execute_process(COMMAND "${PKG_CONFIG}" --variable=${variable} LanyardArgs
            OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT value STREQUAL expected)
            message(FATAL_ERROR "the .pc file's ${variable} is '${value}', not '${expected}'")
        endif()
    endforeach()
elseif(TRIAL STREQUAL "debian_flags")
    configure(out ok -S "${SOURCE}" -B "${WORK}/none" -DLANYARDARGS_BUILD_TESTS=ON
        -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=${CXX_FLAGS} -g -O2 -D_FORTIFY_SOURCE=3"
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
    execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" -N -R "^abi$"
        WORKING_DIRECTORY "${WORK}/none" OUTPUT_VARIABLE tests)
    if(NOT tests MATCHES "Test +#[0-9]+: abi\n")
        message(FATAL_ERROR "no abi test in a None build with -g:\n${out}")
    endif()
    file(READ "${WORK}/none/compile_commands.json" commands)
    if(commands MATCHES "_FORTIFY_SOURCE=2")
        message(FATAL_ERROR "_FORTIFY_SOURCE=3 in the flags was lowered to 2")
    endif()
    configure(out ok -S "${SOURCE}" -B "${WORK}/release" -DLANYARDARGS_BUILD_TESTS=ON
        -DCMAKE_BUILD_TYPE=Release)
    if(NOT out MATCHES "the abi test is left out: the library is built without debug information")
        message(FATAL_ERROR "a Release build leaves the abi test out without saying why:\n${out}")
    endif()
elseif(TRIAL STREQUAL "unknown_component")
    configure(out fails -S "${TESTS}/consumer" -B "${WORK}" -DCONSUMER_COMPONENTS=Bogus)
    if(NOT out MATCHES "unknown: Bogus")
        message(FATAL_ERROR "the unknown component is not named:\n${out}")
    endif()
elseif(TRIAL STREQUAL "parent_project")
    configure(out ok -S "${TESTS}/parent" -B "${WORK}" -DLANYARDARGS_BUILD_TESTS=ON)
else()
    message(FATAL_ERROR "unknown TRIAL '${TRIAL}'")
endif()
message(STATUS "${TRIAL}: as expected")
