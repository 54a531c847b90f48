# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Runs one trial, trials/<TRIAL>.cmake: this project, or the consumer,
# configured the way a packager or a parent project would, and what comes
# out checked. Each trial's file says what it checks; here is what they
# share. A trial that can't run here sets `skipped` to the reason and
# returns.
#
#   cmake -DTRIAL=<name> -DSOURCE=<project> -DTESTS=<tests/packaging> -DWORK=<dir>
#         -DSETTINGS=<initial cache> -DGENERATOR=<name> "-DCXX_FLAGS=<this build's>"
#         -DPACKAGE=<LanyardArgs|LanyardArgsQt6> -DOTHER_QT=<the other Qt major>
#         -DBUILD=<this build> -DLIBDIR=<its CMAKE_INSTALL_LIBDIR> [-DCONFIG=<its configuration>]
#         [-DPKG_CONFIG=<pkg-config>] [-DEMULATOR=<what runs a target program>]
#         [-DMULTIARCH=<the build's CMAKE_LIBRARY_ARCHITECTURE>] -P RunTrial.cmake
#
# A trial runs the programs it builds with run_program(), through EMULATOR
# (qemu-user for another architecture, Wine for Windows) where there is one.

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

# run(<what> <command>...): runs it, and fails the trial when it fails.
function(run what)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what} failed (${result}): ${ARGN}\n${out}${err}")
    endif()
endfunction()

# run_program(<what> <program> <arg>...): runs a program built for the
# target, and fails the trial when it fails.
function(run_program what)
    run("${what}" ${EMULATOR} ${ARGN})
endfunction()

# A packager's builds are single-config: Ninja for Ninja Multi-Config.
if(GENERATOR STREQUAL "Ninja Multi-Config")
    set(GENERATOR Ninja)
endif()

# --config of this build's configuration, for the trials that install it.
set(this_config)
if(CONFIG)
    set(this_config --config "${CONFIG}")
endif()

set(quiet -DLANYARDARGS_BUILD_TESTS=OFF -DLANYARDARGS_BUILD_EXAMPLES=OFF)

set(trial_file "${CMAKE_CURRENT_LIST_DIR}/trials/${TRIAL}.cmake")
if(NOT EXISTS "${trial_file}")
    message(FATAL_ERROR "unknown TRIAL '${TRIAL}': there is no ${trial_file}")
endif()
file(REMOVE_RECURSE "${WORK}")
set(skipped "")
include("${trial_file}")
if(skipped)
    message(STATUS "SKIPPED: ${skipped}")
else()
    message(STATUS "${TRIAL}: as expected")
endif()
