// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// Many threads convert the same QString and the same QStringList at once.
// Run under ThreadSanitizer, this also shows that a call neither writes to
// its argument nor touches any state shared between calls.

#include "utf8reference.h"

#include <LanyardArgs.h>

#include <QtTest/QtTest>

#include <atomic>
#include <thread>
#include <vector>

using Kestrio::Lanyard::details::ArgToString;

namespace {

constexpr int threadCount = 16;
constexpr int callsPerThread = 2000;

} // namespace

class TestConcurrency : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameArgumentsFromManyThreads_data();
    void sameArgumentsFromManyThreads();
};

void TestConcurrency::sameArgumentsFromManyThreads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("list");

    // Short results stay in std::string's inline buffer; long ones need the heap.
    const QString euro(QChar(0x20AC));
    QTest::newRow("short") << QStringLiteral("a;b")
                           << QStringList{ QStringLiteral("a"), QString(), euro };
    QTest::newRow("long") << QString(euro + QStringLiteral("x\u00E9")).repeated(300)
                          << QStringList{ euro.repeated(100), QString(),
                                          QStringLiteral("ab").repeated(50), euro };
}

void TestConcurrency::sameArgumentsFromManyThreads()
{
    QFETCH(QString, text);
    QFETCH(QStringList, list);
    const std::string expectedText = Utf8Reference::encode(text);
    const std::string expectedList = Utf8Reference::join(list);

    std::atomic<int> ready{ 0 };
    std::atomic<int> wrong{ 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            // Start together, so that the calls overlap.
            ++ready;
            while (ready.load() < threadCount)
                std::this_thread::yield();
            for (int i = 0; i < callsPerThread; ++i) {
                if (ArgToString(text) != expectedText)
                    ++wrong;
                if (ArgToString(list) != expectedList)
                    ++wrong;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    QCOMPARE(wrong.load(), 0);
    QCOMPARE(ArgToString(text), expectedText);
}

QTEST_APPLESS_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
