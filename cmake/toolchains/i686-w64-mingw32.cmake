# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# 32-bit Windows (x86) with Debian's MinGW-w64 cross compilers; the results
# run under Wine:
#
#   apt-get install g++-mingw-w64-i686-posix wine wine32:i386
#   cmake --preset windows-x86 -DCMAKE_PREFIX_PATH=<Qt 5 for i686-w64-mingw32>
#
# ./build.sh test windows-x86 does all of it, Qt included (scripts/mingw-qt.sh).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

# The posix thread model: std::thread needs it, and Qt is built with it.
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
# CMake can't derive the binutils' prefix from the -posix compiler names.
find_program(CMAKE_OBJDUMP i686-w64-mingw32-objdump)
find_program(CMAKE_NM i686-w64-mingw32-nm)

# Headers, libraries and packages of the target only: MinGW's own, and the
# prefixes given in CMAKE_PREFIX_PATH (the Windows Qt, an install tree),
# which are searched as they are rather than below MinGW's root.
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32 ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs the test programs through Wine.
find_program(CMAKE_CROSSCOMPILING_EMULATOR wine)
