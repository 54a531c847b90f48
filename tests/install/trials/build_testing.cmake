# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# CTest's BUILD_TESTING switches the tests off, in a new build tree and in
# one that had them, and on again; LANYARDARGS_BUILD_TESTS follows it.
# Whether the tests are built is read from the build's targets.

foreach(step "off;OFF" "on;ON" "on;OFF" "on;ON")
    list(POP_FRONT step tree value)
    set(build "${WORK}/${tree}")
    configure(out ok -S "${SOURCE}" -B "${build}" -DLANYARDARGS_BUILD_EXAMPLES=OFF -DBUILD_TESTING=${value})
    if(out MATCHES "Manually-specified variables were not used")
        message(FATAL_ERROR "BUILD_TESTING=${value} is not used:\n${out}")
    endif()
    file(STRINGS "${build}/CMakeCache.txt" line REGEX "^LANYARDARGS_BUILD_TESTS:")
    if(NOT line STREQUAL "LANYARDARGS_BUILD_TESTS:BOOL=${value}")
        message(FATAL_ERROR "after BUILD_TESTING=${value} the cache holds '${line}'")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" --target help OUTPUT_VARIABLE targets)
    if(value AND NOT targets MATCHES "tst_argtostring")
        message(FATAL_ERROR "BUILD_TESTING=ON, but there is no test to build:\n${targets}")
    elseif(NOT value AND targets MATCHES "tst_argtostring")
        message(FATAL_ERROR "BUILD_TESTING=OFF, but the tests are built:\n${targets}")
    endif()
endforeach()
