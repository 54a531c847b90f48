// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// The library's search for unpaired surrogates, its measure of the UTF-8
// length and its UTF-8 writer, tested directly against the independent
// encoder: both ways of scanning, this build's (SSE2 on x86-64) and the
// portable loops that builds without SSE2 take. The writer must write the
// encoder's bytes, each unpaired surrogate as '?', within the measured
// length and not a byte past it; the narrowing of the units of one byte at
// the start (ASCII, unpaired surrogates) must stop at the first unit that
// takes more, and write within one byte a unit.

#include "utf8writer.h"
#include "lonesurrogates_portable.h"
#include "utf8reference.h"

#include <QtTest/QtTest>

#include <random>
#include <string>

namespace {

struct Scan
{
    const char *name;
    bool (*hasLoneSurrogate)(QStringView);
    quint64 (*utf8Length)(QStringView);
    char *(*writeUtf8)(QStringView, char *);
    qsizetype (*narrowOneByteUnits)(QStringView, char *);
};

const Scan scans[] = {
    { "this build's",
      [](QStringView text) { return Kestrio::Lanyard::details::hasLoneSurrogate(text); },
      [](QStringView text) {
          using namespace Kestrio::Lanyard::details;
          return measureUtf8(text).bytes - quint64(countLoneSurrogates(text));
      },
      [](QStringView text, char *out) { return Kestrio::Lanyard::details::writeUtf8(text, out); },
      [](QStringView text, char *out) {
          return Kestrio::Lanyard::details::narrowOneByteUnits(text, out);
      } },
    { "portable", portableHasLoneSurrogate, portableUtf8Length, portableWriteUtf8,
      portableNarrowOneByteUnits },
};

// What is left after the bytes a function may write, to show any it writes
// beyond them.
constexpr char guard = '\xA5';
constexpr std::size_t guardBytes = 32;

QString hexOf(const std::string &bytes)
{
    return QString::fromLatin1(QByteArray(bytes.data(), int(bytes.size())).toHex(' '));
}

// What is wrong with the scan of `text`, or an empty string: whether it
// finds an unpaired surrogate, the length it measures, the bytes it writes
// and the ASCII start it narrows, each against the independent encoder.
QString faultIn(const Scan &scan, const QString &text)
{
    const bool lone = !Utf8Reference::isWellFormed(text);
    if (scan.hasLoneSurrogate(text) != lone)
        return QLatin1String(lone ? "misses an unpaired surrogate"
                                  : "finds an unpaired surrogate that is not there");
    const quint64 length = scan.utf8Length(text);
    if (length != Utf8Reference::encode(text).size())
        return QStringLiteral("measures %1 bytes, not %2")
                .arg(length)
                .arg(Utf8Reference::encode(text).size());
    const std::string utf8 = Utf8Reference::encode(text);
    std::string block(utf8.size() + guardBytes, guard);
    const char *end = scan.writeUtf8(text, &block[0]);
    if (end != block.data() + utf8.size() || block.compare(0, utf8.size(), utf8) != 0)
        return QStringLiteral("writes %1, not %2")
                .arg(hexOf(std::string(block.data(), std::size_t(end - block.data()))),
                     hexOf(utf8));
    if (block.find_first_not_of(guard, utf8.size()) != std::string::npos)
        return QStringLiteral("writes past the measured length");

    // Units of one byte: ASCII, and unpaired surrogates as '?'.
    std::string narrowed(std::size_t(text.size()) + guardBytes, guard);
    const qsizetype oneByte = scan.narrowOneByteUnits(text, &narrowed[0]);
    const auto isOneByte = [&text](qsizetype at) {
        const QChar unit = text.at(at);
        const bool pairsWithNext =
                unit.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate();
        const bool pairsWithPrevious =
                unit.isLowSurrogate() && at > 0 && text.at(at - 1).isHighSurrogate();
        return unit.unicode() < 0x80
                || (unit.isSurrogate() && !pairsWithNext && !pairsWithPrevious);
    };
    if (oneByte < 0 || oneByte > text.size() || (oneByte < text.size() && isOneByte(oneByte)))
        return QStringLiteral("narrows %1 units, not all those of one byte at the start")
                .arg(oneByte);
    for (qsizetype at = 0; at < oneByte; ++at) {
        if (!isOneByte(at))
            return QStringLiteral("narrows unit %1, which takes more than a byte").arg(at);
    }
    if (narrowed.compare(0, std::size_t(oneByte), utf8, 0, std::size_t(oneByte)) != 0)
        return QStringLiteral("narrows the start wrongly: %1")
                .arg(hexOf(narrowed.substr(0, std::size_t(oneByte))));
    if (narrowed.find_first_not_of(guard, std::size_t(text.size())) != std::string::npos)
        return QStringLiteral("narrows past one byte a unit");
    return QString();
}

// The units of `text` that differ from `background`, with their places.
QString describe(const QString &text, QChar background)
{
    QStringList units;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) != background)
            units << QStringLiteral("%1 at %2")
                             .arg(uint(text.at(i).unicode()), 4, 16, QLatin1Char('0'))
                             .arg(i);
    }
    return QStringLiteral("%1 units of U+%2 with %3")
            .arg(text.size())
            .arg(uint(background.unicode()), 4, 16, QLatin1Char('0'))
            .arg(units.isEmpty() ? QStringLiteral("nothing else")
                                 : units.join(QLatin1String(", ")));
}

#define VERIFY_SCAN(scan, text, background) \
    do { \
        const QString fault = faultIn(scan, text); \
        QVERIFY2(fault.isEmpty(), \
                 qPrintable(fault + QLatin1String(": ") + describe(text, background))); \
    } while (false)

} // namespace

class TestLoneSurrogates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyPlace_data();
    void everyPlace();
    void unitBytes_data();
    void unitBytes();
    void random_data();
    void random();
};

void TestLoneSurrogates::everyPlace_data()
{
    QTest::addColumn<int>("scan");
    QTest::addColumn<QChar>("background");
    QTest::addColumn<int>("size");

    // The scan looks at blocks of 128 units, and texts of at most 128 units
    // at groups of 8, each with the unit after it, the last overlapping the
    // one before; texts of at most 8 units unit by unit. Below U+8000 a
    // block is passed over.
    for (int scan = 0; scan < 2; ++scan) {
        for (const QChar background : { QChar(u'a'), QChar(0x8000) }) {
            for (int size : { 1,   2,   3,   8,   9,   10,  16,  17,  63,  64,
                              127, 128, 129, 130, 255, 256, 257, 258, 385, 400 }) {
                QTest::addRow("%s, %d units of U+%04x", scans[scan].name, size,
                              background.unicode())
                        << scan << background << size;
            }
        }
    }
}

void TestLoneSurrogates::everyPlace()
{
    // At each place: a lone high and a lone low surrogate, a pair, and a
    // reversed pair.
    QFETCH(int, scan);
    QFETCH(QChar, background);
    QFETCH(int, size);

    const QString plain(size, background);
    VERIFY_SCAN(scans[scan], plain, background);
    for (int at = 0; at < size; ++at) {
        for (const char16_t unit :
             { char16_t(0xD800), char16_t(0xDBFF), char16_t(0xDC00), char16_t(0xDFFF) }) {
            QString text = plain;
            text[at] = QChar(unit);
            VERIFY_SCAN(scans[scan], text, background);
        }
        if (at + 1 < size) {
            QString pair = plain;
            pair[at] = QChar(0xD83D);
            pair[at + 1] = QChar(0xDE00);
            VERIFY_SCAN(scans[scan], pair, background);
            QString reversed = plain;
            reversed[at] = QChar(0xDE00);
            reversed[at + 1] = QChar(0xD83D);
            VERIFY_SCAN(scans[scan], reversed, background);
        }
    }
}

void TestLoneSurrogates::unitBytes_data()
{
    // A unit's two bytes lie in memory low byte first on x86 and ARM, high
    // byte first on s390x; char is signed on x86 and unsigned on ARM, POWER
    // and IBM Z. A scan that reads a unit's top bit from "the second byte",
    // or its bytes in one order, or a top bit as a negative char, is right
    // on x86-64 alone. Against it: units whose two bytes differ in their top
    // bits or, read in the other order, make a surrogate. U+0061 and U+0080
    // have no surrogate bits in their high byte; U+00DC read the other way
    // is the lone low surrogate U+DC00, U+00D8 and U+00DC the pair
    // U+D800 U+DC00; U+DC00 and U+D800 have no top bit in their low byte,
    // U+DBFF and U+DFFF one in both; U+D8DC's bytes make U+DCD8.
    QTest::addColumn<int>("scan");
    QTest::addColumn<QChar>("background");
    QTest::addColumn<QString>("units");
    QTest::addColumn<int>("size");

    const struct
    {
        const char *name;
        std::initializer_list<char16_t> units;
    } inserts[] = {
        { "nothing", {} },
        { "lone U+D800", { 0xD800 } },
        { "lone U+DC00", { 0xDC00 } },
        { "lone U+DBFF", { 0xDBFF } },
        { "lone U+DFFF", { 0xDFFF } },
        { "lone U+D8DC", { 0xD8DC } },
        { "pair U+D800 U+DC00", { 0xD800, 0xDC00 } },
        { "reversed pair U+DC00 U+D800", { 0xDC00, 0xD800 } },
        { "U+00D8 U+00DC", { 0x00D8, 0x00DC } },
    };
    // Unit by unit, by groups and by blocks, the insert in the middle.
    for (int scan = 0; scan < 2; ++scan) {
        for (const QChar background : { QChar(0x0061), QChar(0x0080), QChar(0x00DC) }) {
            for (const auto &insert : inserts) {
                for (int size : { 5, 100, 300 }) {
                    QTest::addRow("%s, %s in %d units of U+%04x", scans[scan].name, insert.name,
                                  size, background.unicode())
                            << scan << background
                            << QString(reinterpret_cast<const QChar *>(insert.units.begin()),
                                       int(insert.units.size()))
                            << size;
                }
            }
        }
    }
}

void TestLoneSurrogates::unitBytes()
{
    QFETCH(int, scan);
    QFETCH(QChar, background);
    QFETCH(QString, units);
    QFETCH(int, size);

    QString text(size, background);
    text.replace(size / 2, units.size(), units);
    VERIFY_SCAN(scans[scan], text, background);
}

void TestLoneSurrogates::random_data()
{
    QTest::addColumn<int>("scan");
    QTest::newRow(scans[0].name) << 0;
    QTest::newRow(scans[1].name) << 1;
}

void TestLoneSurrogates::random()
{
    // Texts of up to 600 units of pairs, lone halves, U+0000 and letters, in
    // several mixes; a fixed seed, so that a failure comes back.
    QFETCH(int, scan);
    std::mt19937 random(20261223);
    const char16_t units[] = { u'a',   u';',   0x0000, 0x00E9, 0x8000,
                               0xFFFF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF };
    for (int round = 0; round < 20000; ++round) {
        const int size = int(random() % 600);
        const unsigned oneIn = 1u << (random() % 8); // how often a unit is not the background
        QString text(size, QLatin1Char('a'));
        for (int at = 0; at < size; ++at) {
            if (random() % oneIn != 0)
                continue;
            if (random() % 2 == 0 && at + 1 < size) {
                text[at] = QChar(0xD83D);
                text[++at] = QChar(0xDE00);
            } else {
                text[at] = QChar(units[random() % (sizeof units / sizeof units[0])]);
            }
        }
        VERIFY_SCAN(scans[scan], text, QLatin1Char('a'));
    }
}

QTEST_APPLESS_MAIN(TestLoneSurrogates)
#include "tst_lonesurrogates.moc"
