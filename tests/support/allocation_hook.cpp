// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

#include "allocation_hook.h"

#include <atomic>
#include <cerrno>

#include <malloc.h>

#ifndef __GLIBC__
#error "The allocation hook forwards to glibc's __libc_malloc and its siblings"
#endif

// glibc's own entry points, which the replacements below forward to.
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *block, std::size_t size);
void __libc_free(void *block);
}

namespace {

// Read on every heap call; atomic, so that a thread that allocates while
// another sets the observer reads a whole pointer.
std::atomic<AllocationHook::Observer *> currentObserver{ nullptr };

AllocationHook::Observer *observer()
{
    // Pairs with the exchange in setObserver(): a thread that sees the new pointer also sees what
    // was written to the observer before it was set.
    return currentObserver.load(std::memory_order_acquire);
}

void *refused()
{
    errno = ENOMEM;
    return nullptr;
}

} // namespace

AllocationHook::Observer *AllocationHook::setObserver(Observer *observer)
{
    // One atomic step swaps and fetches, so two threads setting observers cannot both get the same
    // previous one back.
    return currentObserver.exchange(observer, std::memory_order_acq_rel);
}

extern "C" {

void *malloc(std::size_t size)
{
    // Read once into a local, so the refusal and the report go to the same observer even if
    // another thread changes it in between.
    AllocationHook::Observer *const watching = observer();
    if (!watching)
        return __libc_malloc(size);
    if (watching->refuseAllocation())
        return refused();
    void *const block = __libc_malloc(size);
    if (block)
        watching->allocated(block, malloc_usable_size(block));
    return block;
}

void *calloc(std::size_t count, std::size_t size)
{
    AllocationHook::Observer *const watching = observer();
    if (!watching)
        return __libc_calloc(count, size);
    if (watching->refuseAllocation())
        return refused();
    // An overflowing count * size is left to glibc, which returns nullptr; nothing is then
    // reported.
    void *const block = __libc_calloc(count, size);
    if (block)
        watching->allocated(block, malloc_usable_size(block));
    return block;
}

void free(void *block)
{
    if (!block)
        return;
    // Must come before __libc_free(): the size can be read only while the block is still
    // allocated.
    if (AllocationHook::Observer *const watching = observer())
        watching->released(block, malloc_usable_size(block));
    __libc_free(block);
}

void *realloc(void *block, std::size_t size)
{
    // Through malloc(), the observer sees an allocation, not a reallocation from nullptr.
    if (!block)
        return malloc(size);
    AllocationHook::Observer *const watching = observer();
    if (!watching)
        return __libc_realloc(block, size);
    // Taken before refuseAllocation(), since no new block is made; free() reports the release.
    if (size == 0) { // glibc frees the block and returns nullptr
        free(block);
        return nullptr;
    }
    if (watching->refuseAllocation())
        return refused();
    // Read now because a successful realloc may already have freed the old block.
    const std::size_t before = malloc_usable_size(block);
    void *const moved = __libc_realloc(block, size);
    if (moved)
        watching->reallocated(block, before, moved, malloc_usable_size(moved));
    return moved;
}

} // extern "C"
