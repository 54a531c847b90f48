# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# The test coverage_report (LanyardArgsCoverage.cmake): what the tests reached
# of src/ and include/, from the counters in the build tree BUILD.
#
#   cmake -DGCOVR=<gcovr> -DGCOV=<gcov> -DSOURCE=<source tree> -DBUILD=<build tree>
#         -P LanyardArgsCoverageReport.cmake
#
# Lines and branches, each exception edge counted as a branch, with the lines
# not reached and the annotated sources in BUILD/coverage/index.html; the
# lines of the branches not taken; and the same without the exception edges
# (every call of a function that is not noexcept has one, also where it can't
# throw). gcov marks an exception edge only in a function that ran, so where
# the library's chunked path did not run (tst_largeinput skipped, or left out
# with -LE large) while tst_allocfailure_longpath ran it, its exception edges
# count there as plain branches. The counters are deleted then, so that the
# next report covers the tests run after this one.

foreach(variable GCOVR GCOV SOURCE BUILD)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "LanyardArgsCoverageReport.cmake: ${variable} is not set")
    endif()
endforeach()

# gcovr's filters are regular expressions. gcov runs in the object folders
# (--object-directory), not in --root. The portable form of
# src/utf8writer.h, which tst_lonesurrogates builds in beside the SSE2
# form, is left out: its functions have the same names on other lines, and
# gcovr merges a function's counts by its name.
#
# tst_concurrency runs the writer on several threads at once, and gcov's
# plain counters lose updates there: an edge that gcov works out by
# subtraction can come out negative, a line gcovr skips, saying so
# (--gcov-ignore-parse-errors), rather than refuse the whole report. Atomic
# counters (-fprofile-update=atomic) would make the gigabyte tests take
# minutes.
string(REGEX REPLACE "([][+.*?()^$|{}\\])" "\\\\\\1" source "${SOURCE}")
set(gcovr "${GCOVR}" "${BUILD}" --root "${SOURCE}" --object-directory "${BUILD}" --gcov-executable "${GCOV}"
    --gcov-ignore-parse-errors
    --exclude-directories ".*/lanyardargs_lonesurrogates_portable\\.dir$"
    --filter "${source}/src/" --filter "${source}/include/")

file(MAKE_DIRECTORY "${BUILD}/coverage")
message(STATUS "Lines, and branches with the exception edges:")
execute_process(COMMAND ${gcovr} --txt --print-summary --html-details "${BUILD}/coverage/index.html"
    COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "The branches with the exception edges, by file:")
execute_process(COMMAND ${gcovr} --branches --txt COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "The branches without the exception edges:")
execute_process(COMMAND ${gcovr} --exclude-throw-branches --branches --txt --print-summary --delete
    COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "The annotated sources: ${BUILD}/coverage/index.html")
