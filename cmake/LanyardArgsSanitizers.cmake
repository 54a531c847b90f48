# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# LANYARDARGS_SANITIZE: the sanitizers this project's targets are built
# with, a list of -fsanitize= names (address;undefined, thread, ...). The
# presets set it; it adds the flags here, in this project's folders only, and
# the tests read it to leave out what can't run beside a sanitizer.
#
# Sets LANYARDARGS_SANITIZER_FLAGS (for builds the tests make themselves) and
# LANYARDARGS_ALLOCATOR_REPLACED (ASan, TSan, MSan and LSan replace malloc).

set(LANYARDARGS_SANITIZER_FLAGS "")
set(LANYARDARGS_ALLOCATOR_REPLACED OFF)
if(LANYARDARGS_SANITIZE)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
        message(FATAL_ERROR "LANYARDARGS_SANITIZE needs GCC or Clang, not ${CMAKE_CXX_COMPILER_ID}")
    endif()
    list(JOIN LANYARDARGS_SANITIZE "," sanitizers)
    set(LANYARDARGS_SANITIZER_FLAGS
        "-fsanitize=${sanitizers}" -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_options(${LANYARDARGS_SANITIZER_FLAGS})
    add_link_options(${LANYARDARGS_SANITIZER_FLAGS})
    foreach(sanitizer address thread memory leak)
        if(sanitizer IN_LIST LANYARDARGS_SANITIZE)
            set(LANYARDARGS_ALLOCATOR_REPLACED ON)
        endif()
    endforeach()
endif()
