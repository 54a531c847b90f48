// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// glibc's own allocator entry points, for executables that replace malloc,
// calloc, realloc and free and forward to them.

#ifndef LANYARDARGS_SUPPORT_GLIBC_ALLOCATOR_H
#define LANYARDARGS_SUPPORT_GLIBC_ALLOCATOR_H

#include <cstddef>

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *block, std::size_t size);
void __libc_free(void *block);
}

#endif
