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

set(LANYARDARGS_MINGW_TARGET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake")
