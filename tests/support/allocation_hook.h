// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// One replacement of malloc, calloc, realloc and free for the executables
// that watch the heap (the allocation failure test, the benchmarks' counter).
// The replacements forward to the C runtime's own allocator and report each
// call to the observer set at the time, if any; Qt allocates with malloc and
// realloc and libstdc++'s operator new with malloc, so an observer sees the
// library's, Qt's and the standard library's allocations alike.
//
// Link the target lanyardargs_allocation_hook into an executable, not a
// library. It exists for glibc on Linux (allocation_hook.cpp, which replaces
// the functions) and on Windows (allocation_hook_windows.cpp, which points
// the import tables of the program's own DLLs at its replacements), and not
// in builds with a sanitizer that replaces the same functions
// (LANYARDARGS_ALLOCATOR_REPLACED).

#ifndef LANYARDARGS_SUPPORT_ALLOCATION_HOOK_H
#define LANYARDARGS_SUPPORT_ALLOCATION_HOOK_H

#include <cstddef>

namespace AllocationHook {

// What an executable does with the heap's calls. The functions run inside
// malloc and free: they must not allocate, nor throw. Sizes are what
// malloc_usable_size() (glibc) or _msize() (Windows) gives, which counts the
// slack the allocator adds.
class Observer
{
public:
    Observer() = default;
    Observer(const Observer &) = delete;
    Observer &operator=(const Observer &) = delete;

    // Asked before malloc, calloc, or realloc of a block, makes a new block:
    // true makes that call fail as exhausted memory does (nullptr, ENOMEM;
    // a failed realloc leaves its block as it was).
    virtual bool refuseAllocation() = 0;
    // malloc or calloc returned `block`.
    virtual void allocated(void *block, std::size_t size) = 0;
    // realloc moved or resized `from` (of `fromSize`) to `to` (of `toSize`).
    virtual void reallocated(void *from, std::size_t fromSize, void *to, std::size_t toSize) = 0;
    // `block` is about to be freed, by free or by realloc to size 0.
    virtual void released(void *block, std::size_t size) = 0;

protected:
    ~Observer() = default;
};

// Sets the observer of every later heap call, nullptr for none; returns the
// previous one. The observer sees every thread's calls: observe a window in
// which only the observing thread allocates.
Observer *setObserver(Observer *observer);

// The observer of one scope: set at its start, the previous one again at
// its end.
class Scope
{
public:
    explicit Scope(Observer &observer) : m_previous(setObserver(&observer)) { }
    ~Scope() { setObserver(m_previous); }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    Observer *m_previous;
};

// The heap allocations of a call, a reallocation counted as one.
class AllocationCount final : public Observer
{
public:
    long count = 0;
    bool refuseAllocation() override { return false; }
    void allocated(void *, std::size_t) override { ++count; }
    void reallocated(void *, std::size_t, void *, std::size_t) override { ++count; }
    void released(void *, std::size_t) override { }
};

template<typename Call>
long allocationsOf(Call call)
{
    AllocationCount allocations;
    {
        const Scope scope(allocations);
        call();
    }
    return allocations.count;
}

} // namespace AllocationHook

#endif
