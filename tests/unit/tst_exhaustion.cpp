// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// Memory that really runs out, in a 32-bit process: each case reserves
// (without committing: it costs no memory) all the address space there is,
// but for a free region of a chosen size, and converts a text or list whose
// conversion can't get what it needs there. Which allocation fails depends
// on that size. The library allocates the result alone, in both flavours,
// so it is the result (operator new of the std::string), or none, the
// library refusing a result longer than a std::string holds. Each must reach
// the caller as std::bad_alloc. The allocation hook tells which allocations
// succeeded: the largest block had before the failure, and whether one
// really failed, show that the case failed where it meant to.
//
// Then, with the address space given back, the process converts as before:
// small inputs, and the same input wherever it fits.
//
// Only 32-bit builds have an address space that can be filled; each case
// skips, saying what it needs, where the memory for its input and its
// conversion is not there.

#include "allocation_hook.h"
#include "memory_budget.h"
#include "utf8reference.h"

#include <LanyardArgs.h>

#include <QtTest/QtTest>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

using Kestrio::Lanyard::details::ArgToString;

namespace {

static_assert(sizeof(void *) == 4, "the address space of a 64-bit process can't be filled");

using QtSize = decltype(QString().size());

constexpr std::size_t MiB = std::size_t(1) << 20;

// Address space reserved but not committed, so that it costs no memory.
class AddressSpace
{
public:
    static std::size_t granularity()
    {
#if defined(_WIN32)
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return info.dwAllocationGranularity;
#else
        return std::size_t(sysconf(_SC_PAGESIZE));
#endif
    }

    static void *reserve(std::size_t size)
    {
#if defined(_WIN32)
        return VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
#else
        void *const at =
                mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        return at == MAP_FAILED ? nullptr : at;
#endif
    }

    static void release(void *at, std::size_t size)
    {
#if defined(_WIN32)
        static_cast<void>(size);
        VirtualFree(at, 0, MEM_RELEASE);
#else
        munmap(at, size);
#endif
    }
};

// Reserves all the free address space but one region of `room` bytes, until
// it is destroyed. It allocates nothing on the heap: the table of what it
// reserved is fixed.
class Fill
{
public:
    Fill(const Fill &) = delete;
    Fill &operator=(const Fill &) = delete;

    explicit Fill(std::size_t room)
    {
        // The room is reserved first, so that the rest fills around it, and
        // given back last.
        void *const hole = room ? AddressSpace::reserve(room) : nullptr;
        m_holeMissing = room && !hole;
        const std::size_t smallest = AddressSpace::granularity();
        for (std::size_t size = std::size_t(1) << 30; size >= smallest; size /= 2) {
            while (m_count < capacity) {
                void *const at = AddressSpace::reserve(size);
                if (!at)
                    break;
                m_regions[m_count++] = { at, size };
                m_reserved += size;
            }
        }
        if (hole)
            AddressSpace::release(hole, room);
    }

    ~Fill()
    {
        while (m_count > 0) {
            --m_count;
            AddressSpace::release(m_regions[m_count].at, m_regions[m_count].size);
        }
    }

    // Whether the room could be had, and the table held everything.
    bool complete() const { return !m_holeMissing && m_count < capacity; }
    std::size_t reserved() const { return m_reserved; }

private:
    struct Region
    {
        void *at;
        std::size_t size;
    };
    static constexpr int capacity = 16384;
    Region m_regions[capacity];
    int m_count = 0;
    std::size_t m_reserved = 0;
    bool m_holeMissing = false;
};

// Watches a conversion's allocations without changing them. It allocates
// nothing itself.
class Watch final : public AllocationHook::Observer
{
public:
    long asked = 0; // allocations asked for
    long had = 0; // ... that returned memory
    std::size_t largest = 0; // the largest block had

    bool refuseAllocation() override
    {
        ++asked;
        return false;
    }
    void allocated(void *, std::size_t size) override { got(size); }
    void reallocated(void *, std::size_t, void *, std::size_t size) override { got(size); }
    void released(void *, std::size_t) override { }

private:
    void got(std::size_t size)
    {
        ++had;
        largest = std::max(largest, size);
    }
};

// Refuses the k-th allocation it is asked for.
class Refuse final : public AllocationHook::Observer
{
public:
    explicit Refuse(long k) : m_left(k) { }
    bool refuseAllocation() override { return --m_left == 0; }
    void allocated(void *, std::size_t) override { }
    void reallocated(void *, std::size_t, void *, std::size_t) override { }
    void released(void *, std::size_t) override { }

private:
    long m_left;
};

struct Outcome
{
    bool badAlloc = false;
    bool otherThrow = false;
    bool completed = false;
    Watch watch;
    std::size_t reserved = 0;
    bool fillComplete = false;
};

// Converts with all the address space but `room` taken. Nothing here may
// report before the fill is gone: Qt Test's output allocates too.
template<typename Argument>
void convertFilled(const Argument &argument, std::size_t room, Outcome &outcome)
{
    // The table is large; it lives on the heap, taken before the fill.
    Fill *const fill = new (std::nothrow) Fill(room);
    if (!fill)
        return;
    outcome.reserved = fill->reserved();
    outcome.fillComplete = fill->complete();
    {
        const AllocationHook::Scope watching(outcome.watch);
        try {
            const std::string result = ArgToString(argument);
            outcome.completed = true;
        } catch (const std::bad_alloc &) {
            outcome.badAlloc = true;
        } catch (...) {
            outcome.otherThrow = true;
        }
    }
    delete fill;
}

// Whether `result` is `elements` runs of `unitBytes` × `units`, joined by
// ';' (a text where `elements` is 0).
bool consistsOf(const std::string &result, const QByteArray &unitBytes, qint64 units, int elements)
{
    const int runs = std::max(elements, 1);
    const std::size_t runBytes = std::size_t(unitBytes.size()) * std::size_t(units);
    if (result.size() != runBytes * std::size_t(runs) + std::size_t(runs - 1))
        return false;
    const QByteArray block = unitBytes.repeated(QtSize(64 * 1024));
    std::size_t at = 0;
    for (int run = 0; run < runs; ++run) {
        if (run > 0 && result[at++] != ';')
            return false;
        for (std::size_t done = 0; done < runBytes;) {
            const std::size_t size = std::min(runBytes - done, std::size_t(block.size()));
            if (std::memcmp(result.data() + at, block.constData(), size) != 0)
                return false;
            done += size;
            at += size;
        }
    }
    return true;
}

QByteArray mib(std::size_t bytes)
{
    return QByteArray::number(qulonglong(bytes / MiB)) + " MiB";
}

} // namespace

class TestExhaustion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first exception through each module may make the runtime set up
    // what it keeps for good (libgcc sorts a module's frame table on 32-bit
    // Windows, on the heap): done here, while memory is plentiful, by failing
    // each allocation of a text's and a list's conversion once.
    void initTestCase()
    {
        const QString text(10, QLatin1Char('a'));
        const QStringList list{ text, text };
        for (long k = 1; k <= 8; ++k) {
            Refuse refuse(k);
            const AllocationHook::Scope refusing(refuse);
            try {
                static_cast<void>(ArgToString(text));
            } catch (const std::bad_alloc &) {
            }
            try {
                static_cast<void>(ArgToString(list));
            } catch (const std::bad_alloc &) {
            }
        }
    }

    void conversion_data()
    {
        // The input: `elements` copies of one text of `units` × `unit`, or
        // that text alone where `elements` is 0. `roomMiB` is left free;
        // the largest block had must lie in [largestAtLeastMiB,
        // largestBelowMiB), and an allocation must fail, or not
        // (`allocationFails`). `needMiB` is what the case holds at its
        // peak, the conversion afterwards included.
        QTest::addColumn<ushort>("unit");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<int>("elements");
        QTest::addColumn<int>("roomMiB");
        QTest::addColumn<int>("largestAtLeastMiB");
        QTest::addColumn<int>("largestBelowMiB");
        QTest::addColumn<bool>("allocationFails");
        QTest::addColumn<bool>("fitsAfterwards");
        QTest::addColumn<int>("needMiB");

        const ushort a = 'a';
        const ushort euro = 0x20AC;
        const qint64 eightMi = qint64(8) << 20;
        const qint64 fourMi = qint64(4) << 20;
        // Joined, past what Qt 5 converts in one go.
        const qint64 twoHundredMillion = 200000000;

        // The library's one allocation is the result, at its length: 8
        // MiB for a text of 8 Mi units, and for two elements of 4 Mi units;
        // 800 MB for four elements of 200 million units, one text of 400 MB
        // shared. Nothing else it allocates comes near a MiB.
        QTest::newRow("text, the result") << a << eightMi << 0 << 4 << 0 << 1 << true << true << 64;
        QTest::newRow("list, the result") << a << fourMi << 2 << 4 << 0 << 1 << true << true << 64;
        QTest::newRow("long list, the result")
                << a << twoHundredMillion << 4 << 64 << 0 << 1 << true << true << 1300;
        // 2.4 GB of UTF-8: more than a 32-bit std::string holds.
        QTest::newRow("long list, refused by the library")
                << euro << twoHundredMillion << 4 << 64 << 0 << 1 << false << false << 500;
    }

    void conversion()
    {
        QFETCH(ushort, unit);
        QFETCH(qint64, units);
        QFETCH(int, elements);
        QFETCH(int, roomMiB);
        QFETCH(int, largestAtLeastMiB);
        QFETCH(int, largestBelowMiB);
        QFETCH(bool, allocationFails);
        QFETCH(bool, fitsAfterwards);
        QFETCH(int, needMiB);

        const std::string shortfall = MemoryBudget::shortfall(MemoryBudget::Bytes(needMiB) * MiB);
        if (!shortfall.empty()) {
            QTest::qSkip(shortfall.c_str(), __FILE__, __LINE__);
            return;
        }

        const QString text{ QtSize(units), QChar(char16_t(unit)) };
        QStringList list;
        for (int i = 0; i < elements; ++i)
            list.append(text);

        Outcome outcome;
        if (elements == 0)
            convertFilled(text, std::size_t(roomMiB) * MiB, outcome);
        else
            convertFilled(list, std::size_t(roomMiB) * MiB, outcome);

        const QByteArray filled = "with " + mib(outcome.reserved)
                + " of address space reserved and " + QByteArray::number(roomMiB) + " MiB left";
        QVERIFY2(outcome.reserved > 0, "no address space could be reserved");
        QVERIFY2(outcome.fillComplete, "the address space could not be filled as planned");
        QVERIFY2(!outcome.otherThrow,
                 QByteArray("something other than std::bad_alloc thrown, " + filled).constData());
        QVERIFY2(!outcome.completed, QByteArray("converted " + filled).constData());
        QVERIFY2(outcome.badAlloc, QByteArray("no std::bad_alloc " + filled).constData());

        const Watch &watch = outcome.watch;
        const QByteArray seen = QByteArray::number(qlonglong(watch.had)) + " of "
                + QByteArray::number(qlonglong(watch.asked)) + " allocations had, the largest "
                + QByteArray::number(qulonglong(watch.largest)) + " bytes";
        qInfo("%s; %s", filled.constData(), seen.constData());
        QVERIFY2(allocationFails == (watch.had < watch.asked), seen.constData());
        QVERIFY2(watch.largest >= std::size_t(largestAtLeastMiB) * MiB
                         && watch.largest < std::size_t(largestBelowMiB) * MiB,
                 QByteArray("not where the case means to fail: " + seen).constData());

        // The process goes on as before.
        const QString small = QStringLiteral("\u00E9\u20AC\U0001D11E;a");
        QCOMPARE(ArgToString(small), Utf8Reference::encode(small));
        const QStringList smallList{ small, QString(), small };
        QCOMPARE(ArgToString(smallList), Utf8Reference::join(smallList));
        const QByteArray unitBytes =
                QByteArray::fromStdString(Utf8Reference::encode(QString(QChar(char16_t(unit)))));
        if (fitsAfterwards) {
            const std::string result = elements == 0 ? ArgToString(text) : ArgToString(list);
            QVERIFY2(consistsOf(result, unitBytes, units, elements),
                     "the same input afterwards: wrong bytes");
        } else {
            bool refused = false;
            try {
                static_cast<void>(ArgToString(list));
            } catch (const std::bad_alloc &) {
                refused = true;
            }
            QVERIFY2(refused, "the same input afterwards: no std::bad_alloc");
        }
    }
};

QTEST_APPLESS_MAIN(TestExhaustion)
#include "tst_exhaustion.moc"
