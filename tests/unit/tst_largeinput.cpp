// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// Texts and lists longer than Qt 5 converts in one go. Each case needs
// gigabytes, so the inputs share their storage where they can (a list of one
// element several times costs its memory once), and results are checked
// against their expected runs of bytes without building a second copy.
//
// Each case first works out, from its own parameters, how much memory it
// holds at its peak, and is skipped, saying what it needs and what there
// is, where the process can't get that much (available memory, its limits,
// its control groups): a red suite or the OOM killer would say nothing
// about the library.
//
// On 32-bit builds such sizes exhaust the address space even so, which
// fragments long before it is full: there a case passes when it gets the
// right bytes or std::bad_alloc, and is skipped when its input can't be built.
//
// Qt with a 64-bit size type (Qt 6 on 64-bit systems) has no one-go limit:
// there Qt converts the texts past Qt 5's limit itself, and the library
// must give the same bytes. The library writes the UTF-8 itself in both
// flavours, with one allocation, the result.

#include "memory_budget.h"
#include "skip.h"
#include "utf8reference.h"
#ifdef LANYARDARGS_HAVE_ALLOCATION_HOOK
#include "allocation_hook.h"
#endif

#include <LanyardArgs.h>

#include <QtTest/QtTest>

#include <climits>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using Kestrio::Lanyard::details::ArgToString;

namespace {

// int in Qt 5, qsizetype in Qt 6.
using QtSize = decltype(QString().size());

// Qt's encoder asks for a QByteArray of three bytes per unit, and where a
// QByteArray's size is an int (Qt 5; Qt 6 on 32-bit systems) its block,
// header and terminating zero included, is at most INT_MAX bytes: the
// longest text Qt converts in one go. Qt 6 aligns that header to
// std::max_align_t. Qt whose QByteArray size is 64 bits wide has no such
// limit; there the rows keep about the same lengths and check that Qt
// converts them too.
constexpr bool qtHasOneGoLimit = sizeof(decltype(QByteArray().size())) == 4;
constexpr qint64 maxAlignment = qint64(alignof(std::max_align_t));
constexpr qint64 headerBytes = QT_VERSION_MAJOR >= 6
        ? (qint64(sizeof(QArrayData)) + maxAlignment - 1) / maxAlignment * maxAlignment
        : qint64(sizeof(QArrayData));
const qint64 qtLimit = (qint64(INT_MAX) - headerBytes - 1) / 3;

// Qt 6.4 with 32-bit sizes works out that buffer's size without checking for
// overflow: past INT_MAX / 3 units the size wraps, and the encoder writes
// past its buffer instead of raising std::bad_alloc. Qt's own conversion of
// such a text is not called.
bool qtBufferSizeWraps(qint64 units)
{
    return QT_VERSION_MAJOR >= 6 && qtHasOneGoLimit && units > INT_MAX / 3;
}

constexpr bool addressSpaceIs32Bit = sizeof(void *) == 4;

// Skips the case, saying what it needs and what there is, unless the
// process can get `need` bytes more.
#define SKIP_UNLESS_AVAILABLE(need) \
    do { \
        const std::string shortfall = MemoryBudget::shortfall(need); \
        if (!shortfall.empty()) \
            SKIP_CASE(shortfall.c_str()); \
    } while (false)

// Qt 6.3 replaced QVERIFY_EXCEPTION_THROWN, and warns where it is used.
#if QT_VERSION >= QT_VERSION_CHECK(6, 3, 0)
#define VERIFY_BAD_ALLOC(expression) QVERIFY_THROWS_EXCEPTION(std::bad_alloc, expression)
#else
#define VERIFY_BAD_ALLOC(expression) QVERIFY_EXCEPTION_THROWN(expression, std::bad_alloc)
#endif

QByteArray utf8Of(const QString &part)
{
    return QByteArray::fromStdString(Utf8Reference::encode(part));
}

// `bytes`, `times` times over.
struct Run
{
    QByteArray bytes;
    qint64 times;
};

quint64 lengthOf(const std::vector<Run> &runs)
{
    quint64 length = 0;
    for (const Run &run : runs)
        length += quint64(run.bytes.size()) * quint64(run.times);
    return length;
}

// Whether `result` is the runs one after the other; `where` tells the first
// difference otherwise. A run is compared a block of repeats at a time.
bool consistsOf(const std::string &result, const std::vector<Run> &runs, QByteArray &where)
{
    std::size_t at = 0;
    for (const Run &run : runs) {
        const qint64 perBlock =
                qMax(qint64(1), qint64(64 * 1024) / qMax(qint64(1), qint64(run.bytes.size())));
        const QByteArray block = run.bytes.repeated(QtSize(perBlock));
        for (qint64 done = 0; done < run.times; done += perBlock) {
            const std::size_t size =
                    std::size_t(run.bytes.size() * qMin(perBlock, run.times - done));
            if (result.size() - at < size
                || std::memcmp(result.data() + at, block.constData(), size) != 0) {
                where = "differs within bytes " + QByteArray::number(qulonglong(at)) + " to "
                        + QByteArray::number(qulonglong(at + size)) + " of "
                        + QByteArray::number(qulonglong(result.size()));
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

// prefix + pattern × times + suffix, built in place: the sum of the three
// would hold three texts of that length at once.
QString repeatedText(const QString &prefix, const QString &pattern, qint64 times,
                     const QString &suffix)
{
    QString text;
    text.reserve(QtSize(prefix.size() + pattern.size() * times + suffix.size()));
    text += prefix;
    const qint64 perBlock =
            qMax(qint64(1), qint64(64 * 1024) / qMax(qint64(1), qint64(pattern.size())));
    const QString block = pattern.repeated(QtSize(perBlock));
    qint64 done = 0;
    for (; done + perBlock <= times; done += perBlock)
        text += block;
    text += pattern.repeated(QtSize(times - done));
    text += suffix;
    return text;
}

// The memory a case holds at its peak, worked out from its lengths. Large
// blocks come from the system as mappings of their own, so each counts in
// full, touched or not.

// What a QString of `units` UTF-16 units holds.
quint64 textStorage(qint64 units)
{
    return 2 * quint64(units);
}

// Qt's conversion in one go, QString::toStdString(), whether a case calls it
// or the library does: the QByteArray of three bytes per unit that Qt's
// encoder starts from, and the std::string copied from it.
quint64 oneGoConversion(qint64 units, quint64 resultBytes)
{
    return 3 * quint64(units) + resultBytes;
}

// The longest result a std::string holds: 2^30 - 1 bytes in 32-bit
// libstdc++, where a text of 358 million units of U+20AC passes it.
const quint64 maxStringBytes = quint64(std::string().max_size());

// Qt Test, the comparisons' blocks and the allocator's
// own bookkeeping, generously.
const quint64 workingRoom = quint64(64) << 20;

// What the library holds at its peak: the result.
quint64 textNeed(qint64 units, quint64 resultBytes, bool qtConverts)
{
    const quint64 qt = qtConverts ? oneGoConversion(units, resultBytes) : 0;
    return textStorage(units) + qMax(qt, resultBytes) + workingRoom;
}

// The elements share one text; the library never joins them.
quint64 listNeed(qint64 elementUnits, quint64 resultBytes)
{
    return textStorage(elementUnits) + resultBytes + workingRoom;
}

#ifdef LANYARDARGS_HAVE_ALLOCATION_HOOK
// The heap allocations a call makes: one, the result, for every text and
// list here.
using AllocationHook::allocationsOf;
#else
template<typename Call>
long allocationsOf(Call call)
{
    call();
    return -1; // not counted here
}
#endif

// Converts, or reports exhausted memory where a 32-bit build may run out.
template<typename Argument>
bool convert(const Argument &argument, std::string &result)
{
    try {
        result = ArgToString(argument);
        return true;
    } catch (const std::bad_alloc &) {
        if (!addressSpaceIs32Bit)
            throw;
        // Accepted, but said, so that a log shows which cases checked bytes.
        qInfo("std::bad_alloc: the result does not fit in this 32-bit address space");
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
        // The text is prefix + pattern × times + suffix. Qt 5 converts it in
        // one go when it is within the limit.
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<qint64>("times");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("withinQtLimit");

        const QString none;
        const QString a = QStringLiteral("a");
        const QString euro(QChar(0x20AC));
        const QString astral = QStringLiteral("\U0001F600");
        const QString loneHigh(QChar(0xD83D));

        QTest::newRow("at Qt's limit") << none << a << qtLimit - 1 << euro << true;
        QTest::newRow("one past Qt's limit") << none << a << qtLimit << euro << false;
        // A piece edge at an even or an odd unit falls inside a pair in one of these.
        QTest::newRow("surrogate pairs") << none << astral << qtLimit / 2 + 3 << none << false;
        QTest::newRow("surrogate pairs, odd start")
                << a << astral << qtLimit / 2 + 3 << none << false;
        QTest::newRow("lone high surrogate at the end")
                << none << astral << qtLimit / 2 + 3 << loneHigh << false;
        QTest::newRow("lone surrogates between pairs")
                << loneHigh << QString(astral + QChar(0xDC00) + loneHigh + a) << qtLimit / 5 + 3
                << none << false;
        // Within Qt's limit, but past what a 32-bit std::string holds: there
        // the library reports exhausted memory.
        QTest::newRow("past a 32-bit std::string's max_size")
                << none << euro << qint64((quint64(1) << 30) / 3 + 1) << none << true;
    }

    void text()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, pattern);
        QFETCH(qint64, times);
        QFETCH(QString, suffix);
        QFETCH(bool, withinQtLimit);

        const qint64 units = prefix.size() + pattern.size() * times + suffix.size();
        const std::vector<Run> expected = { { utf8Of(prefix), 1 },
                                            { utf8Of(pattern), times },
                                            { utf8Of(suffix), 1 } };
        const bool wellFormed = Utf8Reference::isWellFormed(prefix + pattern + pattern + suffix);
        const bool fitsInString = lengthOf(expected) <= maxStringBytes;
        // Qt's own conversion is checked on well-formed text alone: what it
        // makes of an unpaired surrogate differs between releases. Where the
        // result passes max_size(), it throws std::length_error.
        const bool qtConverts = (withinQtLimit || !qtHasOneGoLimit) && wellFormed && fitsInString;
        SKIP_UNLESS_AVAILABLE(textNeed(units, lengthOf(expected), qtConverts));

        QString value;
        try {
            value = repeatedText(prefix, pattern, times, suffix);
        } catch (const std::bad_alloc &) {
            SKIP_CASE("the input does not fit in this address space");
        }

        QByteArray where;
        long qtAllocations = -1;
        if (qtConverts) {
            std::string qt;
            try {
                qtAllocations = allocationsOf([&] { qt = value.toStdString(); });
            } catch (const std::bad_alloc &) {
                if (!addressSpaceIs32Bit)
                    throw;
                SKIP_CASE("Qt's own conversion does not fit in this address space");
            }
            QVERIFY2(consistsOf(qt, expected, where), ("Qt's own conversion " + where).constData());
        } else if (withinQtLimit || !qtHasOneGoLimit) {
            qInfo("Qt's own conversion not checked: ill-formed text, or a result past max_size()");
        } else if (qtBufferSizeWraps(units)) {
            qInfo("Qt's own conversion not called: its buffer's size would wrap");
        } else {
            VERIFY_BAD_ALLOC(static_cast<void>(value.toUtf8()));
        }

        if (!fitsInString) {
            VERIFY_BAD_ALLOC(static_cast<void>(ArgToString(value)));
            return;
        }

        std::string result;
        bool converted = false;
        const long allocations = allocationsOf([&] { converted = convert(value, result); });
        if (!converted)
            return; // exhausted a 32-bit address space
        QVERIFY2(consistsOf(result, expected, where), where.constData());
        Q_UNUSED(qtAllocations);
        if (allocations >= 0)
            QVERIFY2(allocations == 1,
                     qPrintable(QStringLiteral("the library takes %1 allocations, not one")
                                        .arg(allocations)));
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

        const qint64 elementUnits = pattern.size() * times;
        const qint64 elements = count + (emptyElement ? 1 : 0);
        const quint64 resultBytes =
                quint64(count) * quint64(utf8Of(pattern).size()) * quint64(times)
                + quint64(elements - 1);
        SKIP_UNLESS_AVAILABLE(listNeed(elementUnits, resultBytes));

        QStringList values;
        try {
            const QString element = pattern.repeated(QtSize(times));
            for (int i = 0; i < count; ++i)
                values.append(element);
        } catch (const std::bad_alloc &) {
            SKIP_CASE("the input does not fit in this address space");
        }
        if (emptyElement)
            values.insert(1, QString());

        std::string result;
        bool converted = false;
        const long allocations = allocationsOf([&] { converted = convert(values, result); });
        if (!converted)
            return; // exhausted a 32-bit address space
        if (allocations >= 0)
            QVERIFY2(allocations == 1,
                     qPrintable(QStringLiteral("the library takes %1 allocations, not one")
                                        .arg(allocations)));

        std::vector<Run> runs;
        for (int i = 0; i < values.size(); ++i) {
            if (i > 0)
                runs.push_back({ QByteArray(";"), 1 });
            if (!values.at(i).isEmpty())
                runs.push_back({ utf8Of(pattern), times });
        }
        QByteArray where;
        QVERIFY2(consistsOf(result, runs, where), where.constData());
    }
};

QTEST_APPLESS_MAIN(TestLargeInput)
#include "tst_largeinput.moc"
