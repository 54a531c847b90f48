# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Fails unless the library's exported (defined, dynamic) symbols are exactly
# the expected ones.
#
#   cmake -DMODE=nm|objdump|dumpbin -DTOOL=<program> -DLIBRARY=<file>
#         -DEXPECTED=<symbol;symbol...> [-DVERSION_NODE=<node>] -P CheckExports.cmake
#
# nm:      ELF, `nm -D --defined-only`; with VERSION_NODE, each symbol must be
#          defined in that version (name@@node), and the node itself is
#          the one other entry
# objdump: PE from MinGW, the export table of `objdump -p`
# dumpbin: PE from MSVC, `dumpbin /exports`

foreach(var MODE TOOL LIBRARY EXPECTED)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "CheckExports.cmake needs -D${var}=...")
    endif()
endforeach()

if(MODE STREQUAL "nm")
    set(command "${TOOL}" -D --defined-only "${LIBRARY}")
    set(line_regex "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
elseif(MODE STREQUAL "objdump")
    set(command "${TOOL}" -p "${LIBRARY}")
    set(line_regex "^[ \t]*\\[[ 0-9]+\\][ \t]+([^ \t]+)$")
elseif(MODE STREQUAL "dumpbin")
    set(command "${TOOL}" /nologo /exports "${LIBRARY}")
    set(line_regex "^ +[0-9]+ +[0-9A-Fa-f]+ +[0-9A-Fa-f]+ +([^ ]+)")
else()
    message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()

execute_process(COMMAND ${command}
    OUTPUT_VARIABLE output
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${command} failed: ${result}")
endif()

string(REPLACE "\n" ";" lines "${output}")

if(MODE STREQUAL "objdump")
    # Only the export table's name list, not the import tables: from its
    # heading to the first blank line after its entries.
    set(table)
    set(state before)
    foreach(line IN LISTS lines)
        if(state STREQUAL "before")
            if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
                set(state heading)
            endif()
        elseif(line MATCHES "^[ \t]*$")
            if(state STREQUAL "entries")
                break()
            endif()
        else()
            set(state entries)
            list(APPEND table "${line}")
        endif()
    endforeach()
    if(state STREQUAL "before")
        message(FATAL_ERROR "no export table in ${LIBRARY}")
    endif()
    set(lines ${table})
endif()

set(actual)
foreach(line IN LISTS lines)
    if(line MATCHES "${line_regex}")
        list(APPEND actual "${CMAKE_MATCH_1}")
    endif()
endforeach()

list(SORT actual)
list(REMOVE_DUPLICATES actual)
set(expected ${EXPECTED})
if(MODE STREQUAL "nm" AND VERSION_NODE)
    list(TRANSFORM expected APPEND "@@${VERSION_NODE}")
    list(APPEND expected "${VERSION_NODE}")
    # GNU nm shows the node's own symbol as NODE, llvm-nm as NODE@@NODE.
    list(TRANSFORM actual REPLACE "^${VERSION_NODE}@@${VERSION_NODE}$" "${VERSION_NODE}")
endif()
list(SORT expected)

if(NOT actual STREQUAL expected)
    set(unexpected ${actual})
    list(REMOVE_ITEM unexpected ${expected})
    set(missing ${expected})
    if(actual)
        list(REMOVE_ITEM missing ${actual})
    endif()
    string(REPLACE ";" "\n  " unexpected "${unexpected}")
    string(REPLACE ";" "\n  " missing "${missing}")
    message(FATAL_ERROR "exports of ${LIBRARY} differ from the export list\n"
        "exported but not listed:\n  ${unexpected}\nlisted but not exported:\n  ${missing}")
endif()
list(LENGTH actual count)
message(STATUS "${LIBRARY}: exactly the ${count} listed symbols are exported")
