// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// The library's UTF-8 writer, tested directly against the independent
// encoder and against its own scalar writer, the definition: this build's
// form (SSE2 blocks on x86-64), the portable blocks that builds without
// SSE2 take (loops of a fixed length, and words of the register's width
// where the processor has no vector unit), the SSE2 form that 32-bit x86
// builds without SSE2 have built apart, and the scalar writer alone. Each
// must measure the encoder's length, each unpaired surrogate as the one
// byte '?', write its bytes within that length and not a byte past it, and
// narrow text of one byte a unit, ASCII and unpaired surrogates. The
// blocks are 32 units long: every place of a lone half, a pair, a reversed
// pair, and runs of wider units that start and end on either side of a
// block's edge or inside the text's last, partial block.

#include "utf8writer.h"
#include "lonesurrogates_portable.h"
#ifdef LANYARDARGS_HAVE_SSE2_FORM
#include "utf8writer_sse2.h"
#endif
#include "skip.h"
#include "utf8reference.h"

#include <QtTest/QtTest>

#include <random>
#include <string>

namespace {

struct Scan
{
    const char *name;
    quint64 (*utf8Length)(const char16_t *, const char16_t *);
    char *(*writeUtf8)(const char16_t *, const char16_t *, char *);
    char *(*narrowOneByte)(const char16_t *, const char16_t *, char *);
};

#ifdef LANYARDARGS_HAVE_SSE2_FORM
// The SSE2 form built apart, which 32-bit x86 builds without SSE2 take
// where the processor has it.
constexpr const char *sse2Scan = "SSE2 form built apart";
#endif

const Scan scans[] = {
    { "this build's",
      [](const char16_t *begin, const char16_t *end) {
          return Kestrio::Lanyard::details::utf8Length(begin, end);
      },
      [](const char16_t *begin, const char16_t *end, char *out) {
          return Kestrio::Lanyard::details::writeUtf8(begin, end, out);
      },
      [](const char16_t *begin, const char16_t *end, char *out) {
          return Kestrio::Lanyard::details::narrowOneByte(begin, end, out);
      } },
    { "portable", portableUtf8Length, portableWriteUtf8, portableNarrowOneByte },
    { "portable words", wordsUtf8Length, wordsWriteUtf8, wordsNarrowOneByte },
#ifdef LANYARDARGS_HAVE_SSE2_FORM
    { sse2Scan,
      [](const char16_t *begin, const char16_t *end) {
          return Kestrio::Lanyard::details::sse2::utf8Length(begin, end, nullptr);
      },
      [](const char16_t *begin, const char16_t *end, char *out) {
          return Kestrio::Lanyard::details::sse2::writeUtf8(begin, end, out);
      },
      [](const char16_t *begin, const char16_t *end, char *out) {
          return Kestrio::Lanyard::details::sse2::narrowOneByte(begin, end, out, true);
      } },
#endif
    { "scalar",
      [](const char16_t *begin, const char16_t *end) {
          return Kestrio::Lanyard::details::scalarUtf8Length(begin, end);
      },
      [](const char16_t *begin, const char16_t *end, char *out) {
          return Kestrio::Lanyard::details::scalarWriteUtf8(begin, end, out);
      },
      nullptr },
};
constexpr int scanCount = int(sizeof scans / sizeof scans[0]);

// Whether this processor runs the scan: the SSE2 form needs SSE2.
bool runsHere(int scan)
{
#ifdef LANYARDARGS_HAVE_SSE2_FORM
    if (scans[scan].name == sse2Scan)
        return __builtin_cpu_supports("sse2");
#endif
    Q_UNUSED(scan);
    return true;
}

// What is left after the bytes a function may write, to show any it writes
// beyond them.
constexpr char guard = '\xA5';
constexpr std::size_t guardBytes = 32;

QString hexOf(const std::string &bytes)
{
    return QString::fromLatin1(QByteArray(bytes.data(), int(bytes.size())).toHex(' '));
}

// What a writer gives for text: its bytes, written into a block of the
// measured length with guard bytes after it.
std::string writtenBy(char *(*write)(const char16_t *, const char16_t *, char *),
                      const QString &text, std::size_t length, bool &pastEnd)
{
    const auto *begin = reinterpret_cast<const char16_t *>(text.constData());
    std::string block(length + guardBytes, guard);
    const char *end = write(begin, begin + text.size(), &block[0]);
    pastEnd = block.find_first_not_of(guard, length) != std::string::npos;
    return std::string(block.data(), std::size_t(end - block.data()));
}

// What is wrong with the scan of `text`, or an empty string: the length it
// measures, the bytes it writes, and for text of one byte a unit the bytes
// it narrows, each against the independent encoder and the scalar writer.
QString faultIn(const Scan &scan, const QString &text)
{
    const auto *begin = reinterpret_cast<const char16_t *>(text.constData());
    const auto *end = begin + text.size();
    const std::string utf8 = Utf8Reference::encode(text);
    const quint64 length = scan.utf8Length(begin, end);
    if (length != utf8.size())
        return QStringLiteral("measures %1 bytes, not %2").arg(length).arg(utf8.size());
    bool pastEnd = false;
    const std::string bytes = writtenBy(scan.writeUtf8, text, utf8.size(), pastEnd);
    if (bytes != utf8)
        return QStringLiteral("writes %1, not %2").arg(hexOf(bytes), hexOf(utf8));
    if (pastEnd)
        return QStringLiteral("writes past the measured length");
    const std::string scalar =
            writtenBy(scans[scanCount - 1].writeUtf8, text, utf8.size(), pastEnd);
    if (bytes != scalar)
        return QStringLiteral("writes %1, the scalar writer %2").arg(hexOf(bytes), hexOf(scalar));
    if (scan.narrowOneByte && utf8.size() == std::size_t(text.size())) {
        const std::string narrowed = writtenBy(scan.narrowOneByte, text, utf8.size(), pastEnd);
        if (narrowed != utf8 || pastEnd)
            return QStringLiteral("narrows text of one byte a unit to %1").arg(hexOf(narrowed));
    }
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
    void runs_data();
    void runs();
    void random_data();
    void random();
};

void TestLoneSurrogates::everyPlace_data()
{
    QTest::addColumn<int>("scan");
    QTest::addColumn<QChar>("background");
    QTest::addColumn<int>("size");

    // Blocks of 32 units, the rest unit by unit: texts shorter than a
    // block, of one, a unit more or less, and of a few blocks and a part.
    // On ASCII a block with at most two wider units measures them one by
    // one; on U+00E9 and U+8000 it is counted whole; on U+07FF, the last
    // unit of two bytes, a block is counted whole in words' lanes until a
    // surrogate comes into it.
    for (int scan = 0; scan < scanCount; ++scan) {
        for (const QChar background :
             { QChar(u'a'), QChar(0x00E9), QChar(0x07FF), QChar(0x8000) }) {
            for (int size : { 1, 2, 3, 8, 31, 32, 33, 34, 63, 64, 65, 66, 95, 96, 97, 130 }) {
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
    if (!runsHere(scan))
        SKIP_CASE("The processor has no SSE2");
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
    // U+DBFF and U+DFFF one in both; U+D8DC's bytes make U+DCD8. Beside
    // them the last and first units of each length of UTF-8.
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
        { "U+007F U+0080 U+07FF", { 0x007F, 0x0080, 0x07FF } },
        { "U+07FF U+0800 U+FFFF", { 0x07FF, 0x0800, 0xFFFF } },
        { "U+D7FF U+E000", { 0xD7FF, 0xE000 } },
    };
    // Unit by unit, and by blocks, the insert in the middle.
    for (int scan = 0; scan < scanCount; ++scan) {
        for (const QChar background :
             { QChar(0x0061), QChar(0x007F), QChar(0x0080), QChar(0x00DC), QChar(0x07FF) }) {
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
    if (!runsHere(scan))
        SKIP_CASE("The processor has no SSE2");
    QFETCH(QChar, background);
    QFETCH(QString, units);
    QFETCH(int, size);

    QString text(size, background);
    text.replace(size / 2, units.size(), units);
    VERIFY_SCAN(scans[scan], text, background);
}

void TestLoneSurrogates::runs_data()
{
    QTest::addColumn<int>("scan");
    QTest::addColumn<QString>("unit");

    for (int scan = 0; scan < scanCount; ++scan) {
        const struct
        {
            const char *name;
            QString units;
        } units[] = {
            { "U+00E9", QString(QChar(0x00E9)) },
            { "U+20AC", QString(QChar(0x20AC)) },
            { "U+1F600", QStringLiteral("\U0001F600") },
            { "lone U+DC00", QString(QChar(0xDC00)) },
            { "lone U+D800", QString(QChar(0xD800)) },
            { "U+00E9 and a space", QString(QChar(0x00E9)) + QLatin1Char(' ') },
            { "U+1F600 and a space", QStringLiteral("\U0001F600 ") },
            { "U+20AC, U+00E9 and a letter",
              QString(QChar(0x20AC)) + QChar(0x00E9) + QLatin1Char('a') },
        };
        for (const auto &unit : units)
            QTest::addRow("%s, runs of %s", scans[scan].name, unit.name) << scan << unit.units;
    }
}

void TestLoneSurrogates::runs()
{
    // A run of a unit, or a pair, beyond ASCII in ASCII text: from every
    // place, of lengths that end a unit before a block's edge, on it and a
    // unit after it, in texts whose last block is whole or partial; and of
    // 4 or 5 units in a group of 8, 16 or 17 in a chunk of 64, on either
    // side of where the measuring pass stops looking at the wider units of
    // a chunk one by one.
    QFETCH(int, scan);
    if (!runsHere(scan))
        SKIP_CASE("The processor has no SSE2");
    QFETCH(QString, unit);
    for (const int size : { 64, 70, 96 }) {
        for (int start = 0; start < size; ++start) {
            for (const int run : { 1, 2, 3, 4, 5, 8, 9, 16, 17, 30, 31, 32, 33, 34 }) {
                QString text(size, QLatin1Char('a'));
                for (int at = start; at < qMin(size, start + run * int(unit.size()));
                     at += int(unit.size()))
                    text.replace(at, qMin(int(unit.size()), size - at), unit.left(size - at));
                VERIFY_SCAN(scans[scan], text, QLatin1Char('a'));
            }
        }
    }
}

void TestLoneSurrogates::random_data()
{
    QTest::addColumn<int>("scan");
    for (int scan = 0; scan < scanCount; ++scan)
        QTest::newRow(scans[scan].name) << scan;
}

void TestLoneSurrogates::random()
{
    // Texts of up to 600 units of pairs, lone halves, U+0000 and letters, in
    // several mixes; a fixed seed, so that a failure comes back.
    QFETCH(int, scan);
    if (!runsHere(scan))
        SKIP_CASE("The processor has no SSE2");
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
