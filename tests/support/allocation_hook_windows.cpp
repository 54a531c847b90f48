// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// The allocation hook on Windows. A DLL calls the C runtime's malloc, calloc,
// realloc and free through its import address table, so the hook rewrites
// those entries: in the executable and in every DLL it loads, directly or
// through another, that is not a part of Windows (the library, Qt Core, the
// C++ runtime's libstdc++, libgcc and winpthread). libstdc++'s operator new
// and delete call malloc and free, so an observer sees the library's, Qt's
// and the standard library's allocations alike, as on Linux.
//
// The tables are rewritten once, when an observer is first set. The
// replacements forward to the functions the tables held, which must be one C
// runtime's: a process whose modules take the heap from two C runtimes (say
// msvcrt and the UCRT) stops at once, saying so, since a block from one must
// not reach the other's free. Sizes are what the runtime's _msize gives.
//
// Not watched: _aligned_malloc and its siblings, which libstdc++ imports
// only for operator new with an extended alignment (nothing a conversion
// calls), and allocations made inside the C runtime itself (_strdup and the
// like; none is on a conversion's path).

#include "allocation_hook.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

using Malloc = void *(__cdecl *)(std::size_t);
using Calloc = void *(__cdecl *)(std::size_t, std::size_t);
using Realloc = void *(__cdecl *)(void *, std::size_t);
using Free = void(__cdecl *)(void *);
using Msize = std::size_t(__cdecl *)(void *);

// The C runtime's own functions, as the import tables held them.
struct Runtime
{
    Malloc malloc = nullptr;
    Calloc calloc = nullptr;
    Realloc realloc = nullptr;
    Free free = nullptr;
    Msize msize = nullptr;
};

Runtime runtime;

std::atomic<AllocationHook::Observer *> currentObserver{ nullptr };

AllocationHook::Observer *observer()
{
    return currentObserver.load(std::memory_order_acquire);
}

void *refused()
{
    errno = ENOMEM;
    return nullptr;
}

void *__cdecl hookedMalloc(std::size_t size)
{
    AllocationHook::Observer *const watching = observer();
    if (!watching)
        return runtime.malloc(size);
    if (watching->refuseAllocation())
        return refused();
    void *const block = runtime.malloc(size);
    if (block)
        watching->allocated(block, runtime.msize(block));
    return block;
}

void *__cdecl hookedCalloc(std::size_t count, std::size_t size)
{
    AllocationHook::Observer *const watching = observer();
    if (!watching)
        return runtime.calloc(count, size);
    if (watching->refuseAllocation())
        return refused();
    void *const block = runtime.calloc(count, size);
    if (block)
        watching->allocated(block, runtime.msize(block));
    return block;
}

void __cdecl hookedFree(void *block)
{
    if (!block)
        return;
    if (AllocationHook::Observer *const watching = observer())
        watching->released(block, runtime.msize(block));
    runtime.free(block);
}

void *__cdecl hookedRealloc(void *block, std::size_t size)
{
    if (!block)
        return hookedMalloc(size);
    AllocationHook::Observer *const watching = observer();
    if (!watching)
        return runtime.realloc(block, size);
    if (size == 0) { // the C runtime frees the block and returns nullptr
        hookedFree(block);
        return nullptr;
    }
    if (watching->refuseAllocation())
        return refused();
    const std::size_t before = runtime.msize(block);
    void *const moved = runtime.realloc(block, size);
    if (moved)
        watching->reallocated(block, before, moved, runtime.msize(moved));
    return moved;
}

[[noreturn]] void stop(const char *what, const char *detail)
{
    std::fprintf(stderr, "allocation hook: %s%s%s\n", what, detail ? ": " : "",
                 detail ? detail : "");
    std::fflush(stderr);
    std::abort();
}

// Points one import table entry at `hook`, after noting where it pointed.
template<typename Function>
void redirect(void **entry, Function &original, Function hook, const char *name)
{
    void *const target = *entry;
    if (target == reinterpret_cast<void *>(hook))
        return; // a module seen twice
    if (!original)
        original = reinterpret_cast<Function>(target);
    else if (reinterpret_cast<void *>(original) != target)
        stop("two C runtimes' heap functions are in use in this process", name);
    // The table's page may be read-only, and may hold code beside it.
    MEMORY_BASIC_INFORMATION page = {};
    if (!VirtualQuery(entry, &page, sizeof(page)))
        stop("an import table's page can't be queried", name);
    const bool executable =
            (page.Protect
             & (PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY))
            != 0;
    DWORD protection = 0;
    if (!VirtualProtect(entry, sizeof(void *), executable ? PAGE_EXECUTE_READWRITE : PAGE_READWRITE,
                        &protection))
        stop("an import table can't be made writable", name);
    *entry = reinterpret_cast<void *>(hook);
    DWORD ignored = 0;
    VirtualProtect(entry, sizeof(void *), protection, &ignored);
}

template<typename Structure>
Structure *at(HMODULE module, DWORD offset)
{
    return reinterpret_cast<Structure *>(reinterpret_cast<unsigned char *>(module) + offset);
}

// Windows' own modules, which are left as they are: those in the Windows
// folder (Wine's built-in DLLs are there too).
bool isPartOfWindows(HMODULE module)
{
    wchar_t windows[MAX_PATH];
    wchar_t path[MAX_PATH];
    const UINT windowsLength = GetWindowsDirectoryW(windows, MAX_PATH);
    const DWORD pathLength = GetModuleFileNameW(module, path, MAX_PATH);
    if (windowsLength == 0 || windowsLength >= MAX_PATH || pathLength == 0
        || pathLength >= MAX_PATH)
        return false;
    return pathLength > windowsLength && _wcsnicmp(path, windows, windowsLength) == 0
            && (path[windowsLength] == L'\\' || path[windowsLength] == L'/');
}

constexpr int maxModules = 256;
HMODULE visited[maxModules];
int visitedCount = 0;

bool visit(HMODULE module)
{
    for (int i = 0; i < visitedCount; ++i) {
        if (visited[i] == module)
            return false;
    }
    if (visitedCount == maxModules)
        stop("more modules than the hook can track", nullptr);
    visited[visitedCount++] = module;
    return true;
}

// Rewrites the module's entries for the heap functions, then does the same
// for each module it imports that is not a part of Windows.
void patchModule(HMODULE module)
{
    if (!module || !visit(module) || isPartOfWindows(module))
        return;
    const auto *const dos = at<IMAGE_DOS_HEADER>(module, 0);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        stop("a module without an MS-DOS header", nullptr);
    const auto *const nt = at<IMAGE_NT_HEADERS>(module, DWORD(dos->e_lfanew));
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        stop("a module without a PE header", nullptr);
    const IMAGE_DATA_DIRECTORY &imports =
            nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return;
    for (auto *descriptor = at<IMAGE_IMPORT_DESCRIPTOR>(module, imports.VirtualAddress);
         descriptor->Name != 0; ++descriptor) {
        if (descriptor->OriginalFirstThunk == 0)
            stop("an import table without names", at<const char>(module, descriptor->Name));
        auto *names = at<IMAGE_THUNK_DATA>(module, descriptor->OriginalFirstThunk);
        auto *entries = at<IMAGE_THUNK_DATA>(module, descriptor->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++entries) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const char *const name =
                    at<IMAGE_IMPORT_BY_NAME>(module, DWORD(names->u1.AddressOfData))->Name;
            void **const entry = reinterpret_cast<void **>(&entries->u1.Function);
            if (std::strcmp(name, "malloc") == 0)
                redirect(entry, runtime.malloc, &hookedMalloc, name);
            else if (std::strcmp(name, "calloc") == 0)
                redirect(entry, runtime.calloc, &hookedCalloc, name);
            else if (std::strcmp(name, "realloc") == 0)
                redirect(entry, runtime.realloc, &hookedRealloc, name);
            else if (std::strcmp(name, "free") == 0)
                redirect(entry, runtime.free, &hookedFree, name);
        }
        patchModule(GetModuleHandleA(at<const char>(module, descriptor->Name)));
    }
}

// The module that holds a function.
HMODULE moduleOf(void *function)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS
                                    | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(function), &module))
        stop("the C runtime's module can't be found", nullptr);
    return module;
}

bool install()
{
    patchModule(GetModuleHandleW(nullptr));
    if (!runtime.malloc || !runtime.free)
        stop("no module of this program imports malloc and free", nullptr);
    // Where a module imports malloc but not its siblings, they come from the
    // same runtime all the same.
    const HMODULE crt = moduleOf(reinterpret_cast<void *>(runtime.malloc));
    if (moduleOf(reinterpret_cast<void *>(runtime.free)) != crt)
        stop("malloc and free come from different modules", nullptr);
    // FARPROC to the function's own type, through the generic function
    // pointer type that GCC lets such casts go through without a warning.
    using Generic = void (*)();
    const auto lookUp = [crt](const char *name) {
        const FARPROC function = GetProcAddress(crt, name);
        if (!function)
            stop("the C runtime has no function", name);
        return reinterpret_cast<Generic>(function);
    };
    if (!runtime.calloc)
        runtime.calloc = reinterpret_cast<Calloc>(lookUp("calloc"));
    if (!runtime.realloc)
        runtime.realloc = reinterpret_cast<Realloc>(lookUp("realloc"));
    runtime.msize = reinterpret_cast<Msize>(lookUp("_msize"));
    return true;
}

} // namespace

AllocationHook::Observer *AllocationHook::setObserver(Observer *observer)
{
    // Once, before the first observer sees anything.
    static const bool installed = install();
    static_cast<void>(installed);
    return currentObserver.exchange(observer, std::memory_order_acq_rel);
}
