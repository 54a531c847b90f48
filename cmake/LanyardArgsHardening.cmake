# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# lanyardargs_harden(<target>)
#
# Hardening of the shipped library on ELF platforms with GCC or Clang: stack
# protector, _FORTIFY_SOURCE in optimised builds (it needs optimisation),
# read-only relocations with immediate binding, a non-executable stack, and
# a link error instead of text relocations. On Windows with MinGW-w64: ASLR
# (with 64-bit addresses on x64) and DEP, which the linker sets by default
# since binutils 2.36 and is asked for here all the same.

include(CheckCXXSourceCompiles)

function(lanyardargs_harden target)
    if(MINGW)
        target_link_options(${target} PRIVATE "LINKER:--dynamicbase" "LINKER:--nxcompat")
        if(CMAKE_SIZEOF_VOID_P EQUAL 8)
            target_link_options(${target} PRIVATE "LINKER:--high-entropy-va")
        endif()
        return()
    endif()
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
