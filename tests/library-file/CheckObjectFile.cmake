# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Fails if an object file defines data (initialised, zero-initialised or
# thread-local) or carries code that runs at load or unload: the library
# holds no state and does nothing when it is mapped or unmapped.
#
#   cmake -DNM=<nm> -DREADELF=<readelf> -DOBJECTS=<file;file...> -P CheckObjectFile.cmake

set(problems)
foreach(object IN LISTS OBJECTS)
    execute_process(COMMAND "${NM}" --defined-only "${object}"
        OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${NM} ${object} failed")
    endif()
    string(REPLACE "\n" ";" symbols "${symbols}")
    foreach(line IN LISTS symbols)
        # Symbol types of data: B/b (bss), D/d (data), G/g, S/s (small data),
        # V/v (weak object), u (unique global object).
        # DW.ref.* is the compiler's pointer to the exception personality
        # routine, for unwinding; qt_version_tag_use is Qt 6's reference to
        # the version tag of the QtCore it was built against, which every
        # object that includes Qt's headers holds, so that an older QtCore
        # is refused at load. Neither is data of the library's own.
        # sse2Answer is the one byte that 32-bit x86 builds without SSE2
        # keep: whether the processor has SSE2, asked at the first call.
        if(line MATCHES " (DW\\.ref\\.[^ ]+|qt_version_tag_use|_ZN7Kestrio7Lanyard7details12_GLOBAL__N_110sse2AnswerE)$")
            continue()
        elseif(line MATCHES "^[0-9a-fA-F]* ([BbDdGgSsVvu]) (.+)$")
            list(APPEND problems "${object}: data symbol ${CMAKE_MATCH_2} (${CMAKE_MATCH_1})")
        elseif(line MATCHES " (_GLOBAL__sub_[ID]_.*)$")
            list(APPEND problems "${object}: static initialiser ${CMAKE_MATCH_1}")
        endif()
    endforeach()

    execute_process(COMMAND "${READELF}" -S -W "${object}"
        OUTPUT_VARIABLE sections RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${READELF} ${object} failed")
    endif()
    foreach(section .init_array .fini_array .ctors .dtors .tdata .tbss)
        string(REPLACE "." "\\." pattern "${section}")
        if(sections MATCHES "] ${pattern}[ .]")
            list(APPEND problems "${object}: section ${section}")
        endif()
    endforeach()
endforeach()

if(problems)
    list(JOIN problems "\n  " found)
    message(FATAL_ERROR "the library must hold no data and run nothing at load:\n  ${found}")
endif()
message(STATUS "no data, no initialisers: ${OBJECTS}")
