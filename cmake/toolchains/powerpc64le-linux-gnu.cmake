# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Debian's ppc64el architecture, 64-bit little-endian POWER, built with
# Debian's cross compiler and run under qemu-ppc64le (debian-cross.cmake says how):
#
#   dpkg --add-architecture ppc64el
#   apt-get install g++-powerpc64le-linux-gnu qtbase5-dev:ppc64el pkgconf:ppc64el qemu-user
#   cmake --preset ppc64el        (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/powerpc64le-linux-gnu.cmake)

set(lanyardargs_cross_triplet powerpc64le-linux-gnu)
set(lanyardargs_cross_processor ppc64le)
set(lanyardargs_cross_qemu qemu-ppc64le)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
