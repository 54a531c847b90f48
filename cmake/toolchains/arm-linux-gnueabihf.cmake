# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Debian's armhf architecture, 32-bit ARM (ARMv7, hard float), built with
# Debian's cross compiler and run under qemu-arm (debian-cross.cmake says how):
#
#   dpkg --add-architecture armhf
#   apt-get install g++-arm-linux-gnueabihf qtbase5-dev:armhf pkgconf:armhf qemu-user
#   cmake --preset armhf        (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake)

set(lanyardargs_cross_triplet arm-linux-gnueabihf)
set(lanyardargs_cross_processor armv7l)
set(lanyardargs_cross_qemu qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
