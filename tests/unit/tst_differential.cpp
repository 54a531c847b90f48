// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// Random texts and lists against the independent encoder, for a bounded
// time. The UTF-16 units are drawn to hit what the encoder must get right:
// every UTF-8 length and its edges, surrogate pairs (astral edges too), lone
// high and low surrogates (which may meet a neighbour and pair), U+0000 and
// ';', at lengths from empty to a thousand units; lists of up to eight such
// texts, null and empty ones among them.
//
//   LANYARDARGS_RANDOM_SEED=<n>     repeat a run: its seed is printed first
//   LANYARDARGS_RANDOM_SECONDS=<s>  how long to run (the build sets the
//                                   default: longer where the suite is short)
//
// A difference stops the run and names the seed, the input's units and both
// results' bytes. Where the libFuzzer target can't be built (Windows, GCC)
// this is the search that runs.

#include "utf8reference.h"

#include <LanyardArgs.h>

#include <QtTest/QtTest>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#ifndef LANYARDARGS_RANDOM_DEFAULT_SECONDS
#define LANYARDARGS_RANDOM_DEFAULT_SECONDS 15
#endif

using Kestrio::Lanyard::details::ArgToString;

namespace {

// The number an environment variable holds, or `fallback` where it is not
// set. A value that is not a whole number stops the run, naming it.
bool numberFromEnvironment(const char *name, unsigned long long fallback, unsigned long long &value,
                           QByteArray &error)
{
    const QByteArray text = qgetenv(name);
    if (text.isEmpty()) {
        value = fallback;
        return true;
    }
    bool ok = false;
    value = text.toULongLong(&ok);
    if (!ok)
        error = QByteArray(name) + "='" + text + "' is not a whole number";
    return ok;
}

class Generator
{
public:
    explicit Generator(std::uint32_t seed) : m_random(seed) { }

    QString text()
    {
        QString out;
        const int length = this->length();
        out.reserve(length + 1);
        while (out.size() < length)
            appendUnits(out);
        return out;
    }

    QStringList list()
    {
        QStringList out;
        const int count = int(below(9));
        for (int i = 0; i < count; ++i) {
            switch (below(10)) {
            case 0:
                out.append(QString());
                break;
            case 1:
                out.append(QStringLiteral(""));
                break;
            default:
                out.append(shortText());
                break;
            }
        }
        return out;
    }

    bool coin() { return below(2) == 0; }

private:
    std::uint32_t below(std::uint32_t bound)
    {
        return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(m_random);
    }
    std::uint32_t between(std::uint32_t low, std::uint32_t high)
    {
        return std::uniform_int_distribution<std::uint32_t>(low, high)(m_random);
    }

    // Mostly short, now and then long: most faults show in a few units, and
    // a long text crosses Qt's internal blocks.
    int length()
    {
        const std::uint32_t pick = below(100);
        if (pick < 5)
            return 0;
        if (pick < 55)
            return int(between(1, 8));
        if (pick < 90)
            return int(between(9, 64));
        return int(between(65, 1000));
    }

    QString shortText()
    {
        QString out;
        const int length = int(below(12));
        while (out.size() < length)
            appendUnits(out);
        return out;
    }

    void appendUnits(QString &out)
    {
        static const char16_t edges[] = { 0x7F,   0x80,   0x7FF,  0x800, 0xD7FF,
                                          0xE000, 0xFFFD, 0xFFFE, 0xFFFF };
        static const char32_t astralEdges[] = { 0x10000, 0x1F600, 0xFFFFF, 0x100000, 0x10FFFF };
        const std::uint32_t pick = below(100);
        if (pick < 20)
            out += QChar(char16_t(between(0x20, 0x7E)));
        else if (pick < 28)
            out += QLatin1Char(';');
        else if (pick < 34)
            out += QChar(char16_t(0));
        else if (pick < 38)
            out += QChar(char16_t(between(1, 0x1F)));
        else if (pick < 48)
            out += QChar(char16_t(between(0x80, 0x7FF)));
        else if (pick < 58)
            out += QChar(char16_t(coin() ? between(0x800, 0xD7FF) : between(0xE000, 0xFFFF)));
        else if (pick < 64)
            out += QChar(edges[below(sizeof(edges) / sizeof(edges[0]))]);
        else if (pick < 76)
            appendPair(out, char32_t(between(0x10000, 0x10FFFF)));
        else if (pick < 80)
            appendPair(out, astralEdges[below(sizeof(astralEdges) / sizeof(astralEdges[0]))]);
        else if (pick < 90)
            out += QChar(char16_t(
                    between(0xD800, 0xDBFF))); // a high surrogate, lone unless a low one follows
        else
            out += QChar(char16_t(
                    between(0xDC00, 0xDFFF))); // a low surrogate, lone unless after a high one
    }

    static void appendPair(QString &out, char32_t codePoint)
    {
        out += QChar(QChar::highSurrogate(codePoint));
        out += QChar(QChar::lowSurrogate(codePoint));
    }

    std::mt19937 m_random;
};

QByteArray unitsOf(const QString &text)
{
    QByteArray out;
    for (const QChar unit : text)
        out += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0') + ' ';
    return out.trimmed();
}

QByteArray unitsOf(const QStringList &values)
{
    QByteArray out = "list of " + QByteArray::number(values.size()) + ":";
    for (const QString &value : values)
        out += value.isNull() ? QByteArray(" [null]") : " [" + unitsOf(value) + "]";
    return out;
}

QByteArray bytesOf(const std::string &bytes)
{
    return QByteArray::fromStdString(bytes).toHex(' ');
}

} // namespace

class TestDifferential : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void randomTextsAndLists()
    {
        unsigned long long seed = 0;
        unsigned long long seconds = 0;
        QByteArray error;
        QVERIFY2(numberFromEnvironment("LANYARDARGS_RANDOM_SEED", std::random_device()(), seed,
                                       error),
                 error.constData());
        QVERIFY2(numberFromEnvironment("LANYARDARGS_RANDOM_SECONDS",
                                       LANYARDARGS_RANDOM_DEFAULT_SECONDS, seconds, error),
                 error.constData());
        const std::uint32_t seed32 = std::uint32_t(seed);
        // Printed before the run, so that a crash can be repeated too.
        std::fprintf(
                stderr,
                "tst_differential: seed %lu for %llu s (LANYARDARGS_RANDOM_SEED=%lu repeats it)\n",
                static_cast<unsigned long>(seed32), seconds, static_cast<unsigned long>(seed32));
        std::fflush(stderr);

        Generator generate(seed32);
        const QByteArray where = "seed " + QByteArray::number(seed32) + ", input ";
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        long long texts = 0;
        long long lists = 0;
        do {
            // A batch between looks at the clock.
            for (int i = 0; i < 256; ++i) {
                if (generate.coin()) {
                    const QString text = generate.text();
                    const std::string expected = Utf8Reference::encode(text);
                    const std::string actual = ArgToString(text);
                    if (actual != expected)
                        QFAIL(QByteArray(where + QByteArray::number(texts + lists) + ", text ["
                                         + unitsOf(text) + "]: expected " + bytesOf(expected)
                                         + ", got " + bytesOf(actual))
                                      .constData());
                    ++texts;
                } else {
                    const QStringList values = generate.list();
                    const std::string expected = Utf8Reference::join(values);
                    const std::string actual = ArgToString(values);
                    if (actual != expected)
                        QFAIL(QByteArray(where + QByteArray::number(texts + lists) + ", "
                                         + unitsOf(values) + ": expected " + bytesOf(expected)
                                         + ", got " + bytesOf(actual))
                                      .constData());
                    ++lists;
                }
            }
        } while (std::chrono::steady_clock::now() < end);
        std::fprintf(stderr, "tst_differential: %lld texts and %lld lists matched\n", texts, lists);
        QVERIFY(texts > 0 && lists > 0);
    }
};

QTEST_APPLESS_MAIN(TestDifferential)
#include "tst_differential.moc"
