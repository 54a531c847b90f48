# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# lanyardargs_demangle(<out> <symbol>...), for the check scripts: each symbol
# demangled by CXXFILT (c++filt -n: the name as it is, no leading underscore
# stripped), in order; a suffix from @ on (an ELF symbol version) is kept.
function(lanyardargs_demangle out)
    set(demangled)
    foreach(symbol IN LISTS ARGN)
        string(REGEX MATCH "^([^@]*)(.*)$" symbol "${symbol}")
        set(suffix "${CMAKE_MATCH_2}")
        execute_process(COMMAND "${CXXFILT}" -n "${CMAKE_MATCH_1}"
            OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "${CXXFILT} failed: ${result}")
        endif()
        list(APPEND demangled "${name}${suffix}")
    endforeach()
    set(${out} "${demangled}" PARENT_SCOPE)
endfunction()
