# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Fails unless a built shared library names each expected library among the
# ones it loads (ELF NEEDED entries, PE imported DLLs): what it needs of
# them is linked dynamically, not copied in. The expected Qt Core is the
# only Qt it loads: a library of one flavour never loads the other Qt.
#
#   cmake -DFORMAT=ELF|PE -DTOOL=<readelf|objdump> -DLIBRARY=<file>
#         -DEXPECTED=<name;name...> -P CheckLinkage.cmake

cmake_policy(VERSION 3.22)

if(FORMAT STREQUAL "ELF")
    set(command "${TOOL}" -d "${LIBRARY}")
    set(line_regex "\\(NEEDED\\)[^[]*\\[([^]]+)\\]")
else()
    set(command "${TOOL}" -p "${LIBRARY}")
    set(line_regex "^[ \t]*DLL Name: (.+)$")
endif()
execute_process(COMMAND ${command} OUTPUT_VARIABLE output RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${command} failed")
endif()

string(REPLACE "\n" ";" lines "${output}")
set(loaded)
foreach(line IN LISTS lines)
    if(line MATCHES "${line_regex}")
        string(TOLOWER "${CMAKE_MATCH_1}" name)
        list(APPEND loaded "${name}")
    endif()
endforeach()

set(missing)
foreach(name IN LISTS EXPECTED)
    string(TOLOWER "${name}" lower)
    if(NOT lower IN_LIST loaded)
        list(APPEND missing "${name}")
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "${LIBRARY} does not load ${missing} as a shared library; it loads: ${loaded}")
endif()
set(other_qt ${loaded})
list(FILTER other_qt INCLUDE REGEX "qt[0-9]")
string(TOLOWER "${EXPECTED}" expected)
list(REMOVE_ITEM other_qt ${expected})
if(other_qt)
    message(FATAL_ERROR "${LIBRARY} loads ${other_qt} beside ${EXPECTED}")
endif()
message(STATUS "${LIBRARY} loads ${EXPECTED}")
