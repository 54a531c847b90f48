// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

#include <LanyardArgs.h>

#include "lonesurrogates.h"

#include <QtCore/QArrayData>
#include <QtCore/QByteArray>
#include <QtCore/QStringView>

#include <cstddef>
#include <limits>
#include <new>
#include <string>

namespace Kestrio {
namespace Lanyard {
namespace details {

namespace {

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

// Qt 5's UTF-8 encoder writes '?' for an unpaired surrogate; Qt 6's has
// changed what it makes of one between releases (6.11 drops it), and a
// distribution upgrades Qt under an installed library. The Qt 6 library
// writes the '?' itself, so that the result is the same on every Qt.
constexpr bool replaceLoneSurrogates = QT_VERSION_MAJOR >= 6;

QByteArray toUtf8(QStringView text)
{
    if (replaceLoneSurrogates && hasLoneSurrogate(text))
        return withLoneSurrogatesReplaced(text).toUtf8();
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

// The length of the joined text, counted without the overflow of Qt's
// join, which adds the lengths in its own size type.
qint64 joinedUnits(const QStringList &values)
{
    qint64 units = values.isEmpty() ? 0 : values.size() - 1;
    for (const QString &value : values)
        units += value.size();
    return units;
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

} // namespace

std::string ArgToString(const QString &value)
{
    if (oneGoLimitReachable && value.size() > maxUnitsInOneGo())
        return longTextToStdString(value);
    if (replaceLoneSurrogates && hasLoneSurrogate(value))
        return withLoneSurrogatesReplaced(value).toStdString();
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

} // namespace details
} // namespace Lanyard
} // namespace Kestrio
