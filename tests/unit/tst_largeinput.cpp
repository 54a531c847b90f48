// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// Texts and lists longer than Qt 5 converts in one go. Each case needs
// gigabytes, so the inputs share their storage where they can (a list of one
// element several times costs its memory once), and results are checked
// against their expected runs of bytes without building a second copy.
//
// On 32-bit builds such sizes exhaust the address space instead: there a case
// passes when it gets the right bytes or std::bad_alloc, and is skipped when
// its input can't be built.

#include "utf8reference.h"

#include <LanyardArgs.h>

#include <QtTest/QtTest>

#include <climits>
#include <cstring>
#include <new>
#include <vector>

using Kestrio::Lanyard::details::ArgToString;

namespace {

// Qt 5's encoder asks for a QByteArray of three bytes per unit, and a
// QByteArray's block, header and terminating zero included, is at most
// INT_MAX bytes: the longest text Qt converts in one go. The first two rows
// check Qt's behaviour on both sides of it.
const qint64 qtLimit = (qint64(INT_MAX) - qint64(sizeof(QArrayData)) - 1) / 3;

constexpr bool addressSpaceIs32Bit = sizeof(void *) == 4;

// QSKIP without the variadic arguments that pedantic Clang warns about.
#define SKIP_CASE(message) \
    do { \
        QTest::qSkip(message, __FILE__, __LINE__); \
        return; \
    } while (false)

QByteArray utf8Of(const QString &part)
{
    return QByteArray::fromStdString(Utf8Reference::expectedUtf8(part));
}

// `bytes`, `times` times over.
struct Run
{
    QByteArray bytes;
    qint64 times;
};

// Whether `result` is the runs one after the other; `where` tells the first
// difference otherwise. A run is compared a block of repeats at a time.
bool consistsOf(const std::string &result, const std::vector<Run> &runs, QByteArray &where)
{
    std::size_t at = 0;
    for (const Run &run : runs) {
        const qint64 perBlock = qMax(qint64(1), qint64(64 * 1024) / qMax(1, run.bytes.size()));
        const QByteArray block = run.bytes.repeated(int(perBlock));
        for (qint64 done = 0; done < run.times; done += perBlock) {
            const std::size_t size = std::size_t(run.bytes.size() * qMin(perBlock, run.times - done));
            if (result.size() - at < size || std::memcmp(result.data() + at, block.constData(), size) != 0) {
                where = "differs within bytes " + QByteArray::number(qulonglong(at)) + " to "
                    + QByteArray::number(qulonglong(at + size)) + " of " + QByteArray::number(qulonglong(result.size()));
                return false;
            }
            at += size;
        }
    }
    if (at != result.size()) {
        where = QByteArray::number(qulonglong(result.size() - at)) + " bytes too many";
        return false;
    }
    return true;
}

// Converts, or reports exhausted memory where a 32-bit build may run out.
template <typename Argument>
bool convert(const Argument &argument, std::string &result)
{
    try {
        result = ArgToString(argument);
        return true;
    } catch (const std::bad_alloc &) {
        if (!addressSpaceIs32Bit)
            throw;
        return false;
    }
}

} // namespace

class TestLargeInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data()
    {
        // The text is prefix + pattern × times + suffix.
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<qint64>("times");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("qtConvertsItAlone");

        const QString none;
        const QString a = QStringLiteral("a");
        const QString euro(QChar(0x20AC));
        const QString astral = QStringLiteral("\U0001F600");
        const QString loneHigh(QChar(0xD83D));

        QTest::newRow("at Qt's limit") << none << a << qtLimit - 1 << euro << true;
        QTest::newRow("one past Qt's limit") << none << a << qtLimit << euro << false;
        // A piece edge at an even or an odd unit falls inside a pair in one of these.
        QTest::newRow("surrogate pairs") << none << astral << qtLimit / 2 + 3 << none << false;
        QTest::newRow("surrogate pairs, odd start") << a << astral << qtLimit / 2 + 3 << none << false;
        QTest::newRow("lone high surrogate at the end") << none << astral << qtLimit / 2 + 3 << loneHigh << false;
        QTest::newRow("lone surrogates between pairs")
            << loneHigh << QString(astral + QChar(0xDC00) + loneHigh + a) << qtLimit / 5 + 3 << none << false;
    }

    void text()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, pattern);
        QFETCH(qint64, times);
        QFETCH(QString, suffix);
        QFETCH(bool, qtConvertsItAlone);

        QString value;
        try {
            value = prefix + pattern.repeated(int(times)) + suffix;
        } catch (const std::bad_alloc &) {
            SKIP_CASE("the input does not fit in this address space");
        }

        if (qtConvertsItAlone) {
            std::string qt;
            try {
                qt = value.toStdString();
            } catch (const std::bad_alloc &) {
                if (!addressSpaceIs32Bit)
                    throw;
                SKIP_CASE("Qt's own conversion does not fit in this address space");
            }
            QCOMPARE(qt.size(), std::size_t(qtLimit) + 2);
        } else {
            QVERIFY_EXCEPTION_THROWN(static_cast<void>(value.toUtf8()), std::bad_alloc);
        }

        std::string result;
        if (!convert(value, result))
            return; // exhausted a 32-bit address space
        QByteArray where;
        QVERIFY2(consistsOf(result, {{utf8Of(prefix), 1}, {utf8Of(pattern), times}, {utf8Of(suffix), 1}}, where),
                 where.constData());
    }

    void list_data()
    {
        // The list holds `element` (pattern × times) `count` times, with an empty
        // element after the first when `emptyElement` is set.
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<qint64>("times");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("emptyElement");

        // 16 units, 18 bytes: mostly ASCII, so that the results stay near 2 GB.
        const QString mixed = QStringLiteral("0123456789abcd\U0001F600");
        QTest::newRow("joined text past Qt's limit") << mixed << qint64(25000000) << 2 << false;
        QTest::newRow("past what one QString holds") << mixed << qint64(31250000) << 4 << true;
    }

    void list()
    {
        QFETCH(QString, pattern);
        QFETCH(qint64, times);
        QFETCH(int, count);
        QFETCH(bool, emptyElement);

        QStringList values;
        try {
            const QString element = pattern.repeated(int(times));
            for (int i = 0; i < count; ++i)
                values.append(element);
        } catch (const std::bad_alloc &) {
            SKIP_CASE("the input does not fit in this address space");
        }
        if (emptyElement)
            values.insert(1, QString());

        std::string result;
        if (!convert(values, result))
            return; // exhausted a 32-bit address space

        std::vector<Run> runs;
        for (int i = 0; i < values.size(); ++i) {
            if (i > 0)
                runs.push_back({QByteArray(";"), 1});
            if (!values.at(i).isEmpty())
                runs.push_back({utf8Of(pattern), times});
        }
        QByteArray where;
        QVERIFY2(consistsOf(result, runs, where), where.constData());
    }
};

QTEST_APPLESS_MAIN(TestLargeInput)
#include "tst_largeinput.moc"
