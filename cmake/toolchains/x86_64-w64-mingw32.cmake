# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# 64-bit Windows (x64) with Debian's MinGW-w64 cross compilers; the results
# run under Wine's 64-bit loader:
#
#   apt-get install g++-mingw-w64-x86-64-posix wine wine64
#   cmake --preset windows-x64 -DCMAKE_PREFIX_PATH=<Qt 5 for x86_64-w64-mingw32>
#   cmake --preset windows-x64-qt6 -DCMAKE_PREFIX_PATH=<Qt 6 for x86_64-w64-mingw32>
#
# ./build.sh test windows-x64 (or windows-x64-qt6) does all of it, Qt included
# (scripts/mingw-qt.sh).

set(LANYARDARGS_MINGW_TARGET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake")
