// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// Exhausted memory: the k-th heap allocation of one call fails, for every k
// until the call completes. Each failure must reach the caller as
// std::bad_alloc, leave every block that the call allocated freed, and leave
// the argument as it was.
//
// The allocation hook (tests/support/allocation_hook.h) sees every allocation of
// the library, of Qt and of libstdc++; the injector below is its observer
// while a call runs. This cannot run under AddressSanitizer or
// ThreadSanitizer, which replace the same functions.

#include "allocation_hook.h"
#include "utf8reference.h"

#include <LanyardArgs.h>

#include <QtTest/QtTest>

#include <cstddef>
#include <new>

namespace {

// Fails one chosen allocation and keeps the blocks allocated meanwhile. It
// must not allocate itself, hence a fixed table of live blocks. The tests
// are single-threaded.
class FailureInjector final : public AllocationHook::Observer
{
public:
    explicit FailureInjector(long failAt) : m_failAt(failAt) { }

    long allocations() const { return m_count; }
    long injected() const { return m_failed; }
    // Blocks allocated while observing and not freed, a table overflow
    // counting as one more.
    int live() const { return m_liveCount + (m_overflow ? 1 : 0); }

    bool refuseAllocation() override
    {
        if (++m_count == m_failAt) {
            ++m_failed;
            return true;
        }
        return false;
    }

    void allocated(void *block, std::size_t) override { track(block); }

    void reallocated(void *from, std::size_t, void *to, std::size_t) override
    {
        untrack(from);
        track(to);
    }

    void released(void *block, std::size_t) override { untrack(block); }

private:
    void track(void *block)
    {
        if (m_liveCount == capacity) {
            m_overflow = true;
            return;
        }
        m_live[m_liveCount++] = block;
    }

    // A block from before the window is not in the table, and stays out.
    void untrack(void *block)
    {
        for (int i = 0; i < m_liveCount; ++i) {
            if (m_live[i] == block) {
                m_live[i] = m_live[--m_liveCount];
                return;
            }
        }
    }

    static constexpr int capacity = 4096;
    const long m_failAt; // this allocation fails; 0 for none
    long m_count = 0; // allocations asked for since the window opened
    long m_failed = 0; // allocations that were made to fail
    bool m_overflow = false; // more live blocks than the table holds
    void *m_live[capacity] = {};
    int m_liveCount = 0;
};

struct Outcome
{
    bool completed = false; // the call returned
    bool correct = false; // ... with the expected result
    bool badAlloc = false; // the call threw std::bad_alloc
    bool otherThrow = false; // the call threw something else
    int leaked = 0; // blocks of the window still allocated after it
    long allocations = 0; // allocations the window saw
    long injected = 0; // allocations made to fail
};

// Runs one call with allocation number `failAt` failing (0: none). The
// window covers the call, the result's destruction and the exception's
// handling, so that every block it sees should be freed when it closes.
template<typename Argument>
Outcome callWithFailure(const Argument &argument, const std::string &expected, long failAt)
{
    Outcome outcome;
    FailureInjector injector(failAt);
    {
        const AllocationHook::Scope observing(injector);
        try {
            const std::string result = Kestrio::Lanyard::details::ArgToString(argument);
            outcome.completed = true;
            outcome.correct = result == expected;
        } catch (const std::bad_alloc &) {
            outcome.badAlloc = true;
        } catch (...) {
            outcome.otherThrow = true;
        }
    }
    outcome.leaked = injector.live();
    outcome.allocations = injector.allocations();
    outcome.injected = injector.injected();
    return outcome;
}

std::string oracle(const QString &value)
{
    return Utf8Reference::encode(value);
}
std::string oracle(const QStringList &values)
{
    return Utf8Reference::join(values);
}

} // namespace

class TestAllocFailure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void text_data();
    void text();
    void list_data();
    void list();

private:
    template<typename Argument>
    void failEachAllocationInTurn(const Argument &argument);
};

// The first exception that unwinds through a module can make the runtime
// set up what it keeps for good: libgcc's DWARF unwinder on 32-bit Windows
// sorts each module's table of frames then, on the heap. One failure at each
// allocation of a text and of a list, unchecked, does that before any call
// is checked; a leak of the library's would show again on every later call.
void TestAllocFailure::initTestCase()
{
    const QString text(10, QChar(0x20AC));
    const QStringList list{ text, text };
    const long textAllocations = callWithFailure(text, oracle(text), 0).allocations;
    for (long k = 1; k <= textAllocations; ++k)
        callWithFailure(text, oracle(text), k);
    const long listAllocations = callWithFailure(list, oracle(list), 0).allocations;
    for (long k = 1; k <= listAllocations; ++k)
        callWithFailure(list, oracle(list), k);
}

template<typename Argument>
void TestAllocFailure::failEachAllocationInTurn(const Argument &argument)
{
    const Argument original = argument;
    const std::string expected = oracle(argument);

    // Without failures: how many allocations the call needs.
    const Outcome clean = callWithFailure(argument, expected, 0);
    QVERIFY(clean.completed && clean.correct);
    QCOMPARE(clean.leaked, 0);
    // Qt up to 6.10 converts into a QByteArray first and copies that into
    // the std::string; Qt 6.11's QString::toStdString() writes the
    // std::string directly, with a single allocation.
    QVERIFY2(clean.allocations >= 1, "the input should need the heap");

    for (long k = 1; k <= clean.allocations; ++k) {
        const Outcome outcome = callWithFailure(argument, expected, k);
        const QByteArray where = "allocation " + QByteArray::number(qlonglong(k)) + " of "
                + QByteArray::number(qlonglong(clean.allocations)) + " failing";
        QVERIFY2(outcome.injected == 1, where.constData());
        QVERIFY2(!outcome.otherThrow,
                 ("something other than std::bad_alloc thrown, " + where).constData());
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
    QString loneSurrogates(300, QChar(0x00E9));
    loneSurrogates[0] = QChar(0xDC00);
    loneSurrogates[150] = QChar(0xD800);
    QTest::newRow("lone surrogates in 300 units") << loneSurrogates;
    // Pairs across the edges of the writer's blocks, at odd units.
    QString pairs(QLatin1Char('a'));
    for (int i = 0; i < 100; ++i)
        pairs += QString(QChar(0xD83D)) + QChar(0xDE00);
    QTest::newRow("a + 100 x U+1F600") << pairs;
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
    QTest::newRow("3 x (100 x U+20AC)") << QStringList{ euros, euros, euros };
    QTest::newRow("distinct, with empty")
            << QStringList{ euros, QString(), QString(50, QLatin1Char('x')) };
    QTest::newRow("halves at the edges")
            << QStringList{ euros + QChar(0xD800), QChar(0xDC00) + euros };
}

void TestAllocFailure::list()
{
    QFETCH(QStringList, values);
    failEachAllocationInTurn(values);
}

QTEST_APPLESS_MAIN(TestAllocFailure)
#include "tst_allocfailure.moc"
