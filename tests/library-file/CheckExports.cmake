# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Fails unless the library's exported (defined, dynamic) symbols are, once
# demangled, exactly the expected ones.
#
#   cmake -DMODE=nm|objdump -DTOOL=<program> -DLIBRARY=<file> -DCXXFILT=<c++filt>
#         -DEXPECTED=<name;name...> [-DVERSION_NODE=<node>]
#         [-DREADELF=<readelf> -DOBJECTS=<file;file...>] [-DNAMES_FILE=<file>]
#         [-DTOOL_OUTPUT=<file>] -P CheckExports.cmake
#
# nm:          ELF, `nm -D --defined-only`; with VERSION_NODE, each symbol must
#              be defined in that version (name@@node), and the node itself is
#              the one other entry
# objdump:     PE from MinGW, the export table of `objdump -p`
# OBJECTS:     ELF object files whose global functions of default visibility,
#              the ones the code marks for export, must be the expected ones too
# NAMES_FILE:  where the exported names go as the loader sees them, one a
#              line, in the order of EXPECTED
# TOOL_OUTPUT: read the tool's output from that file instead of running it
#              (the parser's own test, on output kept from each tool version)

foreach(var MODE TOOL LIBRARY CXXFILT EXPECTED)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "CheckExports.cmake needs -D${var}=...")
    endif()
endforeach()

# run(<out> <command>...): the command's output; it must succeed.
function(run out)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed: ${result}")
    endif()
    set(${out} "${output}" PARENT_SCOPE)
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/Demangle.cmake")

# compare(<what> <actual> <expected>): fails unless both lists hold the same.
function(compare what actual expected)
    list(SORT actual)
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
        message(FATAL_ERROR "${what} differ from the map file's names\n"
            "there but not listed:\n  ${unexpected}\nlisted but not there:\n  ${missing}")
    endif()
endfunction()

if(MODE STREQUAL "nm")
    set(command "${TOOL}" -D --defined-only "${LIBRARY}")
    set(line_regex "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
    set(line_group 1)
elseif(MODE STREQUAL "objdump")
    set(command "${TOOL}" -p "${LIBRARY}")
    # binutils up to 2.43: "\t[   0] name"; from 2.44 on each entry also
    # gives its ordinal and hint: "\t[   0] +base[   1]  0000 name".
    set(line_regex "^[ \t]*\\[[ 0-9]+\\](|[ \t]+\\+base\\[[ 0-9]+\\][ \t]+[0-9a-fA-F]+)[ \t]+([^ \t]+)$")
    set(line_group 2)
else()
    message(FATAL_ERROR "unknown MODE '${MODE}'")
endif()

if(DEFINED TOOL_OUTPUT)
    file(READ "${TOOL_OUTPUT}" output)
else()
    run(output ${command})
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

set(symbols)
foreach(line IN LISTS lines)
    if(line MATCHES "${line_regex}")
        list(APPEND symbols "${CMAKE_MATCH_${line_group}}")
    endif()
endforeach()
list(REMOVE_DUPLICATES symbols)
lanyardargs_demangle(actual ${symbols})

set(expected ${EXPECTED})
set(suffix "")
if(VERSION_NODE)
    set(suffix "@@${VERSION_NODE}")
    list(TRANSFORM expected APPEND "${suffix}")
    list(APPEND expected "${VERSION_NODE}")
    # GNU nm shows the node's own symbol as NODE, llvm-nm as NODE@@NODE.
    list(TRANSFORM actual REPLACE "^${VERSION_NODE}@@${VERSION_NODE}$" "${VERSION_NODE}")
endif()
compare("the exports of ${LIBRARY}" "${actual}" "${expected}")

if(DEFINED OBJECTS)
    set(marked)
    foreach(object IN LISTS OBJECTS)
        run(output "${READELF}" -s -W "${object}")
        string(REGEX MATCHALL "[^\n]+" lines "${output}")
        foreach(line IN LISTS lines)
            # Num: Value Size Type Bind Vis Ndx Name, defined in a section;
            # on 64-bit POWER (ELFv2) the visibility is followed by the
            # function's local entry point, "DEFAULT [<localentry>: 8]".
            if(line MATCHES "^ *[0-9]+: [0-9a-fA-F]+ +[0-9]+ FUNC +GLOBAL +DEFAULT +(\\[<localentry>: [0-9]+\\] +)?[0-9]+ ([^ ]+)$")
                list(APPEND marked "${CMAKE_MATCH_2}")
            endif()
        endforeach()
    endforeach()
    lanyardargs_demangle(marked ${marked})
    compare("the functions the object code marks for export (${OBJECTS})" "${marked}" "${EXPECTED}")
endif()

if(DEFINED NAMES_FILE)
    set(names "")
    foreach(name IN LISTS EXPECTED)
        list(FIND actual "${name}${suffix}" at)
        list(GET symbols ${at} symbol)
        string(REGEX REPLACE "@.*$" "" symbol "${symbol}")
        string(APPEND names "${symbol}\n")
    endforeach()
    file(WRITE "${NAMES_FILE}" "${names}")
endif()

list(LENGTH EXPECTED count)
message(STATUS "${LIBRARY}: exactly the ${count} listed functions are exported")
