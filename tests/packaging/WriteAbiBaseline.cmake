# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Writes the ABI baseline of the built library, with no path of this
# machine in it. A baseline that abidiff finds no difference against is
# left as it is: abidw's text also depends on where the tree was built (the
# order of its entries, for one), while the ABI does not.
#
#   cmake -DABIDW=<abidw> -DABIDIFF=<abidiff> -DLIBRARY=<library>
#         -DSOURCE=<project folder> -DBASELINE=<abi/....abi> -P WriteAbiBaseline.cmake

if(EXISTS "${BASELINE}")
    execute_process(COMMAND "${ABIDIFF}" "${BASELINE}" "${LIBRARY}" OUTPUT_QUIET RESULT_VARIABLE result)
    if(result EQUAL 0)
        message(STATUS "The ABI baseline ${BASELINE} is unchanged: abidiff finds no difference")
        return()
    endif()
endif()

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
file(WRITE "${BASELINE}" "${description}")
message(STATUS "Wrote the ABI baseline ${BASELINE}")
