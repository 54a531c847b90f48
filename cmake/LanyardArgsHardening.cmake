# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# lanyardargs_harden(<target>)
#
# Hardening of the shipped library on ELF platforms with GCC or Clang: stack
# protector, _FORTIFY_SOURCE in optimised builds (it needs optimisation),
# read-only relocations with immediate binding, a non-executable stack, and
# a link error instead of text relocations.

include(CheckCXXSourceCompiles)

function(lanyardargs_harden target)
    if(NOT CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF"
            OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
        return()
    endif()
    target_compile_options(${target} PRIVATE -fstack-protector-strong)
    target_link_options(${target} PRIVATE
        "LINKER:-z,relro,-z,now"
        "LINKER:-z,noexecstack"
        "LINKER:-z,text")

    # A level chosen by the distribution or the user, in the flags or built
    # into the compiler, is kept as it is, even when it is higher than 2.
    string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
    set(flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
    if(NOT flags MATCHES "_FORTIFY_SOURCE")
        set(CMAKE_REQUIRED_FLAGS -O2)
        set(CMAKE_REQUIRED_QUIET ON)
        check_cxx_source_compiles("
            #include <cstdio>
            #ifndef _FORTIFY_SOURCE
            #error none
            #endif
            int main() {}" LANYARDARGS_COMPILER_FORTIFIES)
        if(NOT LANYARDARGS_COMPILER_FORTIFIES)
            set(optimised "$<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>")
            target_compile_definitions(${target} PRIVATE "$<${optimised}:_FORTIFY_SOURCE=2>")
        endif()
    endif()
endfunction()
