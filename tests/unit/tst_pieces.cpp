// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// The edges that the conversion makes, through the library. Text is
// measured and written in blocks of 32 units: ASCII blocks whole, from a
// block's first wider unit on a character at a time, and the text's last
// units, fewer than a block, one by one; text of ASCII alone is narrowed.
// A pair, a lone half or a reversed pair is put at every place around a
// block's edge, in texts and lists, and the result is checked against the
// independent encoder; so are the capacity of results that start wide and
// turn narrow, or the other way round, and the allocations a conversion
// makes: one, the result, in both flavours.
//
// Built three times: tst_pieces calls the library; tst_pieces_cxx17 has
// the library's source built in at C++17, without
// std::string::resize_and_overwrite(); tst_pieces_portable has it built in
// with LANYARDARGS_PORTABLE_ONLY, the blocks that builds without SSE2 use.

#include "utf8reference.h"

#include <LanyardArgs.h>

#include <QtTest/QtTest>

#if defined(LANYARDARGS_HAVE_ALLOCATION_HOOK)
#define LANYARDARGS_COUNT_ALLOCATIONS
#include "allocation_hook.h"
#endif

#include <string>

using Kestrio::Lanyard::details::ArgToString;

namespace {

// The writer's blocks.
constexpr int blockUnits = 32;

// What stands at the place: its units.
QString special(const QString &name)
{
    if (name == QLatin1String("lone high"))
        return QString(QChar(0xD83D));
    if (name == QLatin1String("lone low"))
        return QString(QChar(0xDE00));
    if (name == QLatin1String("pair"))
        return QStringLiteral("\U0001F600");
    if (name == QLatin1String("reversed pair"))
        return QString(QChar(0xDE00)) + QChar(0xD83D);
    if (name == QLatin1String("two lone highs"))
        return QString(QChar(0xD800)) + QChar(0xDBFF);
    return QString(QChar(0x20AC)); // "euro", three bytes, no surrogate
}

const char *const specials[] = { "lone high",     "lone low",       "pair",
                                 "reversed pair", "two lone highs", "euro" };

// Backgrounds of each UTF-8 length; the astral one is pairs, so that a
// special can also break a pair of it.
QString background(const QString &name, int units)
{
    if (name == QLatin1String("astral")) {
        QString text;
        while (text.size() < units)
            text += QStringLiteral("\U0001F600");
        text.truncate(units);
        return text;
    }
    const char16_t unit = name == QLatin1String("ascii") ? u'a'
            : name == QLatin1String("latin1")            ? char16_t(0x00E9)
                                                         : char16_t(0x4E00);
    return QString(units, QChar(unit));
}

const char *const backgrounds[] = { "ascii", "latin1", "cjk", "astral" };

QString hexOf(const std::string &bytes)
{
    return QString::fromLatin1(QByteArray(bytes.data(), int(bytes.size())).toHex(' '));
}

// Where the results differ first, as bytes.
QByteArray difference(const std::string &got, const std::string &want)
{
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    const auto around = [at](const std::string &bytes) {
        const std::size_t from = at < 8 ? 0 : at - 8;
        return hexOf(bytes.substr(from, 24));
    };
    return QStringLiteral("%1 bytes, %2 expected; first difference at byte %3: %4 | expected %5")
            .arg(got.size())
            .arg(want.size())
            .arg(at)
            .arg(around(got), around(want))
            .toUtf8();
}

#ifdef LANYARDARGS_COUNT_ALLOCATIONS
using AllocationHook::allocationsOf;
#endif

#define COMPARE_BYTES(got, want) \
    do { \
        const std::string got_ = (got); \
        const std::string want_ = (want); \
        QVERIFY2(got_ == want_, difference(got_, want_).constData()); \
    } while (false)

} // namespace

class TestPieces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void atEdge_data();
    void atEdge();
    void listAtEdge_data();
    void listAtEdge();
    void capacity_data();
    void capacity();
};

void TestPieces::atEdge_data()
{
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("special");
    QTest::addColumn<int>("size");

    // Texts of one block, a unit less and more, and of a few blocks and a
    // part, and of many.
    for (const char *name : backgrounds) {
        for (const char *what : specials) {
            for (const int size : { blockUnits - 1, blockUnits, blockUnits + 1, 4 * blockUnits + 3,
                                    64 * blockUnits + 5 }) {
                QTest::addRow("%s, %s, %d units", name, what, size)
                        << QString::fromLatin1(name) << QString::fromLatin1(what) << size;
            }
        }
    }
}

void TestPieces::atEdge()
{
    // The special at each place within three units of a block's edge, and
    // at the text's start and end.
    QFETCH(QString, background);
    QFETCH(QString, special);
    QFETCH(int, size);

    const QString plain = ::background(background, size);
    const QString inserted = ::special(special);
    COMPARE_BYTES(ArgToString(plain), Utf8Reference::encode(plain));
    QList<int> places{ 0, size - int(inserted.size()) };
    for (int edge = blockUnits; edge < size; edge += blockUnits) {
        for (int at = edge - 3; at <= edge + 2; ++at)
            places << at;
    }
    for (const int at : places) {
        if (at < 0 || at + inserted.size() > size)
            continue;
        const QString text = plain.left(at) + inserted + plain.mid(at + inserted.size());
        QVERIFY2(text.size() == size, "the text is built wrongly");
        const QByteArray where = QByteArray("at unit ") + QByteArray::number(at);
        const std::string want = Utf8Reference::encode(text);
        const std::string got = ArgToString(text);
        QVERIFY2(got == want, (where + ": " + difference(got, want)).constData());
    }
}

void TestPieces::listAtEdge_data()
{
    QTest::addColumn<QString>("special");
    QTest::addColumn<int>("elementUnits");

    // Elements of a few units, shorter than a block, written unit by unit;
    // of about a block; and longer than a block.
    for (const char *what : specials) {
        for (const int units : { 3, 7, blockUnits - 1, blockUnits, blockUnits + 1 }) {
            // Named without addRow()'s format, which GCC 12 at -O3 takes
            // for a null %s argument (-Wformat-overflow).
            const QByteArray name =
                    QByteArray(what) + ", elements of " + QByteArray::number(units) + " units";
            QTest::newRow(name.constData()) << QString::fromLatin1(what) << units;
        }
    }
}

void TestPieces::listAtEdge()
{
    // A list as long as three blocks; the special at the start and end of
    // one element in turn.
    QFETCH(QString, special);
    QFETCH(int, elementUnits);

    const QString inserted = ::special(special);
    const int elements = 3 * blockUnits / (elementUnits + 1) + 2;
    const QStringList plain(
            QVector<QString>(elements, background(QStringLiteral("cjk"), elementUnits)).toList());
    COMPARE_BYTES(ArgToString(plain), Utf8Reference::join(plain));
    for (int element = 0; element < elements; ++element) {
        for (const bool atEnd : { false, true }) {
            QStringList list = plain;
            QString &value = list[element];
            if (atEnd)
                value = value.left(value.size() - inserted.size()) + inserted;
            else
                value = inserted + value.mid(inserted.size());
            value.truncate(qMax(int(value.size()), elementUnits));
            const std::string want = Utf8Reference::join(list);
            const std::string got = ArgToString(list);
            QVERIFY2(got == want,
                     (QByteArray("element ") + QByteArray::number(element)
                      + (atEnd ? " ends with it: " : " starts with it: ") + difference(got, want))
                             .constData());
        }
    }
    // The special as whole elements, with empty ones beside them.
    const QStringList alone{ inserted, QString(), inserted, inserted + inserted, QString() };
    COMPARE_BYTES(ArgToString(alone), Utf8Reference::join(alone));
}

void TestPieces::capacity_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("allocations");

    const auto of = [](const char *name, int units) {
        return background(QString::fromLatin1(name), units);
    };
    // A conversion that sized its result from the first units it met would
    // give the first of these three times their length. Each takes one
    // allocation, the result.
    const int piece = 2048;
    QTest::newRow("CJK, then ASCII") << of("cjk", piece) + of("ascii", 20 * piece) << 1;
    QTest::newRow("astral, then ASCII") << of("astral", piece) + of("ascii", 20 * piece) << 1;
    QTest::newRow("ASCII, then CJK") << of("ascii", piece) + of("cjk", 20 * piece) << 1;
    QTest::newRow("lone surrogates, then ASCII")
            << QString(piece, QChar(0xDC00)) + of("ascii", 20 * piece) << 1;
    QTest::newRow("ASCII with lone surrogates")
            << of("ascii", 3 * piece) + QChar(0xDC00) + of("ascii", 3 * piece) << 1;
    QTest::newRow("ASCII, CJK, ASCII")
            << of("ascii", 2 * piece) + of("cjk", 10 * piece) + of("ascii", piece) << 1;
    QTest::newRow("short ASCII, CJK, ASCII")
            << of("ascii", piece / 8) + of("cjk", piece / 4) + of("ascii", piece / 8) << 1;
    QTest::newRow("ASCII") << of("ascii", 5 * piece) << 1;
    QTest::newRow("16 bytes") << of("latin1", 8) << 1;
    QTest::newRow("40 bytes") << of("ascii", 40) << 1;
}

void TestPieces::capacity()
{
    // The result's last allocation is made at the length it has. The
    // standard library may round a small block up: within 15 bytes, or to
    // twice the size of the short-string buffer.
    QFETCH(QString, text);
    QFETCH(int, allocations);
    std::string result;
#ifdef LANYARDARGS_COUNT_ALLOCATIONS
    const long made = allocationsOf([&] { result = ArgToString(text); });
    QVERIFY2(made == allocations,
             qPrintable(QStringLiteral("%1 allocations, not %2").arg(made).arg(allocations)));
#else
    Q_UNUSED(allocations);
    result = ArgToString(text);
#endif
    COMPARE_BYTES(result, Utf8Reference::encode(text));
    QVERIFY2(result.capacity() <= qMax(result.size() + 15, std::size_t(30)),
             qPrintable(QStringLiteral("a capacity of %1 for %2 bytes")
                                .arg(result.capacity())
                                .arg(result.size())));
    QStringList list{ text, text.right(10) };
    std::string joined;
#ifdef LANYARDARGS_COUNT_ALLOCATIONS
    const long listMade = allocationsOf([&] { joined = ArgToString(list); });
    QVERIFY2(listMade == allocations,
             qPrintable(QStringLiteral("a list takes %1 allocations, not %2")
                                .arg(listMade)
                                .arg(allocations)));
#else
    joined = ArgToString(list);
#endif
    COMPARE_BYTES(joined, Utf8Reference::join(list));
    QVERIFY2(joined.capacity() <= qMax(joined.size() + 15, std::size_t(30)),
             qPrintable(QStringLiteral("a list's result with a capacity of %1 for %2 bytes")
                                .arg(joined.capacity())
                                .arg(joined.size())));
}

QTEST_APPLESS_MAIN(TestPieces)
#include "tst_pieces.moc"
