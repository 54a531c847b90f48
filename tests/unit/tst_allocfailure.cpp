// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// Exhausted memory: the k-th heap allocation of one call fails, for every k
// until the call completes. Each failure must reach the caller as
// std::bad_alloc, leave every block that the call allocated freed, and leave
// the argument as it was.
//
// Qt allocates with malloc and realloc, the standard library's operator new
// with malloc, so this executable replaces malloc, calloc, realloc and free
// (forwarding to glibc's own) and so sees every allocation of the library,
// of Qt and of libstdc++. It cannot run under AddressSanitizer or
// ThreadSanitizer, which replace the same functions.

#include "glibc_allocator.h"
#include "utf8reference.h"

#include <LanyardArgs.h>

#include <QtTest/QtTest>

#include <cerrno>
#include <cstddef>
#include <new>

namespace {

// The allocator's bookkeeping. It must not allocate itself, hence a fixed
// table of the blocks allocated while a window is open. The tests are
// single-threaded.
struct Injector
{
    bool open = false;      // counting allocations of the call under test
    long count = 0;         // allocations seen since the window opened
    long failAt = 0;        // this allocation fails; 0 for none
    long failed = 0;        // allocations that were made to fail
    bool overflow = false;  // more live blocks than the table holds
    static constexpr int capacity = 4096;
    void *live[capacity] = {};
    int liveCount = 0;

    // Whether the next allocation fails.
    bool nextFails()
    {
        if (!open)
            return false;
        if (++count == failAt) {
            ++failed;
            return true;
        }
        return false;
    }

    void track(void *block)
    {
        if (!open || !block)
            return;
        if (liveCount == capacity) {
            overflow = true;
            return;
        }
        live[liveCount++] = block;
    }

    void untrack(void *block)
    {
        for (int i = 0; i < liveCount; ++i) {
            if (live[i] == block) {
                live[i] = live[--liveCount];
                return;
            }
        }
    }
};

Injector injector;

} // namespace

extern "C" {

void *malloc(std::size_t size)
{
    if (injector.nextFails()) {
        errno = ENOMEM;
        return nullptr;
    }
    void *block = __libc_malloc(size);
    injector.track(block);
    return block;
}

void *calloc(std::size_t count, std::size_t size)
{
    if (injector.nextFails()) {
        errno = ENOMEM;
        return nullptr;
    }
    void *block = __libc_calloc(count, size);
    injector.track(block);
    return block;
}

void *realloc(void *block, std::size_t size)
{
    if (!block)
        return malloc(size);
    if (injector.nextFails()) {
        errno = ENOMEM;
        return nullptr; // the old block stays valid
    }
    void *moved = __libc_realloc(block, size);
    if (moved) {
        injector.untrack(block);
        injector.track(moved);
    }
    return moved;
}

void free(void *block)
{
    if (!block)
        return;
    injector.untrack(block);
    __libc_free(block);
}

} // extern "C"

namespace {

struct Outcome
{
    bool completed = false;  // the call returned
    bool correct = false;    // ... with the expected result
    bool badAlloc = false;   // the call threw std::bad_alloc
    bool otherThrow = false; // the call threw something else
    int leaked = 0;          // blocks of the window still allocated after it
    long allocations = 0;    // allocations the window saw
    long injected = 0;       // allocations made to fail
};

// Runs one call with allocation number `failAt` failing (0: none). The
// window covers the call, the result's destruction and the exception's
// handling, so that every block it sees should be freed when it closes.
template <typename Argument>
Outcome callWithFailure(const Argument &argument, const std::string &expected, long failAt)
{
    Outcome outcome;
    injector = Injector();
    injector.failAt = failAt;
    injector.open = true;
    try {
        const std::string result = Kestrio::Lanyard::details::ArgToString(argument);
        outcome.completed = true;
        outcome.correct = result == expected;
    } catch (const std::bad_alloc &) {
        outcome.badAlloc = true;
    } catch (...) {
        outcome.otherThrow = true;
    }
    injector.open = false;
    outcome.leaked = injector.liveCount + (injector.overflow ? 1 : 0);
    outcome.allocations = injector.count;
    outcome.injected = injector.failed;
    return outcome;
}

std::string oracle(const QString &value) { return Utf8Reference::encode(value); }
std::string oracle(const QStringList &values) { return Utf8Reference::join(values); }

} // namespace

class TestAllocFailure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data();
    void text();
    void list_data();
    void list();

private:
    template <typename Argument>
    void failEachAllocationInTurn(const Argument &argument);
};

template <typename Argument>
void TestAllocFailure::failEachAllocationInTurn(const Argument &argument)
{
    const Argument original = argument;
    const std::string expected = oracle(argument);

    // Without failures: how many allocations the call needs.
    const Outcome clean = callWithFailure(argument, expected, 0);
    QVERIFY(clean.completed && clean.correct);
    QCOMPARE(clean.leaked, 0);
    QVERIFY2(clean.allocations >= 2, "the input should need the heap more than once");

    for (long k = 1; k <= clean.allocations; ++k) {
        const Outcome outcome = callWithFailure(argument, expected, k);
        const QByteArray where = "allocation " + QByteArray::number(qlonglong(k)) + " of "
            + QByteArray::number(qlonglong(clean.allocations)) + " failing";
        QVERIFY2(outcome.injected == 1, where.constData());
        QVERIFY2(!outcome.otherThrow, ("something other than std::bad_alloc thrown, " + where).constData());
        // No failure may be swallowed, nor turn into a wrong result.
        QVERIFY2(outcome.badAlloc, ("no std::bad_alloc, " + where).constData());
        QVERIFY2(outcome.leaked == 0,
                 (QByteArray::number(outcome.leaked) + " blocks leaked, " + where).constData());
        QVERIFY2(argument == original, ("argument changed, " + where).constData());
    }

    // One past the last allocation: the call completes again.
    const Outcome after = callWithFailure(argument, expected, clean.allocations + 1);
    QVERIFY(after.completed && after.correct);
    QCOMPARE(after.injected, 0L);
}

void TestAllocFailure::text_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("100 x U+20AC") << QString(100, QChar(0x20AC));
    QTest::newRow("1000 x a") << QString(1000, QLatin1Char('a'));
}

void TestAllocFailure::text()
{
    QFETCH(QString, value);
    failEachAllocationInTurn(value);
}

void TestAllocFailure::list_data()
{
    QTest::addColumn<QStringList>("values");
    const QString euros = QString(100, QChar(0x20AC));
    QTest::newRow("3 x (100 x U+20AC)") << QStringList{euros, euros, euros};
    QTest::newRow("distinct, with empty") << QStringList{euros, QString(), QString(50, QLatin1Char('x'))};
}

void TestAllocFailure::list()
{
    QFETCH(QStringList, values);
    failEachAllocationInTurn(values);
}

QTEST_APPLESS_MAIN(TestAllocFailure)
#include "tst_allocfailure.moc"
