# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Checks the hardening of a built shared library from its headers.
#
#   cmake -DFORMAT=ELF -DTOOL=<readelf> -DLIBRARY=<file> -P CheckHardening.cmake
#   cmake -DFORMAT=PE -DTOOL=<objdump> -DLIBRARY=<file> [-DPE_FLAGS=<flag;flag...>] -P CheckHardening.cmake
#
# PE_FLAGS: the DllCharacteristics flags that must be set (DYNAMIC_BASE and
# NX_COMPAT when not given).

if(FORMAT STREQUAL "ELF")
    set(command "${TOOL}" -W -l -d --dyn-syms "${LIBRARY}")
else()
    set(command "${TOOL}" -p "${LIBRARY}")
endif()
execute_process(COMMAND ${command} OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${command} failed")
endif()

set(problems)
if(FORMAT STREQUAL "ELF")
    if(NOT headers MATCHES "\n +GNU_RELRO ")
        list(APPEND problems "no GNU_RELRO segment: relocations stay writable (-z relro)")
    endif()
    if(NOT headers MATCHES "\\((FLAGS|FLAGS_1)\\)[^\n]*[ ]NOW" AND NOT headers MATCHES "\\(BIND_NOW\\)")
        list(APPEND problems "no BIND_NOW: lazy binding keeps the GOT writable (-z now)")
    endif()
    if(NOT headers MATCHES "\n +GNU_STACK [^\n]* RW  ")
        list(APPEND problems "no GNU_STACK segment without E: the stack would be executable (-z noexecstack)")
    endif()
    if(headers MATCHES "\\(TEXTREL\\)" OR headers MATCHES "\\(FLAGS\\)[^\n]*TEXTREL")
        list(APPEND problems "text relocations")
    endif()
    if(NOT headers MATCHES "__stack_chk_fail")
        list(APPEND problems "no stack protector (-fstack-protector-strong)")
    endif()
else()
    # objdump lists the DllCharacteristics flags by name, one a line.
    if(NOT PE_FLAGS)
        set(PE_FLAGS DYNAMIC_BASE NX_COMPAT)
    endif()
    foreach(flag IN LISTS PE_FLAGS)
        if(NOT headers MATCHES "\n[ \t]+${flag}\n")
            list(APPEND problems "no ${flag} in DllCharacteristics")
        endif()
    endforeach()
endif()

if(problems)
    string(REPLACE ";" "\n  " problems "${problems}")
    message(FATAL_ERROR "${LIBRARY} is not hardened:\n  ${problems}")
endif()
message(STATUS "${LIBRARY}: hardened")
