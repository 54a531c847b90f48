// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

#include "allocation_counter.h"

// Folds the hook's callbacks into one signed running level through hold(), whose highest value
// stats() reports as the peak.
AllocationStats AllocationCounter::stats() const
{
    AllocationStats stats;
    stats.allocations = m_allocations;
    // The peak starts at 0 and only rises, so this cast never meets a negative value.
    stats.peakBytes = std::size_t(m_peakBytes);
    return stats;
}

void AllocationCounter::allocated(void *, std::size_t size)
{
    ++m_allocations;
    hold((long long)size);
}

void AllocationCounter::reallocated(void *, std::size_t fromSize, void *, std::size_t toSize)
{
    ++m_allocations;
    // A shrink from 100 to 40 bytes gives -60, lowering the level but not the peak.
    hold((long long)toSize - (long long)fromSize);
}

void AllocationCounter::released(void *, std::size_t size)
{
    hold(-(long long)size);
}

void AllocationCounter::hold(long long change)
{
    m_heldBytes += change;
    if (m_heldBytes > m_peakBytes)
        m_peakBytes = m_heldBytes;
}
