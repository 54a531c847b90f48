// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// How much more memory this process can get, for tests that need gigabytes
// and skip where the machine can't give them. The budget is the tightest of
// what the system has to give and the limits set on the process:
//
//   Linux    the memory the system has available (MemAvailable in
//            /proc/meminfo); the address-space and data-size limits
//            (RLIMIT_AS, RLIMIT_DATA) less what the process maps already
//            (/proc/self/maps, which qemu-user emulates truly);
//            a 32-bit process's address space; the memory limits of the
//            control groups the process is in and of their ancestors
//            (cgroup v2 memory.max and memory.high, v1
//            memory.limit_in_bytes), less their use without the page cache
//            the kernel reclaims before it runs out.
//   Windows  GlobalMemoryStatusEx: available physical memory, available
//            virtual address space and the commit limit, whichever is least.
//
// Elsewhere nothing is known, and the budget says so.

#ifndef LANYARDARGS_SUPPORT_MEMORY_BUDGET_H
#define LANYARDARGS_SUPPORT_MEMORY_BUDGET_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(__linux__)
#include <fstream>
#include <sstream>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>
#elif defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace MemoryBudget {

using Bytes = std::uint64_t;

struct Budget
{
    bool known = false; // false where there is no way to ask
    Bytes bytes = 0; // what the process can still allocate
    std::string limitedBy; // what sets `bytes`, e.g. "address-space limit"
};

namespace detail {

inline void tighten(Budget &budget, Bytes bytes, const std::string &limitedBy)
{
    if (budget.known && budget.bytes <= bytes)
        return;
    budget.known = true;
    budget.bytes = bytes;
    budget.limitedBy = limitedBy;
}

inline Bytes remaining(Bytes limit, Bytes used)
{
    return used < limit ? limit - used : 0;
}

#if defined(__linux__)

// The number a line starting with `key` holds, in files of lines such as
// "MemAvailable:   22646896 kB" (/proc) or "inactive_file 1024" (cgroups).
inline bool readKeyed(const std::string &path, const std::string &key, Bytes &bytes)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        Bytes value = 0;
        std::string unit;
        if (!(fields >> name >> value))
            continue;
        if (!name.empty() && name.back() == ':')
            name.pop_back();
        if (name != key)
            continue;
        fields >> unit;
        bytes = unit == "kB" ? value * 1024 : value;
        return true;
    }
    return false;
}

// The number a one-value file holds; false for a missing file or for "max",
// cgroup v2's word for no limit.
inline bool readNumber(const std::string &path, Bytes &bytes)
{
    std::ifstream in(path);
    return static_cast<bool>(in >> bytes);
}

// The address space the process maps, all of it counted against RLIMIT_AS:
// the sizes of the ranges in /proc/self/maps, lines such as
// "7f12c000-7f12e000 rw-p 00000000 00:00 0". Under qemu-user these are the
// emulated program's own mappings, while /proc/self/statm gives qemu's, with
// the guest's whole address space that qemu reserves up front.
inline Bytes mappedBytes()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    Bytes mapped = 0;
    while (std::getline(maps, line)) {
        const std::size_t dash = line.find('-');
        const std::size_t space = line.find(' ', dash);
        if (dash == std::string::npos || space == std::string::npos)
            continue;
        const Bytes start = std::stoull(line.substr(0, dash), nullptr, 16);
        const Bytes end = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
        if (end > start)
            mapped += end - start;
    }
    return mapped;
}

inline void askSystem(Budget &budget)
{
    Bytes available = 0;
    if (readKeyed("/proc/meminfo", "MemAvailable", available))
        tighten(budget, available, "system memory");
}

inline void askResourceLimits(Budget &budget)
{
    const Bytes mapped = mappedBytes();
    rlimit limit = {};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        tighten(budget, remaining(Bytes(limit.rlim_cur), mapped), "address-space limit");
    // Since Linux 4.7 RLIMIT_DATA covers private writable mappings too,
    // which is where large blocks from malloc live.
    Bytes data = 0;
    if (getrlimit(RLIMIT_DATA, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && readKeyed("/proc/self/status", "VmData", data))
        tighten(budget, remaining(Bytes(limit.rlim_cur), data), "data-size limit");
    if (sizeof(void *) == 4)
        tighten(budget, remaining(Bytes(1) << 32, mapped), "32-bit address space");
}

// A field of /proc/self/mountinfo, where space, tab, newline and backslash
// are written as octal escapes.
inline std::string unescapedMountField(const std::string &field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += char(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

struct Hierarchy
{
    std::string mountPoint; // where it is mounted
    std::string mountRoot; // which of its control groups is mounted there
    std::string path; // the process's control group in it
};

// Where the cgroup v2 hierarchy (`v2`), or the v1 hierarchy with the memory
// controller, is mounted.
inline bool findMount(bool v2, Hierarchy &hierarchy)
{
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint, field;
        if (!(fields >> id >> parent >> device >> root >> mountPoint))
            continue;
        while (fields >> field && field != "-") { }
        std::string type, source, superOptions;
        fields >> type >> source >> superOptions;
        const bool matches = v2 ? type == "cgroup2"
                                : type == "cgroup"
                        && ("," + superOptions + ",").find(",memory,") != std::string::npos;
        if (matches) {
            hierarchy.mountPoint = unescapedMountField(mountPoint);
            hierarchy.mountRoot = unescapedMountField(root);
            return true;
        }
    }
    return false;
}

// The process's control group in the v2 hierarchy (line "0::<path>"), or in
// the v1 hierarchy whose controllers include memory.
inline bool findGroup(bool v2, Hierarchy &hierarchy)
{
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string id = line.substr(0, first);
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        const bool matches = v2 ? id == "0" && controllers == ",,"
                                : controllers.find(",memory,") != std::string::npos;
        if (matches) {
            hierarchy.path = line.substr(second + 1);
            return true;
        }
    }
    return false;
}

// The folder of the process's control group. Mounted inside a container, or
// seen through a cgroup namespace, the hierarchy may show only part of the
// tree; a group outside the mounted part is taken to be the mount's own.
inline std::string groupFolder(const Hierarchy &hierarchy)
{
    const std::string &root = hierarchy.mountRoot;
    const std::string &path = hierarchy.path;
    std::string below;
    if (root == "/")
        below = path;
    else if (path.compare(0, root.size(), root) == 0
             && (path.size() == root.size() || path[root.size()] == '/'))
        below = path.substr(root.size());
    if (below == "/")
        below.clear();
    return hierarchy.mountPoint + below;
}

// Walks from the process's control group up to the mounted root, since every
// ancestor's limit applies too.
inline void askControlGroups(Budget &budget, bool v2)
{
    Hierarchy hierarchy;
    if (!findMount(v2, hierarchy) || !findGroup(v2, hierarchy))
        return;
    const std::vector<std::string> limitFiles = v2
            ? std::vector<std::string>{ "memory.max", "memory.high" }
            : std::vector<std::string>{ "memory.limit_in_bytes" };
    const char *const usageFile = v2 ? "memory.current" : "memory.usage_in_bytes";
    // The page cache not in active use; v1's "total_" figure covers the
    // descendants, as the usage does.
    const char *const reclaimableKey = v2 ? "inactive_file" : "total_inactive_file";

    std::string folder = groupFolder(hierarchy);
    for (;;) {
        Bytes used = 0;
        if (readNumber(folder + "/" + usageFile, used)) {
            Bytes reclaimable = 0;
            if (readKeyed(folder + "/memory.stat", reclaimableKey, reclaimable))
                used = remaining(used, reclaimable);
            for (const std::string &file : limitFiles) {
                Bytes limit = 0;
                if (readNumber(folder + "/" + file, limit))
                    tighten(budget, remaining(limit, used),
                            "control group limit, " + folder + "/" + file);
            }
        }
        if (folder.size() <= hierarchy.mountPoint.size())
            break;
        const std::size_t slash = folder.rfind('/');
        folder = slash > hierarchy.mountPoint.size() ? folder.substr(0, slash)
                                                     : hierarchy.mountPoint;
    }
}

#endif

} // namespace detail

// The budget as it stands now; ask again after freeing memory. With
// LANYARDARGS_LARGE_TESTS=skip in the environment it is none, so that the
// gigabyte cases skip, saying so: for a run that can't give them the time,
// as under an emulator on a small machine.
inline Budget available()
{
    Budget budget;
    const char *large = std::getenv("LANYARDARGS_LARGE_TESTS");
    if (large && std::string(large) == "skip") {
        detail::tighten(budget, 0, "LANYARDARGS_LARGE_TESTS=skip");
        return budget;
    }
#if defined(__linux__)
    detail::askSystem(budget);
    detail::askResourceLimits(budget);
    detail::askControlGroups(budget, true);
    detail::askControlGroups(budget, false);
#elif defined(_WIN32)
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status)) {
        detail::tighten(budget, status.ullAvailPhys, "physical memory");
        detail::tighten(budget, status.ullAvailVirtual, "virtual address space");
        detail::tighten(budget, status.ullAvailPageFile, "commit limit");
    }
#endif
    return budget;
}

// "4.3 GiB", or "512 MiB" below a GiB; a need is rounded up, what there is
// down, so that a shortfall never reads as two equal sizes.
inline std::string readableSize(Bytes bytes, bool roundUp)
{
    const Bytes unit = bytes < (Bytes(1) << 30) ? Bytes(1) << 20 : Bytes(1) << 30;
    const Bytes steps = unit == (Bytes(1) << 20) ? 1 : 10;
    const Bytes step = unit / steps;
    const Bytes count = roundUp ? (bytes + step - 1) / step : bytes / step;
    char text[32];
    if (steps == 1)
        std::snprintf(text, sizeof(text), "%llu MiB", static_cast<unsigned long long>(count));
    else
        std::snprintf(text, sizeof(text), "%llu.%llu GiB",
                      static_cast<unsigned long long>(count / 10),
                      static_cast<unsigned long long>(count % 10));
    return text;
}

// Empty when the process can get `need` bytes more, or when there is no way
// to ask; else why not, e.g. "needs 4.3 GiB, 2.8 GiB available
// (address-space limit)".
inline std::string shortfall(Bytes need)
{
    const Budget budget = available();
    if (!budget.known || need <= budget.bytes)
        return std::string();
    return "needs " + readableSize(need, true) + ", " + readableSize(budget.bytes, false)
            + " available (" + budget.limitedBy + ")";
}

} // namespace MemoryBudget

#endif
