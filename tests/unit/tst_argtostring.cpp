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
    return QString(reinterpret_cast<const QChar *>(units.begin()), int(units.size()));
}

} // namespace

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
    void illFormedList();
    void argumentsStayShared();
};

void TestArgToString::text_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("null") << QString() << QByteArray();
    QTest::newRow("empty") << QString(QLatin1String("")) << QByteArray();
    QTest::newRow("abc") << QStringLiteral("abc") << QByteArray::fromHex("616263");
    QTest::newRow("U+00E9") << textOfUnits({0x00E9}) << QByteArray::fromHex("c3a9");
    QTest::newRow("U+20AC") << textOfUnits({0x20AC}) << QByteArray::fromHex("e282ac");
    QTest::newRow("U+1F600 pair") << textOfUnits({0xD83D, 0xDE00}) << QByteArray::fromHex("f09f9880");
    QTest::newRow("1- to 2-byte") << textOfUnits({0x7F, 0x80}) << QByteArray::fromHex("7fc280");
    QTest::newRow("2- to 3-byte") << textOfUnits({0x7FF, 0x800}) << QByteArray::fromHex("dfbfe0a080");
    QTest::newRow("3- to 4-byte") << textOfUnits({0xFFFF, 0xD800, 0xDC00}) << QByteArray::fromHex("efbfbff0908080");
    QTest::newRow("U+10FFFF") << textOfUnits({0xDBFF, 0xDFFF}) << QByteArray::fromHex("f48fbfbf");
    QTest::newRow("semicolon") << QStringLiteral(";") << QByteArray::fromHex("3b");
    QTest::newRow("inner U+0000") << textOfUnits({u'a', 0, u'b'}) << QByteArray::fromHex("610062");
    QTest::newRow("only U+0000") << textOfUnits({0}) << QByteArray::fromHex("00");
    QTest::newRow("untrimmed") << QStringLiteral(" \tA b\n") << QByteArray::fromHex("20094120620a");
    QTest::newRow("not normalised") << textOfUnits({u'e', 0x0301}) << QByteArray::fromHex("65cc81");
    QTest::newRow("BOM kept") << textOfUnits({0xFEFF, u'x'}) << QByteArray::fromHex("efbbbf78");
    QTest::newRow("quotes, escapes") << QStringLiteral("\"a\\b'") << QByteArray::fromHex("22615c6227");
}

void TestArgToString::text()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);

    const std::string result = ArgToString(value);
    QCOMPARE(QByteArray::fromStdString(result), expected);
    QCOMPARE(result.size(), std::size_t(expected.size()));
    QCOMPARE(result, Utf8Reference::encode(value));
}

void TestArgToString::illFormedText_data()
{
    QTest::addColumn<QString>("value");

    QTest::newRow("lone high") << textOfUnits({0xD800});
    QTest::newRow("lone low") << textOfUnits({0xDC00});
    QTest::newRow("high at end") << textOfUnits({u'a', 0xDBFF});
    QTest::newRow("low then high") << textOfUnits({0xDC00, 0xD800, u'b'});
    QTest::newRow("high, high, low") << textOfUnits({0xD800, 0xD800, 0xDC00});
    QTest::newRow("between text") << textOfUnits({0x20AC, 0xDFFF, 0x00E9});
}

void TestArgToString::illFormedText()
{
    QFETCH(QString, value);
    QVERIFY(!Utf8Reference::isWellFormed(value));

    // Ill-formed UTF-16 is encoded the way Qt encodes it.
    QCOMPARE(QByteArray::fromStdString(ArgToString(value)), value.toUtf8());
}

void TestArgToString::list_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("expected");

    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    const QString empty(QLatin1String(""));

    QTest::newRow("empty list") << QStringList() << QByteArray();
    QTest::newRow("one element") << QStringList{QStringLiteral("abc")} << QByteArray("abc");
    QTest::newRow("one empty element") << QStringList{empty} << QByteArray();
    QTest::newRow("one null element") << QStringList{QString()} << QByteArray();
    QTest::newRow("two empty elements") << QStringList{empty, empty} << QByteArray(";");
    QTest::newRow("two null elements") << QStringList{QString(), QString()} << QByteArray(";");
    QTest::newRow("a, empty, b") << QStringList{a, empty, b} << QByteArray("a;;b");
    QTest::newRow("leading empty") << QStringList{empty, a} << QByteArray(";a");
    QTest::newRow("trailing empty") << QStringList{a, empty} << QByteArray("a;");
    QTest::newRow("a;b as one") << QStringList{QStringLiteral("a;b")} << QByteArray("a;b");
    QTest::newRow("a and b") << QStringList{a, b} << QByteArray("a;b");
    QTest::newRow("non-ASCII") << QStringList{textOfUnits({0x00E9}), textOfUnits({0x20AC}), textOfUnits({0xD83D, 0xDE00})}
                               << QByteArray::fromHex("c3a93be282ac3bf09f9880");
    QTest::newRow("U+0000 element") << QStringList{textOfUnits({0}), a} << QByteArray::fromHex("003b61");
    QTest::newRow("same element twice") << QStringList{a, a} << QByteArray("a;a");
}

void TestArgToString::list()
{
    QFETCH(QStringList, values);
    QFETCH(QByteArray, expected);

    const std::string result = ArgToString(values);
    QCOMPARE(QByteArray::fromStdString(result), expected);
    QCOMPARE(result, Utf8Reference::join(values));

    std::size_t expectedLength = values.isEmpty() ? 0 : std::size_t(values.size() - 1);
    for (const QString &value : values)
        expectedLength += Utf8Reference::encode(value).size();
    QCOMPARE(result.size(), expectedLength);
}

void TestArgToString::illFormedList()
{
    // An unpaired surrogate at the end of one element and one at the start
    // of the next don't pair up across the separator.
    const QStringList values{textOfUnits({u'x', 0xD800}), textOfUnits({0xDC00, u'y'}), textOfUnits({0xDFFF})};
    QCOMPARE(QByteArray::fromStdString(ArgToString(values)), values.join(QLatin1Char(';')).toUtf8());
}

void TestArgToString::argumentsStayShared()
{
    // The arguments are only read: they are neither changed nor detached
    // from their other copies.
    const QString text = textOfUnits({u'a', 0x20AC, u';'});
    const QString textCopy = text;
    ArgToString(text);
    QCOMPARE(text, textCopy);
    QCOMPARE(text.constData(), textCopy.constData());

    const QStringList list{text, QStringLiteral("b")};
    const QStringList listCopy = list;
    ArgToString(list);
    QCOMPARE(list, listCopy);
    QCOMPARE(list.constBegin(), listCopy.constBegin());
    QCOMPARE(list.at(0).constData(), text.constData());
}

QTEST_APPLESS_MAIN(TestArgToString)
#include "tst_argtostring.moc"
