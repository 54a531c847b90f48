// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

#include <LanyardArgs.h>

#include <QtCore/QArrayData>
#include <QtCore/QByteArray>
#include <QtCore/QStringView>
#if QT_VERSION_MAJOR >= 6
#include "lonesurrogates.h"

#include <QtCore/QStringEncoder>
#endif

#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace Kestrio {
namespace Lanyard {
namespace details {

namespace {

// The length of the joined text, counted without the overflow of Qt's
// join, which adds the lengths in its own size type.
qint64 joinedUnits(const QStringList &values)
{
    qint64 units = values.isEmpty() ? 0 : values.size() - 1;
    for (const QString &value : values)
        units += value.size();
    return units;
}

#if QT_VERSION_MAJOR < 6
// Qt's sizes: int in Qt 5, qsizetype in Qt 6.
using QtSize = decltype(QByteArray().size());

// What a QByteArray's block holds besides its bytes: the QArrayData header
// (which Qt 6 aligns to std::max_align_t) and a terminating zero.
constexpr std::size_t alignedHeaderSize = (sizeof(QArrayData) + alignof(std::max_align_t) - 1)
        / alignof(std::max_align_t) * alignof(std::max_align_t);
constexpr qint64 blockOverhead =
        qint64(QT_VERSION_MAJOR >= 6 ? alignedHeaderSize : sizeof(QArrayData)) + 1;

// Qt's UTF-8 encoder starts from a QByteArray of three bytes per UTF-16
// unit, and a QByteArray's block holds at most as many bytes as Qt's size
// type counts. Past this many units Qt raises std::bad_alloc at once,
// whatever memory is free.
constexpr qint64 qtMaxUnitsInOneGo =
        (qint64(std::numeric_limits<QtSize>::max()) - blockOverhead) / 3;

// A test build of this file can set the two lengths of the long path low
// (LANYARDARGS_TEST_ONE_GO_UNITS, LANYARDARGS_TEST_PIECE_UNITS), so that a
// text of a few hundred units takes it, in several pieces, with every Qt and
// on every system. The library itself never sets them.
#ifdef LANYARDARGS_TEST_ONE_GO_UNITS
constexpr bool oneGoLimitReachable = true;
#else
// Where Qt counts in 32 bits (Qt 5; Qt 6 on 32-bit systems), or the process
// has a 32-bit address space, a text that fits in memory can pass the limit
// below. With 64-bit sizes it lies far beyond any memory a process can have,
// and Qt converts every text in one go: the long path below is left out.
constexpr bool oneGoLimitReachable =
        std::numeric_limits<QtSize>::digits <= 31 || std::numeric_limits<std::size_t>::digits <= 32;
#endif

// Up to this many units a text is converted in one go. Past it, Qt's limit
// or std::string's max_size() (2^30 - 1 bytes in 32-bit libstdc++) may be
// passed, where a one-go conversion would throw std::length_error for a
// result too long to hold. The long path measures the result first and
// reports that as exhausted memory, which it is.
qint64 maxUnitsInOneGo()
{
#ifdef LANYARDARGS_TEST_ONE_GO_UNITS
    return qMin(qint64(LANYARDARGS_TEST_ONE_GO_UNITS), qtMaxUnitsInOneGo);
#else
    return qMin(qtMaxUnitsInOneGo, qint64(std::string().max_size() / 3));
#endif
}

// Qt 5's UTF-8 encoder writes '?' for an unpaired surrogate itself.
QByteArray toUtf8(QStringView text)
{
    return text.toUtf8();
}

// Longer texts go through the same encoder in pieces of at most this many
// units, 3 MiB of UTF-8 at the most.
#ifdef LANYARDARGS_TEST_PIECE_UNITS
constexpr qsizetype pieceUnits = LANYARDARGS_TEST_PIECE_UNITS;
#else
constexpr qsizetype pieceUnits = qsizetype(1) << 20;
#endif

// Calls encode(piece) for consecutive pieces of text. A piece never ends on a
// high surrogate: alone at a piece's end it would become '?' even when the
// next piece starts with its low half. Every other unit's encoding depends
// on the unit alone, so the pieces give the bytes of the whole text, and a
// surrogate is unpaired in its piece exactly when it is in the text.
template<typename Encode>
void forEachPiece(QStringView text, Encode encode)
{
    while (!text.isEmpty()) {
        qsizetype units = qMin(text.size(), pieceUnits);
        if (units < text.size() && text.at(units - 1).isHighSurrogate())
            --units;
        encode(text.left(units));
        text = text.mid(units);
    }
}

quint64 utf8Length(QStringView text)
{
    quint64 length = 0;
    forEachPiece(text, [&length](QStringView piece) { length += quint64(toUtf8(piece).size()); });
    return length;
}

void appendUtf8(std::string &out, QStringView text)
{
    forEachPiece(text, [&out](QStringView piece) {
        const QByteArray utf8 = toUtf8(piece);
        out.append(utf8.constData(), std::size_t(utf8.size()));
    });
}

// The result is reserved at its exact length, measured by a first pass, so
// that it is the only large block the conversion holds. A length that no
// std::string can hold (past a 32-bit address space) is exhausted memory.
std::string reservedResult(quint64 length)
{
    std::string result;
    if (length > quint64(result.max_size()))
        throw std::bad_alloc();
    result.reserve(std::size_t(length));
    return result;
}

std::string longTextToStdString(QStringView text)
{
    std::string result = reservedResult(utf8Length(text));
    appendUtf8(result, text);
    return result;
}

// The same bytes as encoding the joined text: the separator is a character
// of its own between every two elements, so no surrogate pair forms across
// an element's edge, and a lone surrogate at an edge stays lone.
std::string longListToStdString(const QStringList &values)
{
    quint64 length = quint64(values.size() - 1);
    for (const QString &value : values)
        length += utf8Length(value);
    std::string result = reservedResult(length);
    for (QtSize i = 0; i < values.size(); ++i) {
        if (i > 0)
            result += ';';
        appendUtf8(result, values.at(i));
    }
    return result;
}
#else
// Qt 6's UTF-8 encoder has changed what it makes of an unpaired surrogate
// between releases (6.11 drops it), and a distribution upgrades Qt under an
// installed library. The library writes the '?' itself, so that the result
// is the same on every Qt: the encoder only ever sees well-formed text.
//
// A conversion measures the text's UTF-8 length first (lonesurrogates.h),
// allocates the result at that length, its one allocation, and has Qt's
// encoder write into it piece by piece. Each piece gets the room that the
// encoder's requiredSpace() asks for: in the result while that much is left,
// otherwise a buffer on the stack, copied in after checking that it fits.
// Nothing depends on how many bytes the encoder writes beyond that: a
// result whose bytes do not come out at the measured length is made again
// the plain way.

// Text goes to the encoder in pieces of at most this many units.
#ifdef LANYARDARGS_TEST_PIECE_UNITS
constexpr qsizetype pieceUnits = LANYARDARGS_TEST_PIECE_UNITS;
#else
constexpr qsizetype pieceUnits = 2048;
#endif
// The stack buffer for a piece near the result's end: 3 bytes a unit and
// some more, for whatever the encoder's requiredSpace() adds.
constexpr qsizetype spareBytes = 3 * pieceUnits + 64;
// Parts of a piece shorter than this are not worth a call of the encoder
// of their own.
#ifdef LANYARDARGS_TEST_PIECE_UNITS
constexpr qsizetype minimumPartUnits = 4;
#else
constexpr qsizetype minimumPartUnits = 256;
#endif

// Writes UTF-8 into a block of a known length. Well-formed text goes to the
// encoder straight from its storage; other text, and the elements of a list
// with their separators, are first copied into a stage of one piece, each
// unpaired surrogate as '?', so that the encoder sees well-formed pieces.
// A piece never ends on a high surrogate that a low one follows: the
// encoder is stateless, and the two halves of a pair go to it together.
class Utf8Writer
{
public:
    Utf8Writer(char *out, std::size_t size) : m_out(out), m_end(out + size) { }
    Utf8Writer(const Utf8Writer &) = delete;
    Utf8Writer &operator=(const Utf8Writer &) = delete;

    // A piece of ASCII is written as its UTF-8 directly: the low byte of
    // each unit, the same bytes with every Qt, at a fraction of the
    // encoder's cost. The piece is read from the cache the second time.
    void writeWellFormed(QStringView text)
    {
        flush();
        while (!text.isEmpty()) {
            qsizetype units = qMin(text.size(), pieceUnits);
            if (units < text.size() && isHighSurrogate(text.at(units - 1).unicode()))
                --units;
            const QStringView piece = text.first(units);
            if (m_ok && units <= m_end - m_out && isAscii(piece)) {
                narrowAscii(piece, m_out);
                m_out += units;
            } else {
                encode(piece);
            }
            text = text.sliced(units);
        }
    }

    void writeThroughStage(QStringView text)
    {
        qsizetype from = 0;
        while (from < text.size()) {
            const qsizetype written = copyReplacingLoneSurrogates(text, from, m_stage + m_staged,
                                                                  pieceUnits - m_staged);
            m_staged += written;
            // Full, or a pair that does not fit in what is left.
            if (m_staged == pieceUnits || written == 0)
                flush();
        }
    }

    void stage(char16_t unit)
    {
        if (m_staged == pieceUnits)
            flush();
        m_stage[m_staged++] = unit;
    }

    // Whether the bytes written fill the block exactly, and the encoder
    // found nothing wrong.
    bool finish()
    {
        flush();
        return m_ok && m_out == m_end && !m_encoder.hasError();
    }

private:
    void flush()
    {
        if (m_staged > 0)
            encode(QStringView(m_stage, m_staged));
        m_staged = 0;
    }

    // Near the result's end, where a piece's requiredSpace() no longer
    // fits, it goes in parts that do, as long as those are not short; the
    // last ones are written beside the result.
    void encode(QStringView piece)
    {
        if (!m_ok)
            return;
        qsizetype room = m_encoder.requiredSpace(piece.size());
        while (room > m_end - m_out) {
            qsizetype units = qMin(piece.size(), qsizetype(m_end - m_out) / 3 - 4);
            if (units < minimumPartUnits)
                break;
            if (isHighSurrogate(piece.at(units - 1).unicode()))
                --units;
            const qsizetype partRoom = m_encoder.requiredSpace(units);
            if (partRoom > m_end - m_out)
                break;
            m_out = m_encoder.appendToBuffer(m_out, piece.first(units));
            piece = piece.sliced(units);
            room = m_encoder.requiredSpace(piece.size());
        }
        if (room <= m_end - m_out) {
            m_out = m_encoder.appendToBuffer(m_out, piece);
            return;
        }
        if (room > spareBytes) {
            m_ok = false;
            return;
        }
        const char *end = m_encoder.appendToBuffer(m_spare, piece);
        const std::size_t bytes = std::size_t(end - m_spare);
        if (bytes > std::size_t(m_end - m_out)) {
            m_ok = false;
            return;
        }
        std::memcpy(m_out, m_spare, bytes);
        m_out += bytes;
    }

    QStringEncoder m_encoder{ QStringEncoder::Utf8, QStringConverter::Flag::Stateless };
    char *m_out;
    char *const m_end;
    bool m_ok = true;
    qsizetype m_staged = 0;
    char16_t m_stage[pieceUnits];
    char m_spare[spareBytes];
};

#ifdef LANYARDARGS_TEST_PIECE_UNITS
} // namespace
} // namespace details
} // namespace Lanyard
} // namespace Kestrio
// How often a test build with the library's source built in made a result
// the plain way: never, unless the encoder wrote other bytes than measured.
extern long lanyardargsTestPlainConversions;
long lanyardargsTestPlainConversions = 0;
namespace Kestrio {
namespace Lanyard {
namespace details {
namespace {
void countPlainConversion()
{
    ++lanyardargsTestPlainConversions;
}
#else
void countPlainConversion() { }
#endif

// The result, of `length` bytes, filled by write(out, length), which says
// whether it filled them. A length that no std::string can hold (past a
// 32-bit address space) is exhausted memory. With C++23's
// resize_and_overwrite() the bytes are written once; before it, resize()
// writes zeros first. The block that resize_and_overwrite() hands over is
// taken as `length` bytes long whatever size it is said to have: GCC 12's
// libstdc++ passes the capacity it rounded the length up to.
//
// The longest result is what std::string holds for a caller built as C++17
// too: in 32-bit libstdc++, max_size() is 2^30 - 1 before C++20, and twice
// that from C++20 on, where std::allocator lost its own max_size().
template<typename Write>
std::string resultOfLength(quint64 length, Write write)
{
    std::string result;
    const std::size_t maxBytes = qMin(
            result.max_size(), (std::size_t(std::numeric_limits<std::ptrdiff_t>::max()) - 1) / 2);
    if (length > quint64(maxBytes))
        throw std::bad_alloc();
    const std::size_t size = std::size_t(length);
    bool filled = false;
#if defined(__cpp_lib_string_resize_and_overwrite) \
        && __cpp_lib_string_resize_and_overwrite >= 202110L
    result.resize_and_overwrite(size, [&](char *out, std::size_t) {
        filled = write(out, size);
        return filled ? size : 0;
    });
#else
    result.resize(size);
    filled = write(&result[0], size);
#endif
    if (!filled) {
        countPlainConversion();
        result.clear();
    }
    return result;
}

// The UTF-8 length of text once each unpaired surrogate is '?', and how
// many unpaired surrogates it holds.
struct Measured
{
    quint64 bytes;
    qint64 lone;
};

Measured measure(QStringView text)
{
    const Utf8Measure measured = measureUtf8(text);
    const qint64 lone =
            measured.surrogates && hasLoneSurrogate(text) ? countLoneSurrogates(text) : 0;
    return { measured.bytes - quint64(lone), lone };
}

// A text of at most a piece, or a list whose joined text is no longer, is
// encoded in one go into a buffer on the stack with the room that
// requiredSpace() asks for, and the result is made from it, at its length.
// Nothing is measured first: with Stateless, the encoder's hasError() tells
// whether the text held an unpaired surrogate, and then the bytes are
// thrown away and the text is encoded again from a copy on the stack with
// '?' in place of each unpaired surrogate.
class OneGo
{
public:
    // Leaves the buffer as it is: OneGo() would fill it with zeros first.
    OneGo() { }
    // `stage`: where `text` lies when it is a list gathered on the stack,
    // which the repair may change; null for a text of the caller's. False
    // where requiredSpace() asks for more than the buffer.
    bool convert(QStringView text, char16_t *stage, std::string &result)
    {
        QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
        if (encoder.requiredSpace(text.size()) > spareBytes)
            return false;
        const char *end = encoder.appendToBuffer(m_spare, text);
        if (encoder.hasError()) {
            char16_t copy[pieceUnits];
            if (!stage)
                stage = copy;
            qsizetype from = 0;
            const qsizetype units = copyReplacingLoneSurrogates(text, from, stage, text.size());
            QStringEncoder again(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
            end = again.appendToBuffer(m_spare, QStringView(stage, units));
            if (from != text.size() || again.hasError())
                return false;
        }
        result.assign(m_spare, std::size_t(end - m_spare));
        return true;
    }

private:
    char m_spare[spareBytes];
};

std::string textToStdString(const QString &text)
{
    if (text.isEmpty())
        return std::string();
    if (text.size() <= pieceUnits) {
        std::string result;
        if (OneGo().convert(text, nullptr, result))
            return result;
    }
    const Measured measured = measure(text);
    std::string result = resultOfLength(measured.bytes, [&](char *out, std::size_t size) {
        // Well-formed, and as many bytes as units: all ASCII.
        if (measured.lone == 0 && measured.bytes == quint64(text.size())) {
            narrowAscii(text, out);
            return true;
        }
        Utf8Writer writer(out, size);
        if (measured.lone == 0)
            writer.writeWellFormed(text);
        else
            writer.writeThroughStage(text);
        return writer.finish();
    });
    if (result.size() != measured.bytes)
        return withLoneSurrogatesReplaced(text).toStdString();
    return result;
}

// The same bytes as encoding the joined text: the separator is a character
// of its own between every two elements, so no surrogate pair forms across
// an element's edge, and a lone surrogate at an edge stays lone. A list
// whose joined text fits in a piece is joined on the stack and converted in
// one go; longer ones are measured, and their elements of up to a piece are
// gathered in the stage with their separators, so that short ones go to
// the encoder together.
std::string listToStdString(const QStringList &values)
{
    if (values.size() <= 1)
        return values.isEmpty() ? std::string() : textToStdString(values.first());
    if (joinedUnits(values) <= pieceUnits) {
        char16_t stage[pieceUnits];
        qsizetype units = 0;
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QString &value = values.at(i);
            if (i > 0)
                stage[units++] = u';';
            std::memcpy(stage + units, value.utf16(), std::size_t(value.size()) * sizeof(char16_t));
            units += value.size();
        }
        std::string result;
        if (OneGo().convert(QStringView(stage, units), stage, result))
            return result;
    }
    quint64 length = quint64(values.size() - 1);
    bool ascii = true;
    for (const QString &value : values) {
        const Measured measured = measure(value);
        length += measured.bytes;
        ascii = ascii && measured.lone == 0 && measured.bytes == quint64(value.size());
    }
    std::string result = resultOfLength(length, [&](char *out, std::size_t size) {
        if (ascii) {
            for (qsizetype i = 0; i < values.size(); ++i) {
                if (i > 0)
                    *out++ = ';';
                narrowAscii(values.at(i), out);
                out += values.at(i).size();
            }
            return true;
        }
        Utf8Writer writer(out, size);
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i > 0)
                writer.stage(u';');
            const QString &value = values.at(i);
            if (value.size() > pieceUnits && !hasLoneSurrogate(value))
                writer.writeWellFormed(value);
            else
                writer.writeThroughStage(value);
        }
        return writer.finish();
    });
    if (result.size() != length)
        return textToStdString(values.join(QString(QLatin1Char(';'))));
    return result;
}
#endif

} // namespace

#if QT_VERSION_MAJOR >= 6
std::string ArgToString(const QString &value)
{
    return textToStdString(value);
}

std::string ArgToString(const QStringList &values)
{
    return listToStdString(values);
}
#else
std::string ArgToString(const QString &value)
{
    if (oneGoLimitReachable && value.size() > maxUnitsInOneGo())
        return longTextToStdString(value);
    return value.toStdString();
}

std::string ArgToString(const QStringList &values)
{
    if (oneGoLimitReachable && joinedUnits(values) > maxUnitsInOneGo())
        return longListToStdString(values);

    // Made on every call: a static separator would give the library global
    // data and a constructor that runs when the library is loaded.
    const QString separator(QLatin1Char(';'));
    const QString joined = values.join(separator);
    return ArgToString(joined);
}
#endif

} // namespace details
} // namespace Lanyard
} // namespace Kestrio
