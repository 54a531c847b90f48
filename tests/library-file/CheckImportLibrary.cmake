# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Fails unless a MinGW import library names the DLL and offers exactly the
# expected functions (demangled names): for each, the __imp_ pointer that
# dllimport callers use and the stub that plain calls link to.
#
#   cmake -DNM=<nm> -DDLLTOOL=<dlltool> -DIMPORT_LIBRARY=<lib.dll.a> -DDLL=<file name>
#         -DCXXFILT=<c++filt> -DEXPECTED=<name;name...> -DPOINTER_SIZE=<4|8>
#         -P CheckImportLibrary.cmake
#
# On x86 every C symbol name carries a leading underscore that the DLL's
# export table does not; on x64 none does.

foreach(var NM DLLTOOL IMPORT_LIBRARY DLL CXXFILT EXPECTED POINTER_SIZE)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "CheckImportLibrary.cmake needs -D${var}=...")
    endif()
endforeach()
include("${CMAKE_CURRENT_LIST_DIR}/Demangle.cmake")

set(problems)

execute_process(COMMAND "${DLLTOOL}" --identify "${IMPORT_LIBRARY}" --identify-strict
    OUTPUT_VARIABLE named OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_VARIABLE error RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    list(APPEND problems "dlltool --identify failed (${result}): ${error}")
elseif(NOT named STREQUAL DLL)
    list(APPEND problems "it names the DLL '${named}', not '${DLL}'")
endif()

execute_process(COMMAND "${NM}" --defined-only "${IMPORT_LIBRARY}"
    OUTPUT_VARIABLE output RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} --defined-only ${IMPORT_LIBRARY} failed: ${result}")
endif()
set(underscore "")
if(POINTER_SIZE EQUAL 4)
    set(underscore "_")
endif()
string(REPLACE "\n" ";" lines "${output}")
set(pointers)
set(stubs)
foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]+ I __imp_${underscore}(.+)$")
        list(APPEND pointers "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[0-9a-fA-F]+ T ${underscore}(.+)$")
        list(APPEND stubs "${CMAKE_MATCH_1}")
    endif()
endforeach()

set(expected ${EXPECTED})
list(SORT expected)
foreach(kind pointers stubs)
    lanyardargs_demangle(${kind} ${${kind}})
    list(SORT ${kind})
    if(NOT ${kind} STREQUAL expected)
        string(REPLACE ";" "\n    " found "${${kind}}")
        list(APPEND problems "its ${kind} are not exactly the exported functions; found:\n    ${found}")
    endif()
endforeach()

if(problems)
    string(REPLACE ";" "\n  " problems "${problems}")
    message(FATAL_ERROR "${IMPORT_LIBRARY}:\n  ${problems}")
endif()
list(LENGTH expected count)
message(STATUS "${IMPORT_LIBRARY}: ${DLL}, exactly the ${count} functions")
