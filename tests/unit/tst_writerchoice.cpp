// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// The writer's form that a 32-bit x86 build without SSE2 takes: the SSE2
// form built apart where the processor has SSE2, as the system reports
// it, and its own otherwise. Built with the library's source, whose choice
// is internal.

#include "skip.h"
#include "utf8writer_sse2.h"

#include <QtTest/QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

class TestWriterChoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void takesSse2WhereTheProcessorHasIt();
};

void TestWriterChoice::takesSse2WhereTheProcessorHasIt()
{
#ifdef Q_OS_WIN
    const bool sse2 = IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE) != 0;
#else
    // The flags line of each processor in /proc/cpuinfo names the
    // features that the kernel found.
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (!cpuinfo.open(QIODevice::ReadOnly))
        SKIP_CASE("/proc/cpuinfo can't be read: the processor's features are not known");
    bool sse2 = false;
    bool found = false;
    for (QByteArray line = cpuinfo.readLine(); !line.isEmpty(); line = cpuinfo.readLine()) {
        if (!line.startsWith("flags"))
            continue;
        found = true;
        sse2 = line.simplified().split(' ').contains("sse2");
        break;
    }
    if (!found)
        SKIP_CASE("/proc/cpuinfo has no flags line: the processor's features are not known");
#endif
    QCOMPARE(Kestrio::Lanyard::details::writesWithSse2(), sse2);
}

QTEST_GUILESS_MAIN(TestWriterChoice)
#include "tst_writerchoice.moc"
