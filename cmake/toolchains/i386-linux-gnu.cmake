# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# 32-bit x86 Linux build on a Debian x86_64 machine, with Debian's i686
# cross compiler and the i386 packages installed by multiarch:
#
#   dpkg --add-architecture i386
#   apt-get install g++-i686-linux-gnu qtbase5-dev:i386
#   cmake --preset i386        (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i386-linux-gnu.cmake)
#
# The cross compiler rather than g++ -m32 (g++-multilib): on Debian 12 the
# multilib packages and the other cross compilers can't be installed at
# once, and the arm64, armhf, ppc64el and s390x builds need those. The
# machine runs the result directly, so the tests run as usual.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
# Debian's multiarch folder is i386-linux-gnu, its compiler i686-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

# The machine runs i386 programs itself: no emulator.
set(CMAKE_CROSSCOMPILING_EMULATOR "" CACHE STRING "")

# Qt 5 and every other package of the i386 architecture. Qt's config
# version files also refuse a Qt of the wrong pointer size.
set(CMAKE_PREFIX_PATH "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake" CACHE PATH "")
set(CMAKE_IGNORE_PATH "/usr/lib/x86_64-linux-gnu/cmake" "/usr/lib/x86_64-linux-gnu/cmake/Qt5" "/usr/lib/x86_64-linux-gnu/cmake/Qt6"
    CACHE STRING "")
set(QT_HOST_PATH "/usr" CACHE PATH "")

# For the pkg-config consumer test: the i386 Qt5Core.pc before the native one.
set(LANYARDARGS_EXTRA_PKG_CONFIG_PATH "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig" CACHE PATH "")
