# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Fails unless the library's exported (defined, dynamic) symbols are exactly
# the expected ones.
#
#   cmake -DMODE=nm|objdump|dumpbin -DTOOL=<program> -DLIBRARY=<file>
#         -DEXPECTED=<symbol;symbol...> [-DVERSION_NODE=<node>] [-DTOOL_OUTPUT=<file>]
#         -P CheckExports.cmake
#
# TOOL_OUTPUT: read the tool's output from that file instead of running it
# (the parser's own test, on output kept from each tool version).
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
    # binutils up to 2.43: "\t[   0] name"; from 2.44 on each entry also
    # gives its ordinal and hint: "\t[   0] +base[   1]  0000 name".
    set(line_regex "^[ \t]*\\[[ 0-9]+\\](|[ \t]+\\+base\\[[ 0-9]+\\][ \t]+[0-9a-fA-F]+)[ \t]+([^ \t]+)$")
    set(line_group 2)
elseif(MODE STREQUAL "dumpbin")
    set(command "${TOOL}" /nologo /exports "${LIBRARY}")
    set(line_regex "^ +[0-9]+ +[0-9A-Fa-f]+ +[0-9A-Fa-f]+ +([^ ]+)")
else()
    message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()

if(NOT DEFINED line_group)
    set(line_group 1)
endif()

if(DEFINED TOOL_OUTPUT)
    file(READ "${TOOL_OUTPUT}" output)
else()
    execute_process(COMMAND ${command}
        OUTPUT_VARIABLE output
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${command} failed: ${result}")
    endif()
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
        list(APPEND actual "${CMAKE_MATCH_${line_group}}")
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
