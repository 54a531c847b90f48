# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Writes the ABI baseline of the built library, with no path of this
# machine in it. A baseline that abidiff finds no difference against, in
# either direction, is left as it is: abidw's text also depends on where the
# tree was built (the order of its entries, for one), while the ABI does
# not. Both directions, because abidiff takes a change that old callers
# survive for no change: symbol versions given to exports that had none.
#
#   cmake -DABIDW=<abidw> -DABIDIFF=<abidiff> -DLIBRARY=<library>
#         -DSOURCE=<project folder> -DBASELINE=<abi/....abi> -P WriteAbiBaseline.cmake

# The exported functions and the types they reach, not every type of the
# translation unit, where this abidw can leave those out: the ABI is the
# same, in a third fewer lines.
set(written "${BASELINE}.new")
set(reach)
execute_process(COMMAND "${ABIDW}" --help OUTPUT_VARIABLE help ERROR_VARIABLE help)
if(help MATCHES "--exported-interfaces-only")
    set(reach --exported-interfaces-only)
endif()
execute_process(COMMAND "${ABIDW}" --no-show-locs --no-corpus-path --no-comp-dir-path ${reach}
        --out-file "${written}" "${LIBRARY}"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE "${written}")
    message(FATAL_ERROR "abidw failed (${result}) on ${LIBRARY}")
endif()

if(EXISTS "${BASELINE}")
    execute_process(COMMAND "${ABIDIFF}" "${BASELINE}" "${written}" OUTPUT_QUIET RESULT_VARIABLE forward)
    execute_process(COMMAND "${ABIDIFF}" "${written}" "${BASELINE}" OUTPUT_QUIET RESULT_VARIABLE backward)
    if(forward EQUAL 0 AND backward EQUAL 0)
        file(REMOVE "${written}")
        message(STATUS "The ABI baseline ${BASELINE} is unchanged: abidiff finds no difference")
        return()
    endif()
endif()

# The translation units' paths, relative to the project.
file(READ "${written}" description)
file(REMOVE "${written}")
string(REPLACE " path='${SOURCE}/" " path='" description "${description}")
file(WRITE "${BASELINE}" "${description}")
message(STATUS "Wrote the ABI baseline ${BASELINE}")
