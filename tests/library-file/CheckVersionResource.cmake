# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Fails unless the DLL carries a version resource with the project's
# version: its fixed part (VS_FIXEDFILEINFO, after the signature FEEF04BD)
# holds major.minor.patch.0 as file and product version, and its strings
# hold the DLL's own file name and the version, in UTF-16.
#
#   cmake -DLIBRARY=<dll> -DVERSION=<major.minor.patch> -P CheckVersionResource.cmake

foreach(var LIBRARY VERSION)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "CheckVersionResource.cmake needs -D${var}=...")
    endif()
endforeach()

# little_endian(<out> <value> <bytes>): the value's bytes, lowest first, as hex.
function(little_endian out value bytes)
    set(hex "")
    foreach(i RANGE 1 ${bytes})
        math(EXPR byte "${value} & 255" OUTPUT_FORMAT HEXADECIMAL)
        string(REGEX REPLACE "^0x" "" byte "${byte}")
        string(LENGTH "${byte}" length)
        if(length EQUAL 1)
            set(byte "0${byte}")
        endif()
        string(APPEND hex "${byte}")
        math(EXPR value "${value} >> 8")
    endforeach()
    set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# utf16(<out> <ASCII text>): its UTF-16LE bytes as hex.
function(utf16 out text)
    string(HEX "${text}" ascii)
    string(REGEX REPLACE "(..)" "\\100" hex "${ascii}")
    set(${out} "${hex}" PARENT_SCOPE)
endfunction()

string(REPLACE "." ";" parts "${VERSION}")
list(GET parts 0 major)
list(GET parts 1 minor)
list(GET parts 2 patch)
math(EXPR ms "(${major} << 16) | ${minor}")
math(EXPR ls "${patch} << 16")
little_endian(ms_hex ${ms} 4)
little_endian(ls_hex ${ls} 4)
# Signature, structure version 1.0, file version, product version.
set(fixed "bd04effe00000100${ms_hex}${ls_hex}${ms_hex}${ls_hex}")

file(READ "${LIBRARY}" content HEX)
set(problems)
string(FIND "${content}" "bd04effe" at)
if(at EQUAL -1)
    list(APPEND problems "no version resource (no VS_FIXEDFILEINFO signature)")
else()
    string(SUBSTRING "${content}" ${at} 48 found)
    if(NOT found STREQUAL fixed)
        list(APPEND problems "the fixed version part is ${found}, not ${fixed} (${VERSION}.0)")
    endif()
endif()
get_filename_component(name "${LIBRARY}" NAME)
foreach(text "${name}" "${VERSION}")
    utf16(hex "${text}")
    # Each string value ends in a UTF-16 NUL.
    string(FIND "${content}" "${hex}0000" at)
    if(at EQUAL -1)
        list(APPEND problems "no string '${text}' in UTF-16")
    endif()
endforeach()

if(problems)
    string(REPLACE ";" "\n  " problems "${problems}")
    message(FATAL_ERROR "${LIBRARY}:\n  ${problems}")
endif()
message(STATUS "${LIBRARY}: version resource ${VERSION}.0")
