// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// Counts the heap allocations and the peak of bytes held during one call,
// through the allocation hook: Qt's allocations as well as operator new's.

#ifndef LANYARDARGS_BENCH_ALLOCATION_COUNTER_H
#define LANYARDARGS_BENCH_ALLOCATION_COUNTER_H

#include "allocation_hook.h"

#include <cstddef>

struct AllocationStats
{
    std::size_t allocations = 0; // malloc, calloc and realloc calls that returned memory
    std::size_t peakBytes = 0; // most bytes held at once above the level at the start
};

class AllocationCounter final : public AllocationHook::Observer
{
public:
    AllocationStats stats() const;

    bool refuseAllocation() override { return false; }
    void allocated(void *block, std::size_t size) override;
    void reallocated(void *from, std::size_t fromSize, void *to, std::size_t toSize) override;
    void released(void *block, std::size_t size) override;

private:
    void hold(long long change);

    std::size_t m_allocations = 0;
    long long m_heldBytes = 0; // relative to the start; frees of older blocks take it below 0
    long long m_peakBytes = 0;
};

// Runs call() once with the counter observing, in this thread.
template<typename Call>
AllocationStats countAllocations(Call &&call)
{
    AllocationCounter counter;
    {
        const AllocationHook::Scope observing(counter);
        call();
    }
    return counter.stats();
}

#endif
