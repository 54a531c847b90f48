# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# LANYARDARGS_COVERAGE: this project's targets built with GCC's coverage
# counters (--coverage; the flags in this project's folders only), and a last
# test, coverage_report, that runs after every other test of the run and
# reports with gcovr what they reached of src/ and include/
# (LanyardArgsCoverageReport.cmake): lines, and branches with and without the
# exception edges, in the test's log, and the annotated sources in
# <build>/coverage/index.html. No threshold: the report informs, it does not
# fail. It deletes the counters, so that each report covers the tests run
# since the one before.

option(LANYARDARGS_COVERAGE "Build this project's code with coverage counters and report them after the tests (GCC, gcovr)" OFF)
if(NOT LANYARDARGS_COVERAGE)
    return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "LANYARDARGS_COVERAGE needs GCC (its gcov counters), not ${CMAKE_CXX_COMPILER_ID}")
endif()
add_compile_options(--coverage)
add_link_options(--coverage)
message(STATUS "LanyardArgs: coverage build; the test no_data_no_initialisers is left out: "
    "gcov's counters are data, and a constructor registers them")

# The gcov of the compiler's own version reads its counters.
string(REGEX MATCH "^[0-9]+" lanyardargs_gcc_major "${CMAKE_CXX_COMPILER_VERSION}")
find_program(LANYARDARGS_GCOV NAMES gcov-${lanyardargs_gcc_major} gcov REQUIRED)
find_program(LANYARDARGS_GCOVR gcovr REQUIRED)

# Declared once every folder has declared its tests: coverage_report runs
# after all of them (DEPENDS orders it, also with ctest -j, and keeps it
# running when one fails).
function(lanyardargs_add_coverage_report)
    set(folders "${PROJECT_SOURCE_DIR}")
    set(tests)
    while(folders)
        list(POP_FRONT folders folder)
        get_property(folder_tests DIRECTORY "${folder}" PROPERTY TESTS)
        get_property(subfolders DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
        list(APPEND tests ${folder_tests})
        list(APPEND folders ${subfolders})
    endwhile()
    if(NOT tests)
        return()
    endif()
    lanyardargs_add_test(coverage_report
        COMMAND ${CMAKE_COMMAND} "-DGCOVR=${LANYARDARGS_GCOVR}" "-DGCOV=${LANYARDARGS_GCOV}"
            "-DSOURCE=${PROJECT_SOURCE_DIR}" "-DBUILD=${PROJECT_BINARY_DIR}"
            -P "${PROJECT_SOURCE_DIR}/cmake/LanyardArgsCoverageReport.cmake"
        PROPERTIES DEPENDS "${tests}")
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL lanyardargs_add_coverage_report)
