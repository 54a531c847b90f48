// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// What Qt's UTF-8 encoder does, checked on the Qt it runs with:
// QStringEncoder(Utf8, Stateless) sets hasError() for a text exactly when
// the text holds an unpaired surrogate, writes no more than requiredSpace()
// bytes, and writes well-formed text as the independent encoder does. The
// Qt 6 library no longer calls the encoder (it writes UTF-8 itself); an
// earlier one decided by hasError() whether to encode a short text again
// with '?' for each unpaired surrogate, and code that hands text to the
// encoder again can rely on what this shows.
//
// Every kind of unpaired surrogate, in every place: high and low, at the
// start, in the middle and at the end, before and after pairs, reversed
// pairs, two in a row, and at the edges of Qt's own 16-unit ASCII runs and
// of the library's pieces; and every text of up to four units drawn from
// ASCII, a two-byte and a three-byte character, a high and a low surrogate,
// behind ASCII runs of each length around those edges.

#include "utf8reference.h"

#include <QtCore/QStringEncoder>
#include <QtTest/QtTest>

#include <string>
#include <vector>

namespace {

// What is wrong with the encoder's handling of `text`, or an empty string.
QString faultIn(const QString &text)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype room = encoder.requiredSpace(text.size());
    // Guard bytes after the room: the encoder must not write there.
    std::vector<char> buffer(std::size_t(room) + 64, char(0x5A));
    const char *end = encoder.appendToBuffer(buffer.data(), text);
    const qsizetype written = end - buffer.data();
    if (written < 0 || written > room)
        return QStringLiteral("wrote %1 bytes with room for %2").arg(written).arg(room);
    for (std::size_t at = std::size_t(room); at < buffer.size(); ++at) {
        if (buffer[at] != char(0x5A))
            return QStringLiteral("wrote past its required space, at byte %1").arg(at);
    }
    const bool wellFormed = Utf8Reference::isWellFormed(text);
    if (encoder.hasError() == wellFormed)
        return QLatin1String(wellFormed ? "reports an error in well-formed text"
                                        : "reports no error for an unpaired surrogate");
    if (wellFormed
        && std::string(buffer.data(), std::size_t(written)) != Utf8Reference::encode(text))
        return QStringLiteral("encodes well-formed text wrongly");
    return QString();
}

QString unitsOf(const QString &text)
{
    QStringList units;
    for (const QChar unit : text)
        units << QStringLiteral("%1").arg(uint(unit.unicode()), 4, 16, QLatin1Char('0'));
    return units.join(QLatin1Char(' '));
}

} // namespace

class TestEncoderError : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void places_data();
    void places();
    void shortTexts_data();
    void shortTexts();
};

void TestEncoderError::places_data()
{
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<int>("size");

    const QString high(QChar(0xD83D));
    const QString low(QChar(0xDE00));
    const QString pair = high + low;
    const struct
    {
        const char *name;
        QString units;
    } kinds[] = {
        { "lone high", high },
        { "lone low", low },
        { "lowest high", QString(QChar(0xD800)) },
        { "highest low", QString(QChar(0xDFFF)) },
        { "reversed pair", low + high },
        { "two highs", high + high },
        { "two lows", low + low },
        { "high before a pair", high + pair },
        { "low after a pair", pair + low },
        { "high after a pair", pair + high },
        { "low before a pair", low + pair },
        { "pair", pair },
    };
    const struct
    {
        const char *name;
        char16_t unit;
    } backgrounds[] = { { "ascii", u'a' }, { "latin1", 0x00E9 }, { "cjk", 0x4E00 } };
    for (const auto &background : backgrounds) {
        for (const auto &kind : kinds) {
            // Short texts, one past Qt's 16-unit runs, and one of the
            // library's pieces and a little more.
            for (const int size : { 1, 5, 17, 40, 2048, 2051 }) {
                if (kind.units.size() > size)
                    continue;
                QTest::addRow("%s in %d units of %s", kind.name, size, background.name)
                        << QString(QChar(background.unit)) << kind.units << size;
            }
        }
    }
}

void TestEncoderError::places()
{
    // At every place of short texts; in long ones, at the start, the end,
    // and around each multiple of 16 and of the piece.
    QFETCH(QString, background);
    QFETCH(QString, inserted);
    QFETCH(int, size);

    const QString plain(size, background.at(0));
    QList<int> places;
    for (int at = 0; at + inserted.size() <= size; ++at) {
        const int within16 = at % 16;
        const int withinPiece = at % 2048;
        if (size <= 40 || at < 40 || at + inserted.size() + 40 > size || within16 < 3
            || within16 > 13 || withinPiece < 3 || withinPiece > 2045)
            places << at;
    }
    for (const int at : places) {
        const QString text = plain.left(at) + inserted + plain.mid(at + inserted.size());
        const QString fault = faultIn(text);
        QVERIFY2(fault.isEmpty(),
                 qPrintable(QStringLiteral("%1: at unit %2 of %3").arg(fault).arg(at).arg(size)));
    }
}

void TestEncoderError::shortTexts_data()
{
    QTest::addColumn<int>("leading");
    // ASCII before the short text: none, and around Qt's 16-unit runs.
    for (const int leading : { 0, 1, 7, 8, 15, 16, 17, 31, 32, 33 })
        QTest::addRow("after %d ASCII units", leading) << leading;
}

void TestEncoderError::shortTexts()
{
    // Every text of up to four units of a, U+00E9, U+20AC, a high and a low
    // surrogate, with the ASCII before it and the same again after it.
    QFETCH(int, leading);
    const char16_t alphabet[] = { u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00 };
    const int letters = int(sizeof alphabet / sizeof alphabet[0]);
    const QString ascii(leading, QLatin1Char('b'));
    for (int length = 1; length <= 4; ++length) {
        int count = 1;
        for (int i = 0; i < length; ++i)
            count *= letters;
        for (int code = 0; code < count; ++code) {
            QString text;
            for (int i = 0, rest = code; i < length; ++i, rest /= letters)
                text += QChar(alphabet[rest % letters]);
            for (const QString &whole : { ascii + text, ascii + text + ascii }) {
                const QString fault = faultIn(whole);
                QVERIFY2(fault.isEmpty(), qPrintable(fault + QLatin1String(": ") + unitsOf(whole)));
            }
        }
    }
}

QTEST_APPLESS_MAIN(TestEncoderError)
#include "tst_encodererror.moc"
