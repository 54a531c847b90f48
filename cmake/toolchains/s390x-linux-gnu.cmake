# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Debian's s390x architecture, 64-bit big-endian IBM Z, built with Debian's
# cross compiler and run under qemu-s390x (debian-cross.cmake says how):
#
#   dpkg --add-architecture s390x
#   apt-get install g++-s390x-linux-gnu qtbase5-dev:s390x pkgconf:s390x qemu-user
#   cmake --preset s390x        (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/s390x-linux-gnu.cmake)

set(lanyardargs_cross_triplet s390x-linux-gnu)
set(lanyardargs_cross_processor s390x)
set(lanyardargs_cross_qemu qemu-s390x)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
