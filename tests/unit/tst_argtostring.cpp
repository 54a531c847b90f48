// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// Behaviour of both conversions, through the public header and the shared
// library as callers link it.

#include "utf8reference.h"

#include <LanyardArgs.h>

#include <QtTest/QtTest>

using Kestrio::Lanyard::details::ArgToString;

namespace {

// The code units as they are: QString::fromUtf16 would drop a leading BOM.
QString textOfUnits(std::initializer_list<char16_t> units)
{
    // The count is passed explicitly, so a zero unit is ordinary content: { 0 } gives a string of
    // length 1, not an empty one. Surrogates go in unchecked, which lets the ill-formed rows be
    // built here too.
    return QString(reinterpret_cast<const QChar *>(units.begin()), int(units.size()));
}

} // namespace

// Qt Test runs a slot ending in _data first and then calls its partner once per row, so a new case
// is normally just a new row. The expected bytes are written out by hand and each result is also
// compared with Utf8Reference, so a wrong row and a wrong conversion both show up.
class TestArgToString : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data();
    void text();
    void illFormedText_data();
    void illFormedText();
    void list_data();
    void list();
    void illFormedList_data();
    void illFormedList();
    // Has no _data partner, so it runs once with inputs of its own.
    void argumentsStayShared();
};

// Well-formed text only. Expected bytes are mostly in hex, so they don't depend on how this source
// file is encoded.
void TestArgToString::text_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("null") << QString() << QByteArray();
    QTest::newRow("empty") << QString(QLatin1String("")) << QByteArray();
    QTest::newRow("abc") << QStringLiteral("abc") << QByteArray::fromHex("616263");
    QTest::newRow("U+00E9") << textOfUnits({ 0x00E9 }) << QByteArray::fromHex("c3a9");
    QTest::newRow("U+20AC") << textOfUnits({ 0x20AC }) << QByteArray::fromHex("e282ac");
    // The two units combine as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four bytes.
    // Encoding each half by itself would give two three-byte sequences, which is not valid UTF-8.
    QTest::newRow("U+1F600 pair") << textOfUnits({ 0xD83D, 0xDE00 })
                                  << QByteArray::fromHex("f09f9880");
    // This row and the next two sit on the points where the sequence grows: 0x7F is the last
    // one-byte value and 0x80 the first to need two, c2 80.
    QTest::newRow("1- to 2-byte") << textOfUnits({ 0x7F, 0x80 }) << QByteArray::fromHex("7fc280");
    QTest::newRow("2- to 3-byte") << textOfUnits({ 0x7FF, 0x800 })
                                  << QByteArray::fromHex("dfbfe0a080");
    // 0xFFFF is the last code point that fits one unit; D800 DC00 is U+10000, the first that needs
    // a pair.
    QTest::newRow("3- to 4-byte") << textOfUnits({ 0xFFFF, 0xD800, 0xDC00 })
                                  << QByteArray::fromHex("efbfbff0908080");
    QTest::newRow("U+10FFFF") << textOfUnits({ 0xDBFF, 0xDFFF }) << QByteArray::fromHex("f48fbfbf");
    QTest::newRow("semicolon") << QStringLiteral(";") << QByteArray::fromHex("3b");
    // U+0000 becomes a single 00 byte and does not end the text: three units in, three bytes out.
    QTest::newRow("inner U+0000") << textOfUnits({ u'a', 0, u'b' })
                                  << QByteArray::fromHex("610062");
    QTest::newRow("only U+0000") << textOfUnits({ 0 }) << QByteArray::fromHex("00");
    QTest::newRow("untrimmed") << QStringLiteral(" \tA b\n") << QByteArray::fromHex("20094120620a");
    // The letter and its combining accent stay two characters, 65 and cc 81. Composing them would
    // give c3 a9 instead.
    QTest::newRow("not normalised")
            << textOfUnits({ u'e', 0x0301 }) << QByteArray::fromHex("65cc81");
    QTest::newRow("BOM kept") << textOfUnits({ 0xFEFF, u'x' }) << QByteArray::fromHex("efbbbf78");
    QTest::newRow("quotes, escapes")
            << QStringLiteral("\"a\\b'") << QByteArray::fromHex("22615c6227");
}

void TestArgToString::text()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);

    const std::string result = ArgToString(value);
    // fromStdString copies by length, so bytes after a 00 are compared too. A null QByteArray
    // equals an empty one, so the null and empty rows both just require an empty result.
    QCOMPARE(QByteArray::fromStdString(result), expected);
    QCOMPARE(result.size(), std::size_t(expected.size()));
    QCOMPARE(result, Utf8Reference::encode(value));
}

void TestArgToString::illFormedText_data()
{
    // Each unpaired surrogate becomes '?' (0x3F), whatever Qt's own encoder
    // makes of it; a pair is one four-byte sequence.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("lone high") << textOfUnits({ 0xD800 }) << QByteArray::fromHex("3f");
    QTest::newRow("lone low") << textOfUnits({ 0xDC00 }) << QByteArray::fromHex("3f");
    // Pairing goes from left to right: the first two units make U+10FFFF, which leaves the third
    // without a partner.
    QTest::newRow("last high, last low")
            << textOfUnits({ 0xDBFF, 0xDFFF, 0xDFFF }) << QByteArray::fromHex("f48fbfbf3f");
    QTest::newRow("high between letters")
            << textOfUnits({ u'a', 0xD800, u'b' }) << QByteArray::fromHex("613f62");
    QTest::newRow("low between letters")
            << textOfUnits({ u'a', 0xDC00, u'b' }) << QByteArray::fromHex("613f62");
    QTest::newRow("high at end") << textOfUnits({ u'a', 0xDBFF }) << QByteArray::fromHex("613f");
    QTest::newRow("low at start") << textOfUnits({ 0xDFFF, u'a' }) << QByteArray::fromHex("3f61");
    // A high half followed by another high half is replaced alone; the second must still be free
    // to pair with the low one after it. Skipping both would lose U+1F600.
    QTest::newRow("high before a pair")
            << textOfUnits({ 0xD800, 0xD83D, 0xDE00 }) << QByteArray::fromHex("3ff09f9880");
    QTest::newRow("low before a pair")
            << textOfUnits({ 0xDC00, 0xD83D, 0xDE00 }) << QByteArray::fromHex("3ff09f9880");
    QTest::newRow("high after a pair")
            << textOfUnits({ 0xD83D, 0xDE00, 0xD800 }) << QByteArray::fromHex("f09f98803f");
    QTest::newRow("low after a pair")
            << textOfUnits({ 0xD83D, 0xDE00, 0xDC00 }) << QByteArray::fromHex("f09f98803f");
    // Order matters: a low half before a high one is two unpaired units, hence two question marks.
    QTest::newRow("reversed pair")
            << textOfUnits({ 0xDE00, 0xD83D }) << QByteArray::fromHex("3f3f");
    QTest::newRow("reversed pair in text")
            << textOfUnits({ u'x', 0xDC00, 0xD800, u'y' }) << QByteArray::fromHex("783f3f79");
    QTest::newRow("two highs before a low")
            << textOfUnits({ 0xD800, 0xD800, 0xDC00 }) << QByteArray::fromHex("3ff0908080");
    QTest::newRow("between non-ASCII")
            << textOfUnits({ 0x20AC, 0xDFFF, 0x00E9 }) << QByteArray::fromHex("e282ac3fc3a9");
    QTest::newRow("every other unit") << textOfUnits({ 0xD800, u'a', 0xDC00, u'b', 0xDBFF })
                                      << QByteArray::fromHex("3f613f623f");
    QTest::newRow("U+0000 beside")
            << textOfUnits({ 0, 0xD800, 0 }) << QByteArray::fromHex("003f00");

    // Long texts are looked at in blocks: a lone half on either side of a
    // block's edge, a pair across one, and both in the last units.
    const QByteArray ascii(300, 'a');
    // 298 is the largest usable position, because the pair also fills at + 1 and the last index is
    // 299.
    for (int at : { 62, 63, 64, 127, 128, 255, 256, 298 }) {
        QString low(300, QLatin1Char('a'));
        low[at] = QChar(0xDC00);
        QString high(300, QLatin1Char('a'));
        high[at] = QChar(0xD800);
        QString pair = high;
        // pair starts as a copy of high; this write detaches it, so high keeps its lone half
        // followed by 'a'.
        pair[at + 1] = QChar(0xDC00);
        QByteArray question = ascii;
        question[at] = '?';
        // The pair replaces two units with four bytes, so the tail resumes at at + 2 and the
        // result is 302 bytes long. With a lone half, one '?' stands for one unit and the length
        // stays 300.
        const QByteArray pairBytes =
                ascii.left(at) + QByteArray::fromHex("f0908080") + ascii.mid(at + 2);
        QTest::addRow("low at %d of 300", at) << low << question;
        QTest::addRow("high at %d of 300", at) << high << question;
        QTest::addRow("pair at %d of 300", at) << pair << pairBytes;
    }
}

void TestArgToString::illFormedText()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);

    const std::string result = ArgToString(value);
    QCOMPARE(QByteArray::fromStdString(result), expected);
    QCOMPARE(result, Utf8Reference::encode(value));
}

void TestArgToString::list_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("expected");

    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    const QString empty(QLatin1String(""));

    // An empty list and a list with one empty element give the same empty result, so the output
    // doesn't tell them apart.
    QTest::newRow("empty list") << QStringList() << QByteArray();
    QTest::newRow("one element") << QStringList{ QStringLiteral("abc") } << QByteArray("abc");
    QTest::newRow("one empty element") << QStringList{ empty } << QByteArray();
    QTest::newRow("one null element") << QStringList{ QString() } << QByteArray();
    // Separators stand between elements, one fewer than there are elements, and empty elements
    // still count: two give one ';'.
    QTest::newRow("two empty elements") << QStringList{ empty, empty } << QByteArray(";");
    QTest::newRow("two null elements") << QStringList{ QString(), QString() } << QByteArray(";");
    QTest::newRow("a, empty, b") << QStringList{ a, empty, b } << QByteArray("a;;b");
    QTest::newRow("leading empty") << QStringList{ empty, a } << QByteArray(";a");
    QTest::newRow("trailing empty") << QStringList{ a, empty } << QByteArray("a;");
    // A ';' inside an element is not escaped, so this gives the same bytes as the two elements in
    // the next row.
    QTest::newRow("a;b as one") << QStringList{ QStringLiteral("a;b") } << QByteArray("a;b");
    QTest::newRow("a and b") << QStringList{ a, b } << QByteArray("a;b");
    QTest::newRow("non-ASCII") << QStringList{ textOfUnits({ 0x00E9 }), textOfUnits({ 0x20AC }),
                                               textOfUnits({ 0xD83D, 0xDE00 }) }
                               << QByteArray::fromHex("c3a93be282ac3bf09f9880");
    QTest::newRow("U+0000 element")
            << QStringList{ textOfUnits({ 0 }), a } << QByteArray::fromHex("003b61");
    QTest::newRow("same element twice") << QStringList{ a, a } << QByteArray("a;a");
}

void TestArgToString::list()
{
    QFETCH(QStringList, values);
    QFETCH(QByteArray, expected);

    const std::string result = ArgToString(values);
    QCOMPARE(QByteArray::fromStdString(result), expected);
    QCOMPARE(result, Utf8Reference::join(values));

    // The empty list is handled apart because 0 - 1 would turn into a huge std::size_t. For a,
    // empty, b the sum is 2 separators + 1 + 0 + 1 = 4, the length of "a;;b".
    std::size_t expectedLength = values.isEmpty() ? 0 : std::size_t(values.size() - 1);
    for (const QString &value : values)
        expectedLength += Utf8Reference::encode(value).size();
    QCOMPARE(result.size(), expectedLength);
}

void TestArgToString::illFormedList_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("expected");

    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    QTest::newRow("lone low element")
            << QStringList{ a, textOfUnits({ 0xDC00 }), b } << QByteArray::fromHex("613b3f3b62");
    QTest::newRow("lone high element")
            << QStringList{ a, textOfUnits({ 0xD800 }), b } << QByteArray::fromHex("613b3f3b62");
    // Halves at two elements' edges don't pair up across the separator.
    QTest::newRow("halves at the edges")
            << QStringList{ textOfUnits({ u'x', 0xD800 }), textOfUnits({ 0xDC00, u'y' }) }
            << QByteArray::fromHex("783f3b3f79");
    // Within one string these two units would form U+1F600; as separate elements each is replaced
    // by itself.
    QTest::newRow("lone halves alone")
            << QStringList{ textOfUnits({ 0xD83D }), textOfUnits({ 0xDE00 }) }
            << QByteArray::fromHex("3f3b3f");
    QTest::newRow("pair beside lone") << QStringList{ textOfUnits({ 0xD83D, 0xDE00, 0xDFFF }), a }
                                      << QByteArray::fromHex("f09f98803f3b61");
}

void TestArgToString::illFormedList()
{
    QFETCH(QStringList, values);
    QFETCH(QByteArray, expected);

    const std::string result = ArgToString(values);
    QCOMPARE(QByteArray::fromStdString(result), expected);
    QCOMPARE(result, Utf8Reference::join(values));
}

void TestArgToString::argumentsStayShared()
{
    // The arguments are only read: they are neither changed nor detached
    // from their other copies.
    const QString text = textOfUnits({ u'a', 0x20AC, u';' });
    // Copying a QString shares its buffer until one side is written to, which is what makes the
    // pointer check below meaningful.
    const QString textCopy = text;
    ArgToString(text);
    QCOMPARE(text, textCopy);
    // Equal contents would not reveal a detach, so the addresses are compared. constData() is used
    // because the non-const data() could itself detach a string.
    QCOMPARE(text.constData(), textCopy.constData());

    const QStringList list{ text, QStringLiteral("b") };
    const QStringList listCopy = list;
    ArgToString(list);
    QCOMPARE(list, listCopy);
    // Equal iterators mean both lists still use the same element storage.
    QCOMPARE(list.constBegin(), listCopy.constBegin());
    // Looks one level deeper: the element inside the list must still share its characters with
    // text.
    QCOMPARE(list.at(0).constData(), text.constData());
}

QTEST_APPLESS_MAIN(TestArgToString)
#include "tst_argtostring.moc"
