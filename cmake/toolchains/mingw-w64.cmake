# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Windows with Debian's MinGW-w64 cross compilers, for the target that the
# including toolchain file sets: LANYARDARGS_MINGW_TARGET (i686-w64-mingw32
# or x86_64-w64-mingw32) and CMAKE_SYSTEM_PROCESSOR. The results run under
# Wine: wine (wine32) for 32-bit programs, wine64 for 64-bit ones.

set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model: std::thread needs it, and Qt is built with it.
set(CMAKE_C_COMPILER ${LANYARDARGS_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LANYARDARGS_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${LANYARDARGS_MINGW_TARGET}-windres)
# CMake can't derive the binutils' prefix from the -posix compiler names.
find_program(CMAKE_OBJDUMP ${LANYARDARGS_MINGW_TARGET}-objdump)
find_program(CMAKE_NM ${LANYARDARGS_MINGW_TARGET}-nm)
find_program(CMAKE_DLLTOOL ${LANYARDARGS_MINGW_TARGET}-dlltool)

# Headers, libraries and packages of the target only: MinGW's own, and the
# prefixes given in CMAKE_PREFIX_PATH (the Windows Qt, an install tree),
# which are searched as they are rather than below MinGW's root.
set(CMAKE_FIND_ROOT_PATH /usr/${LANYARDARGS_MINGW_TARGET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs the test programs through Wine, whose loader must be the one of
# the target's width: Debian's wine script picks the 32-bit one whenever
# wine32 is installed.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "AMD64")
    find_program(CMAKE_CROSSCOMPILING_EMULATOR NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
    find_program(CMAKE_CROSSCOMPILING_EMULATOR wine64)
else()
    find_program(CMAKE_CROSSCOMPILING_EMULATOR wine)
endif()
