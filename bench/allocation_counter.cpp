// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

#include "allocation_counter.h"

#include "glibc_allocator.h"

#include <malloc.h>

namespace {

bool counting = false;
std::size_t allocations = 0;
long long heldBytes = 0; // relative to the start; frees of older blocks take it below 0
long long peakBytes = 0;

long long sizeOf(void *block)
{
    return block ? (long long)malloc_usable_size(block) : 0;
}

void held(long long change)
{
    heldBytes += change;
    if (heldBytes > peakBytes)
        peakBytes = heldBytes;
}

void allocated(void *block)
{
    if (!counting || !block)
        return;
    ++allocations;
    held(sizeOf(block));
}

} // namespace

void startCounting()
{
    allocations = 0;
    heldBytes = 0;
    peakBytes = 0;
    counting = true;
}

AllocationStats stopCounting()
{
    counting = false;
    AllocationStats stats;
    stats.allocations = allocations;
    stats.peakBytes = std::size_t(peakBytes);
    return stats;
}

extern "C" {

void *malloc(std::size_t size)
{
    void *block = __libc_malloc(size);
    allocated(block);
    return block;
}

void *calloc(std::size_t count, std::size_t size)
{
    void *block = __libc_calloc(count, size);
    allocated(block);
    return block;
}

void *realloc(void *block, std::size_t size)
{
    const long long before = counting ? sizeOf(block) : 0;
    void *moved = __libc_realloc(block, size);
    if (counting && moved) {
        ++allocations;
        held(sizeOf(moved) - before);
    } else if (counting && size == 0) {
        held(-before); // glibc's realloc(block, 0) frees the block
    }
    return moved;
}

void free(void *block)
{
    if (counting)
        held(-sizeOf(block));
    __libc_free(block);
}

} // extern "C"
