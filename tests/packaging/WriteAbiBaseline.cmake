# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Writes the ABI baseline of the built library, with no path of this
# machine in it, and leaves the file untouched when the ABI description is
# the same.
#
#   cmake -DABIDW=<abidw> -DLIBRARY=<library> -DSOURCE=<project folder>
#         -DBASELINE=<abi/....abi> -P WriteAbiBaseline.cmake

set(written "${BASELINE}.new")
execute_process(COMMAND "${ABIDW}" --no-show-locs --no-corpus-path --no-comp-dir-path
        --out-file "${written}" "${LIBRARY}"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE "${written}")
    message(FATAL_ERROR "abidw failed (${result}) on ${LIBRARY}")
endif()

# The translation units' paths, relative to the project.
file(READ "${written}" description)
file(REMOVE "${written}")
string(REPLACE " path='${SOURCE}/" " path='" description "${description}")

set(old "")
if(EXISTS "${BASELINE}")
    file(READ "${BASELINE}" old)
endif()
if(description STREQUAL old)
    message(STATUS "The ABI baseline ${BASELINE} is unchanged")
else()
    file(WRITE "${BASELINE}" "${description}")
    message(STATUS "Wrote the ABI baseline ${BASELINE}")
endif()
