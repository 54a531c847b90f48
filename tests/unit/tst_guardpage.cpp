// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// No read before a text's first unit or past its last. Texts are placed
// right against a page that can't be read (PROT_NONE), once ending where it
// starts and once starting where one ends, and given to the library as
// QString::fromRawData() over those units; a read beyond them stops the
// test with SIGSEGV. Through the library, and through its writer's own
// functions in this build's form, the portable ones and the SSE2 form that
// 32-bit x86 builds without SSE2 have built apart, at every length up to a
// few blocks and with wide units, pairs and lone halves at the edges.

#include "utf8writer.h"
#include "lonesurrogates_portable.h"
#ifdef LANYARDARGS_HAVE_SSE2_FORM
#include "utf8writer_sse2.h"
#endif
#include "utf8reference.h"

#include <LanyardArgs.h>

#include <QtTest/QtTest>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

using Kestrio::Lanyard::details::ArgToString;

namespace {

// Pages with one that can't be read before them and one after.
class GuardedPages
{
public:
    explicit GuardedPages(std::size_t pages)
        : m_page(std::size_t(sysconf(_SC_PAGESIZE))),
          m_pages(pages)
    {
        void *at = mmap(nullptr, (pages + 2) * m_page, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED)
            return;
        m_base = static_cast<char *>(at);
        if (mprotect(m_base, m_page, PROT_NONE) != 0
            || mprotect(m_base + (pages + 1) * m_page, m_page, PROT_NONE) != 0) {
            munmap(m_base, (m_pages + 2) * m_page);
            m_base = nullptr;
        }
    }
    ~GuardedPages()
    {
        if (m_base)
            munmap(m_base, (m_pages + 2) * m_page);
    }
    GuardedPages(const GuardedPages &) = delete;
    GuardedPages &operator=(const GuardedPages &) = delete;

    bool isValid() const { return m_base != nullptr; }
    // Room for `units`, their first unit right after the page before.
    char16_t *atStart() const { return reinterpret_cast<char16_t *>(m_base + m_page); }
    // Room for `units`, their last unit right before the page after.
    char16_t *atEnd(std::size_t units) const
    {
        return reinterpret_cast<char16_t *>(m_base + (m_pages + 1) * m_page) - units;
    }
    std::size_t units() const { return m_pages * m_page / sizeof(char16_t); }

private:
    std::size_t m_page;
    std::size_t m_pages;
    char *m_base = nullptr;
};

QString hexOf(const std::string &bytes)
{
    return QString::fromLatin1(QByteArray(bytes.data(), int(bytes.size())).toHex(' '));
}

// What is wrong with the conversions of the units at `units`, or an empty
// string.
QString faultAt(const char16_t *units, int size)
{
    const QString copy(reinterpret_cast<const QChar *>(units), size);
    const std::string expected = Utf8Reference::encode(copy);

    const QString raw = QString::fromRawData(reinterpret_cast<const QChar *>(units), size);
    const std::string library = ArgToString(raw);
    if (library != expected)
        return QStringLiteral("the library gives %1, not %2").arg(hexOf(library), hexOf(expected));
    const QStringList list{ raw, raw };
    if (ArgToString(list) != expected + ';' + expected)
        return QStringLiteral("the library joins the list wrongly");

    const auto check = [&](const char *name, quint64 (*length)(const char16_t *, const char16_t *),
                           char *(*write)(const char16_t *, const char16_t *, char *),
                           char *(*narrow)(const char16_t *, const char16_t *, char *)) {
        const quint64 bytes = length(units, units + size);
        if (bytes != expected.size())
            return QStringLiteral("%1 measures %2 bytes").arg(QLatin1String(name)).arg(bytes);
        std::string out(std::size_t(bytes), '\0');
        char *end = (bytes == quint64(size) ? narrow : write)(units, units + size, &out[0]);
        if (std::size_t(end - out.data()) != expected.size() || out != expected)
            return QStringLiteral("%1 writes %2").arg(QLatin1String(name), hexOf(out));
        return QString();
    };
    using namespace Kestrio::Lanyard::details;
    QString fault = check(
            "this build's writer",
            [](const char16_t *b, const char16_t *e) { return utf8Length(b, e); },
            [](const char16_t *b, const char16_t *e, char *o) { return writeUtf8(b, e, o); },
            [](const char16_t *b, const char16_t *e, char *o) { return narrowOneByte(b, e, o); });
    if (fault.isEmpty())
        fault = check("the portable writer", portableUtf8Length, portableWriteUtf8,
                      portableNarrowOneByte);
    if (fault.isEmpty())
        fault = check("the portable writer in words", wordsUtf8Length, wordsWriteUtf8,
                      wordsNarrowOneByte);
#ifdef LANYARDARGS_HAVE_SSE2_FORM
    if (fault.isEmpty() && __builtin_cpu_supports("sse2"))
        fault = check(
                "the SSE2 form built apart",
                [](const char16_t *b, const char16_t *e) {
                    return sse2::utf8Length(b, e, nullptr);
                },
                [](const char16_t *b, const char16_t *e, char *o) {
                    return sse2::writeUtf8(b, e, o);
                },
                [](const char16_t *b, const char16_t *e, char *o) {
                    return sse2::narrowOneByte(b, e, o, true);
                });
#endif
    return fault;
}

} // namespace

class TestGuardPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void againstGuard_data();
    void againstGuard();
};

void TestGuardPage::againstGuard_data()
{
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("edge");

    const QString ascii(QLatin1Char('a'));
    const QString latin(QChar(0x00E9));
    const QString pair = QStringLiteral("\U0001F600");
    const QString lowHalf(QChar(0xDC00));
    const QString highHalf(QChar(0xD800));
    const QString widths = QString(QChar(0x20AC)) + latin + ascii;
    QTest::newRow("ASCII") << ascii << ascii;
    QTest::newRow("U+00E9") << latin << latin;
    QTest::newRow("ASCII, U+00E9 at the edges") << ascii << latin;
    QTest::newRow("pairs") << pair << pair;
    QTest::newRow("ASCII, lone low half at the edges") << ascii << lowHalf;
    QTest::newRow("ASCII, lone high half at the edges") << ascii << highHalf;
    QTest::newRow("U+00E9, lone high half at the edges") << latin << highHalf;
    QTest::newRow("U+20AC, U+00E9 and ASCII, pairs at the edges") << widths << pair;
    QTest::newRow("pairs and spaces") << pair + QLatin1Char(' ') << pair;
}

void TestGuardPage::againstGuard()
{
    // The background repeated, the edge unit first and last.
    QFETCH(QString, background);
    QFETCH(QString, edge);

    GuardedPages pages(2);
    if (!pages.isValid()) {
        // QTest::qSkip(): QSKIP without its variadic arguments is what
        // pedantic Clang warns about under Qt 5.
        QTest::qSkip("mmap() or mprotect() refused the guard pages", __FILE__, __LINE__);
        return;
    }
    for (int size = 0; size <= 200; ++size) {
        QString text;
        while (text.size() < size)
            text += background;
        text.truncate(size);
        if (size > 0) {
            text[0] = edge.at(0);
            text[size - 1] = edge.at(edge.size() - 1);
        }
        for (const bool atStart : { true, false }) {
            char16_t *units = atStart ? pages.atStart() : pages.atEnd(std::size_t(size));
            std::memcpy(units, text.constData(), std::size_t(size) * sizeof(char16_t));
            const QString fault = faultAt(units, size);
            QVERIFY2(fault.isEmpty(),
                     qPrintable(QStringLiteral("%1 units %2 a guard page: %3")
                                        .arg(size)
                                        .arg(QLatin1String(atStart ? "after" : "before"), fault)));
        }
    }
}

QTEST_APPLESS_MAIN(TestGuardPage)
#include "tst_guardpage.moc"
