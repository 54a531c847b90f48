# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# 32-bit x86 Linux build on a Debian x86_64 machine with multiarch:
#
#   dpkg --add-architecture i386
#   apt-get install g++-multilib qtbase5-dev:i386
#   cmake --preset i386        (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i386-linux-gnu.cmake)
#
# The machine runs the result directly, so the tests run as usual.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")

# Qt 5 and every other package of the i386 architecture. Qt's config
# version files also refuse a Qt of the wrong pointer size.
set(CMAKE_PREFIX_PATH "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake" CACHE PATH "")
set(CMAKE_IGNORE_PATH "/usr/lib/x86_64-linux-gnu/cmake" "/usr/lib/x86_64-linux-gnu/cmake/Qt5" "/usr/lib/x86_64-linux-gnu/cmake/Qt6"
    CACHE STRING "")

# For the pkg-config consumer test: the i386 Qt5Core.pc before the native one.
set(LANYARDARGS_EXTRA_PKG_CONFIG_PATH "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig" CACHE PATH "")
