# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# The ABI gate: abidiff finds no change between the baseline and the built
# library. libabigail reads the exported functions' types from the
# library's debug information, which -g (or -g2 and up) gives and -g1 or no
# -g does not: without types in it (no DW_TAG_base_type among the compile
# units' entries) the gate is skipped, saying why; so it is without a
# baseline.
#
#   cmake -DREADELF=<readelf> -DABIDIFF=<abidiff> -DBASELINE=<abi/....abi>
#         -DLIBRARY=<library> -P CheckAbi.cmake

if(NOT EXISTS "${BASELINE}")
    message(STATUS "SKIPPED: there is no baseline ${BASELINE}: the committed ones are x86-64's, "
        "whose comparison covers what the gate alone catches; ./build.sh abi-baseline PRESET writes "
        "one for this architecture, to compare later builds with")
    return()
endif()
execute_process(COMMAND "${READELF}" --debug-dump=info --dwarf-depth=2 "${LIBRARY}"
    OUTPUT_VARIABLE info ERROR_VARIABLE err RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${READELF} failed (${result}) on ${LIBRARY}: ${err}")
endif()
if(NOT info MATCHES "DW_TAG_base_type")
    message(STATUS "SKIPPED: ${LIBRARY} is built without debug information with types "
        "(-g or -g2 and up; -g1 has none), which abidiff compares")
    return()
endif()
execute_process(COMMAND "${ABIDIFF}" "${BASELINE}" "${LIBRARY}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "abidiff finds the library's ABI changed from ${BASELINE} (${result}): "
        "rewrite the baseline only on purpose (./build.sh abi-baseline)")
endif()
