// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

#include <LanyardArgs.h>

#include <QtCore/QArrayData>
#include <QtCore/QByteArray>
#include <QtCore/QStringView>
#if QT_VERSION_MAJOR >= 6
#include "utf8writer.h"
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
// installed library. The library writes the UTF-8 itself (writeUtf8() in
// utf8writer.h), each unpaired surrogate as '?', the same bytes with
// every Qt: a pass measures the text's UTF-8 length, the result is
// allocated at that length, the call's one allocation, and the text is
// written into it.
//
// Text of one byte a unit, ASCII with unpaired surrogates at most, is
// written as it is read, without the measuring pass, and so read from
// memory once (joinedToStdString() below).
#ifdef LANYARDARGS_TEST_PIECE_UNITS
constexpr qsizetype stackUnits = LANYARDARGS_TEST_PIECE_UNITS;
constexpr qsizetype probeUnits = LANYARDARGS_TEST_PIECE_UNITS / 2;
#else
constexpr qsizetype stackUnits = 2048;
constexpr qsizetype probeUnits = 128;
#endif

// The result, of at most `length` bytes, written by write(out), which
// returns how many it wrote. A length that no std::string can hold (past a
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
#if defined(__cpp_lib_string_resize_and_overwrite) \
        && __cpp_lib_string_resize_and_overwrite >= 202110L
    result.resize_and_overwrite(size, [&write](char *out, std::size_t) { return write(out); });
#else
    result.resize(size);
    result.resize(write(&result[0]));
#endif
    return result;
}

std::size_t written(const char *from, const char *to)
{
    return std::size_t(to - from);
}

// The UTF-8 length of text, each unpaired surrogate as the one byte '?'.
quint64 utf8Length(QStringView text)
{
    const Utf8Measure measured = measureUtf8(text);
    if (!measured.surrogates || !hasLoneSurrogate(text))
        return measured.bytes;
    return measured.bytes - quint64(countLoneSurrogates(text));
}

// A text, as a list of one element, so that texts and lists take the same
// way through the functions below.
struct OneText
{
    QStringView text;
    qsizetype size() const { return 1; }
    QStringView at(qsizetype) const { return text; }
};

// Where a conversion stands in the elements: a unit of one of them.
struct Place
{
    qsizetype element;
    qsizetype unit;
};

// The UTF-8 length of the joined elements from `from` on.
template<typename Values>
quint64 utf8LengthFrom(const Values &values, Place from)
{
    quint64 length = quint64(values.size() - 1 - from.element);
    length += utf8Length(QStringView(values.at(from.element)).sliced(from.unit));
    for (qsizetype i = from.element + 1; i < values.size(); ++i)
        length += utf8Length(values.at(i));
    return length;
}

// Writes the joined elements from `from` on as UTF-8 at out.
template<typename Values>
char *writeUtf8From(const Values &values, Place from, char *out)
{
    out = writeUtf8(QStringView(values.at(from.element)).sliced(from.unit), out);
    for (qsizetype i = from.element + 1; i < values.size(); ++i) {
        *out++ = ';';
        out = writeUtf8(values.at(i), out);
    }
    return out;
}

// Writes the joined elements at out as long as each unit takes one byte,
// and returns where the first that takes more stands, or the end; `bytes`
// is how many it wrote. out has room for one byte a unit. No unit after
// that place pairs with one before it, which is ASCII or unpaired.
template<typename Values>
Place narrowOneByte(const Values &values, char *out, std::size_t &bytes)
{
    bytes = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out[bytes++] = ';';
        const QStringView value = values.at(i);
        const qsizetype narrowed = narrowOneByteUnits(value, out + bytes);
        bytes += std::size_t(narrowed);
        if (narrowed < value.size())
            return { i, narrowed };
    }
    return { values.size(), 0 };
}

// The joined elements, `units` units long, as UTF-8. Text of one byte a
// unit is narrowed as it is read: up to 2048 units into a buffer on the
// stack, longer text straight into a result allocated at one byte a unit
// where its first and its last 128 units take one byte each. Where a unit
// takes more, the rest is measured and written after the narrowed start,
// in a result made at its length, the start copied in from the stack, or
// from the first result: a second allocation, for long text that starts
// and ends with one byte a unit and holds wider units between. Other text
// is measured and written.
template<typename Values>
std::string joinedToStdString(const Values &values, qint64 units)
{
    std::size_t bytes = 0;
    Place stop{ 0, 0 };
    const auto withRest = [&](const char *start) {
        return resultOfLength(quint64(bytes) + utf8LengthFrom(values, stop), [&](char *out) {
            std::memcpy(out, start, bytes);
            return written(out, writeUtf8From(values, stop, out + bytes));
        });
    };
    if (units <= stackUnits) {
        char start[stackUnits];
        stop = narrowOneByte(values, start, bytes);
        if (stop.element == values.size())
            return std::string(start, bytes);
        return withRest(start);
    }
    const auto oneByte = [](QStringView part) {
        char probe[probeUnits];
        return narrowOneByteUnits(part, probe) == part.size();
    };
    const QStringView first = values.at(0);
    const QStringView last = values.at(values.size() - 1);
    if (!oneByte(first.first(qMin(first.size(), probeUnits)))
        || !oneByte(last.last(qMin(last.size(), probeUnits))))
        return resultOfLength(utf8LengthFrom(values, stop), [&](char *out) {
            return written(out, writeUtf8From(values, stop, out));
        });
    std::string result = resultOfLength(quint64(units), [&](char *out) {
        stop = narrowOneByte(values, out, bytes);
        return bytes;
    });
    if (stop.element == values.size())
        return result;
    return withRest(result.data());
}

std::string textToStdString(const QString &text)
{
    if (text.isEmpty())
        return std::string();
    return joinedToStdString(OneText{ text }, text.size());
}

// The same bytes as encoding the joined text: the separator is a character
// of its own between every two elements, so no surrogate pair forms across
// an element's edge, and a lone surrogate at an edge stays lone.
std::string listToStdString(const QStringList &values)
{
    if (values.size() <= 1)
        return values.isEmpty() ? std::string() : textToStdString(values.first());
    return joinedToStdString(values, joinedUnits(values));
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
