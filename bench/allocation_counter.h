// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// Counts the heap allocations and the peak of bytes held while a scope is
// open. This executable replaces malloc, calloc, realloc and free, so the
// counts include Qt's allocations as well as operator new's.

#ifndef LANYARDARGS_BENCH_ALLOCATION_COUNTER_H
#define LANYARDARGS_BENCH_ALLOCATION_COUNTER_H

#include <cstddef>

struct AllocationStats
{
    std::size_t allocations = 0; // malloc, calloc and realloc calls that returned memory
    std::size_t peakBytes = 0;   // most bytes held at once above the level at the start
};

// Counting is on between startCounting() and stopCounting(), in one thread.
void startCounting();
AllocationStats stopCounting();

template <typename Call>
AllocationStats countAllocations(Call &&call)
{
    startCounting();
    call();
    return stopCounting();
}

#endif
