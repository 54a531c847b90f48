# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# CTest's BUILD_TESTING switches the tests off, in a new build tree and in
# one that had them, and on again; LANYARDARGS_BUILD_TESTS=OFF switches
# them off too, and on again. Whether the tests are built is read from the
# build's targets.

foreach(step "off;BUILD_TESTING=OFF;OFF" "on;BUILD_TESTING=ON;ON" "on;BUILD_TESTING=OFF;OFF"
        "on;BUILD_TESTING=ON;ON" "on;LANYARDARGS_BUILD_TESTS=OFF;OFF" "on;LANYARDARGS_BUILD_TESTS=ON;ON")
    list(POP_FRONT step tree setting value)
    set(build "${WORK}/${tree}")
    configure(out ok -S "${SOURCE}" -B "${build}" -DLANYARDARGS_BUILD_EXAMPLES=OFF -D${setting})
    if(out MATCHES "Manually-specified variables were not used")
        message(FATAL_ERROR "${setting} is not used:\n${out}")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" --target help OUTPUT_VARIABLE targets)
    if(value AND NOT targets MATCHES "tst_argtostring")
        message(FATAL_ERROR "${setting}, but there is no test to build:\n${targets}")
    elseif(NOT value AND targets MATCHES "tst_argtostring")
        message(FATAL_ERROR "${setting}, but the tests are built:\n${targets}")
    endif()
endforeach()
