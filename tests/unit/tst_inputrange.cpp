// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// Every code point, every lone surrogate, and very large inputs.

#include "utf8reference.h"

#include <LanyardArgs.h>

#include <QtTest/QtTest>

using Kestrio::Lanyard::details::ArgToString;

namespace {

// The highest code point there is. The loops over it use <=, so U+10FFFF itself is checked too.
constexpr char32_t lastCodePoint = 0x10FFFF;

// The UTF-16 form of one scalar value.
QString textOf(char32_t codePoint)
{
    // Below U+10000 one unit holds the value, so the cast to ushort loses nothing.
    if (!QChar::requiresSurrogates(codePoint))
        return QString(QChar(ushort(codePoint)));
    // High half first: U+1F600 becomes 0xD83D, then 0xDE00.
    const QChar pair[2] = { QChar(QChar::highSurrogate(codePoint)),
                            QChar(QChar::lowSurrogate(codePoint)) };
    // The length is passed because the array has no terminating zero.
    return QString(pair, 2);
}

QByteArray hex(const std::string &bytes)
{
    return QByteArray::fromStdString(bytes).toHex(' ');
}

} // namespace

// The slots share no state, so each can run alone. Expected bytes come from Utf8Reference or are
// written out here, not taken from Qt's own conversion.
class TestInputRange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyScalarValue();
    void everyLoneSurrogate();
    void everyScalarValueInOneList();
    void largeText();
    void largeList();
};

void TestInputRange::everyScalarValue()
{
    int checked = 0;
    for (char32_t codePoint = 0; codePoint <= lastCodePoint; ++codePoint) {
        // Surrogates are not scalar values and have no UTF-8 form; everyLoneSurrogate() covers
        // them.
        if (QChar::isSurrogate(codePoint))
            continue;
        const std::string result = ArgToString(textOf(codePoint));
        const std::string expected = Utf8Reference::fromCodePoint(codePoint);
        // The message is built on a mismatch alone, not a million times over. QFAIL returns, so
        // the first wrong code point ends the test.
        if (result != expected) {
            QFAIL(qPrintable(QStringLiteral("U+%1: %2, expected %3")
                                     .arg(uint(codePoint), 4, 16, QLatin1Char('0'))
                                     .arg(QString::fromLatin1(hex(result)),
                                          QString::fromLatin1(hex(expected)))));
        }
        ++checked;
    }
    // 0x110000 code points less the 2,048 surrogates: 1,114,112 - 2,048. It guards against a loop
    // that skips too much.
    QCOMPARE(checked, 1112064);
}

void TestInputRange::everyLoneSurrogate()
{
    // Each of the 2,048 surrogates alone, and between two letters, is '?'.
    for (char32_t unit = 0xD800; unit <= 0xDFFF; ++unit) {
        const QChar surrogate{ ushort(unit) };
        const std::string alone = ArgToString(QString(surrogate));
        const std::string inText =
                ArgToString(QLatin1Char('a') + QString(surrogate) + QLatin1Char('b'));
        // The literal is split because a hex escape takes every hex digit that follows: "\x3fb"
        // would read the b as part of the number. The letters show that a lone surrogate doesn't
        // swallow its neighbours.
        if (alone != "\x3f"
            || inText
                    != "a\x3f"
                       "b")
            QFAIL(qPrintable(QStringLiteral("lone U+%1: %2 alone, %3 between letters")
                                     .arg(uint(unit), 4, 16)
                                     .arg(QString::fromLatin1(hex(alone)),
                                          QString::fromLatin1(hex(inText)))));
    }
}

void TestInputRange::everyScalarValueInOneList()
{
    QStringList values;
    std::string expected;
    for (char32_t codePoint = 0; codePoint <= lastCodePoint; ++codePoint) {
        if (QChar::isSurrogate(codePoint))
            continue;
        // A separator goes before each element but the first, so n elements give n - 1 of them.
        if (!values.isEmpty())
            expected += ';';
        values.append(textOf(codePoint));
        expected += Utf8Reference::fromCodePoint(codePoint);
    }
    QCOMPARE(values.size(), 1112064);
    const std::string result = ArgToString(values);
    // Sizes first, so that a mismatch shows two numbers; the QVERIFY after it doesn't print
    // megabytes of text.
    QCOMPARE(result.size(), expected.size());
    QVERIFY(result == expected);
}

void TestInputRange::largeText()
{
    // 10,000,000 UTF-16 units: 1-, 2-, 3- and 4-byte characters in turn.
    const QChar pattern[] = { QLatin1Char('a'), QChar(0x00E9), QChar(0x20AC), QChar(0xD83D),
                              QChar(0xDE00) };
    // Five units but four characters, as the last two units are one surrogate pair. `units` must
    // stay a multiple of this, or the text comes out short and the size check below fails.
    const int patternUnits = 5;
    const int units = 10000000;
    QString text;
    text.reserve(units);
    for (int i = 0; i < units / patternUnits; ++i)
        text.append(pattern, patternUnits);
    QCOMPARE(text.size(), units);

    const std::string result = ArgToString(text);
    // 1 + 2 + 3 + 4 bytes for every five units.
    QCOMPARE(result.size(), std::size_t(units / patternUnits) * 10);
    QVERIFY(result == Utf8Reference::encode(text));
}

void TestInputRange::largeList()
{
    // 1,000,000 elements of lengths 0 to 3 characters.
    const QString pieces[] = { QString(), QStringLiteral("a"),
                               QString(QChar(0x00E9)) + QLatin1Char('b'),
                               QString(QChar(0x20AC)) + QStringLiteral("\U0001F600") };
    // A multiple of four, so each piece occurs 250,000 times.
    const int count = 1000000;
    QStringList values;
    values.reserve(count);
    std::size_t elementBytes = 0;
    for (int i = 0; i < count; ++i) {
        values.append(pieces[i % 4]);
        elementBytes += Utf8Reference::encode(pieces[i % 4]).size();
    }

    const std::string result = ArgToString(values);
    // The pieces take 0, 1, 3 and 7 bytes, so 250,000 rounds give 2,750,000 bytes, and 999,999
    // separators make 3,749,999. Empty elements keep their separators: the result starts with ';'.
    QCOMPARE(result.size(), elementBytes + std::size_t(count - 1));
    QVERIFY(result == Utf8Reference::join(values));
}

QTEST_APPLESS_MAIN(TestInputRange)
#include "tst_inputrange.moc"
