# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Debian's arm64 architecture, 64-bit ARM, built with Debian's cross compiler
# and run under qemu-aarch64 (debian-cross.cmake says how):
#
#   dpkg --add-architecture arm64
#   apt-get install g++-aarch64-linux-gnu qtbase5-dev:arm64 pkgconf:arm64 qemu-user
#   cmake --preset arm64        (or -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake)

set(lanyardargs_cross_triplet aarch64-linux-gnu)
set(lanyardargs_cross_processor aarch64)
set(lanyardargs_cross_qemu qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")
