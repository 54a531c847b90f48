# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# What the Debian cross toolchain files share (aarch64-linux-gnu.cmake and
# the others, which set the three variables below and include this file): a
# build for another Linux architecture on a Debian machine with Debian's
# cross compiler and that architecture's packages installed by multiarch,
#
#   dpkg --add-architecture arm64
#   apt-get install g++-aarch64-linux-gnu qtbase5-dev:arm64 pkgconf:arm64 qemu-user
#
# and every target program run through qemu-user, which CMake puts in front
# of it (CMAKE_CROSSCOMPILING_EMULATOR): no binfmt_misc is needed. qemu-user
# loads the program's loader, /lib/ld-linux-<...>.so, and the loader finds
# the libraries in /usr/lib/<triplet>, where multiarch installed them.
#
#   lanyardargs_cross_triplet    the GNU triplet, aarch64-linux-gnu
#   lanyardargs_cross_processor  CMAKE_SYSTEM_PROCESSOR, aarch64
#   lanyardargs_cross_qemu       the qemu-user program, qemu-aarch64

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR "${lanyardargs_cross_processor}")
set(CMAKE_LIBRARY_ARCHITECTURE "${lanyardargs_cross_triplet}")

set(CMAKE_C_COMPILER "${lanyardargs_cross_triplet}-gcc")
set(CMAKE_CXX_COMPILER "${lanyardargs_cross_triplet}-g++")

find_program(LANYARDARGS_CROSS_QEMU "${lanyardargs_cross_qemu}")
if(LANYARDARGS_CROSS_QEMU)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${LANYARDARGS_CROSS_QEMU}" CACHE STRING "")
else()
    # The library builds without it; the tests refuse to (LanyardArgsTesting).
    set(CMAKE_CROSSCOMPILING_EMULATOR "" CACHE STRING "")
endif()

# The target's pkg-config (pkgconf:<arch>), which reads the target's .pc
# files: the host's would give the host's Qt flags.
set(PKG_CONFIG_EXECUTABLE "/usr/bin/${lanyardargs_cross_triplet}-pkg-config" CACHE FILEPATH "")

# Qt and every other package of the target's architecture, never the
# build machine's; Qt 6's tools (moc) are the build machine's, in /usr.
set(CMAKE_PREFIX_PATH "/usr/lib/${lanyardargs_cross_triplet}/cmake" CACHE PATH "")
set(CMAKE_IGNORE_PATH "/usr/lib/x86_64-linux-gnu/cmake" "/usr/lib/x86_64-linux-gnu/cmake/Qt5"
    "/usr/lib/x86_64-linux-gnu/cmake/Qt6" CACHE STRING "")
set(QT_HOST_PATH "/usr" CACHE PATH "")
