# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Fails if an object file defines a symbol that is not local, other than
# its entry points: a symbol of vague linkage (an inline function, a
# template's instance: weak, or in a COMDAT group) defined in an object
# built with other instructions could be the copy that the linker keeps
# for every object of the library.
#
# ELF objects and MinGW's COFF objects alike.
#
#   cmake -DNM=<nm> -DENTRY_POINTS=<regex of mangled names> -DOBJECTS=<file;file...>
#         [-DUNOPTIMISED=<file;file...>] -P CheckLocalSymbols.cmake

set(problems)
foreach(object IN LISTS OBJECTS UNOPTIMISED)
    execute_process(COMMAND "${NM}" --defined-only "${object}"
        OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${NM} ${object} failed")
    endif()
    string(REPLACE "\n" ";" symbols "${symbols}")
    set(entries 0)
    foreach(line IN LISTS symbols)
        if(NOT line MATCHES "^[0-9a-fA-F]* ([A-Za-z]) (.+)$")
            continue()
        endif()
        set(type "${CMAKE_MATCH_1}")
        set(name "${CMAKE_MATCH_2}")
        # Lower case is local, but for u (unique global), v and w (weak)
        # and i (an indirect function, global on some targets).
        # N is a debugging symbol (COFF's sections of debugging data).
        if(type MATCHES "^[a-z]$" AND NOT type MATCHES "^[iuvw]$" OR type STREQUAL "N")
            continue()
        elseif(type STREQUAL "T" AND name MATCHES "${ENTRY_POINTS}")
            math(EXPR entries "${entries} + 1")
        # 32-bit x86's position-independent code reads its address through
        # a thunk that the compiler puts in every object, the same two
        # instructions whatever the object's instruction set.
        elseif(type STREQUAL "T" AND name MATCHES "^__x86\\.get_pc_thunk\\.[a-z]+$")
            continue()
        else()
            list(APPEND problems "${object}: ${name} (${type})")
        endif()
    endforeach()
    if(entries EQUAL 0)
        list(APPEND problems "${object}: no entry point (${ENTRY_POINTS})")
    endif()
endforeach()

if(problems)
    list(JOIN problems "\n  " found)
    message(FATAL_ERROR "only the entry points may be global:\n  ${found}")
endif()
message(STATUS "local but for the entry points: ${OBJECTS} ${UNOPTIMISED}")
