// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// Finding unpaired surrogates in UTF-16 text, measuring its UTF-8 length,
// and writing its UTF-8 with '?' for each unpaired surrogate. Internal to
// the library; its test includes it too, once as it is and once with
// LANYARDARGS_SCAN_WITHOUT_SSE2 defined, which takes the portable loops
// that builds without SSE2 (32-bit x86, other processors) use.

#ifndef LANYARDARGS_UTF8WRITER_H
#define LANYARDARGS_UTF8WRITER_H

#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtCore/qalgorithms.h>

#include <cstring>

#if defined(__SSE2__) && !defined(LANYARDARGS_SCAN_WITHOUT_SSE2)
#include <emmintrin.h>
#endif

namespace Kestrio {
namespace Lanyard {
namespace details {
// Of internal linkage: a test builds both ways of scanning into one program.
namespace {

constexpr bool isHighSurrogate(char16_t unit)
{
    return (unit & 0xFC00) == 0xD800;
}
constexpr bool isLowSurrogate(char16_t unit)
{
    return (unit & 0xFC00) == 0xDC00;
}

// Text is looked at in groups of 8 units, and longer text in blocks of 16
// groups, without a branch per unit. Each group is checked together with
// the unit after it.
constexpr int groupUnits = 8;
constexpr int blockUnits = 16 * groupUnits;

#if defined(__SSE2__) && !defined(LANYARDARGS_SCAN_WITHOUT_SSE2)
// SSE2 is part of x86-64: a group is a vector.
inline __m128i loadGroup(const char16_t *units)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(units));
}

// Where in the group a high surrogate is followed by no low one, or a low
// surrogate follows no high one: all ones in those lanes.
inline __m128i unpairedInGroup(const char16_t *units)
{
    const __m128i surrogateBits = _mm_set1_epi16(short(0xFC00));
    const __m128i isHigh = _mm_cmpeq_epi16(_mm_and_si128(loadGroup(units), surrogateBits),
                                           _mm_set1_epi16(short(0xD800)));
    const __m128i nextIsLow = _mm_cmpeq_epi16(_mm_and_si128(loadGroup(units + 1), surrogateBits),
                                              _mm_set1_epi16(short(0xDC00)));
    return _mm_xor_si128(isHigh, nextIsLow);
}

bool groupHasUnpairedSurrogate(const char16_t *units)
{
    return _mm_movemask_epi8(unpairedInGroup(units)) != 0;
}

// Kept out of line: only blocks with a unit from U+8000 up need it, and the
// scan of the others stays lean.
Q_NEVER_INLINE bool blockHasUnpairedSurrogate(const char16_t *units)
{
    __m128i found = unpairedInGroup(units);
    for (int at = groupUnits; at < blockUnits; at += groupUnits)
        found = _mm_or_si128(found, unpairedInGroup(units + at));
    return _mm_movemask_epi8(found) != 0;
}

// Whether a unit of the block, or the unit after it, is from U+8000 up:
// where none is, the block holds no surrogate.
bool blockMayHoldSurrogates(const char16_t *units)
{
    const auto load = [units](int at) { return loadGroup(units + at); };
    // The OR of all 16 groups, laid out as the tree it is.
    // clang-format off
    const __m128i any = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_or_si128(load(0), load(8)), _mm_or_si128(load(16), load(24))),
                         _mm_or_si128(_mm_or_si128(load(32), load(40)), _mm_or_si128(load(48), load(56)))),
            _mm_or_si128(_mm_or_si128(_mm_or_si128(load(64), load(72)), _mm_or_si128(load(80), load(88))),
                         _mm_or_si128(_mm_or_si128(load(96), load(104)), _mm_or_si128(load(112), load(120)))));
    // clang-format on
    // The top bit of each unit is the top bit of its second byte. The unit
    // after the block counts too: it may be the low half that a high one
    // at the block's end lacks, or a lone low surrogate.
    return (_mm_movemask_epi8(any) & 0xAAAA) != 0 || (units[blockUnits] & 0x8000) != 0;
}
#else
// Loops of a fixed length in 16-bit lanes, which compilers turn into vector
// code where they can.
template<int Units>
bool unitsHaveUnpairedSurrogate(const char16_t *units)
{
    char16_t found = 0;
    for (int at = 0; at < Units; ++at)
        found |= char16_t(isHighSurrogate(units[at]) != isLowSurrogate(units[at + 1]));
    return found != 0;
}

bool groupHasUnpairedSurrogate(const char16_t *units)
{
    return unitsHaveUnpairedSurrogate<groupUnits>(units);
}

Q_NEVER_INLINE bool blockHasUnpairedSurrogate(const char16_t *units)
{
    return unitsHaveUnpairedSurrogate<blockUnits>(units);
}

bool blockMayHoldSurrogates(const char16_t *units)
{
    char16_t any = 0;
    for (int at = 0; at <= blockUnits; ++at)
        any |= units[at];
    return (any & 0x8000) != 0;
}
#endif

// Whether text holds a surrogate that is not half of a pair. Text is
// well-formed exactly when each unit but the last is a high surrogate just
// when the unit after it is a low one, the first unit is no low surrogate
// and the last no high one. Every unit is looked at once, a block or, in
// short text, a group at a time; the last one overlaps the one before it.
bool hasLoneSurrogate(QStringView text)
{
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    if (size == 0)
        return false;
    if (isLowSurrogate(units[0]) || isHighSurrogate(units[size - 1]))
        return true;
    if (size > blockUnits) {
        const auto blockHasLoneSurrogate = [](const char16_t *block) {
            return blockMayHoldSurrogates(block) && blockHasUnpairedSurrogate(block);
        };
        for (qsizetype i = 0; i + blockUnits < size; i += blockUnits) {
            if (blockHasLoneSurrogate(units + i))
                return true;
        }
        return blockHasLoneSurrogate(units + size - 1 - blockUnits);
    }
    if (size > groupUnits) {
        for (qsizetype i = 0; i + groupUnits < size; i += groupUnits) {
            if (groupHasUnpairedSurrogate(units + i))
                return true;
        }
        return groupHasUnpairedSurrogate(units + size - 1 - groupUnits);
    }
    for (qsizetype i = 0; i + 1 < size; ++i) {
        if (isHighSurrogate(units[i]) != isLowSurrogate(units[i + 1]))
            return true;
    }
    return false;
}

// The UTF-8 length of text in which every surrogate is taken as half of a
// pair, two bytes each, and whether the text holds a surrogate at all. For
// well-formed text that is its UTF-8 length; each unpaired surrogate, which
// becomes the one byte '?', counts one byte too many.
struct Utf8Measure
{
    quint64 bytes;
    bool surrogates;
};

#if defined(__SSE2__) && !defined(LANYARDARGS_SCAN_WITHOUT_SSE2)
// -1 in each lane whose unit is below U+0080, U+0800 or a surrogate, as
// the name says: each of those takes a byte fewer than three.
inline __m128i below80(__m128i group)
{
    return _mm_cmpeq_epi16(_mm_subs_epu16(group, _mm_set1_epi16(0x7F)), _mm_setzero_si128());
}
inline __m128i below800(__m128i group)
{
    return _mm_cmpeq_epi16(_mm_subs_epu16(group, _mm_set1_epi16(0x7FF)), _mm_setzero_si128());
}
inline __m128i surrogateLanes(__m128i group)
{
    return _mm_cmpeq_epi16(_mm_and_si128(group, _mm_set1_epi16(short(0xF800))),
                           _mm_set1_epi16(short(0xD800)));
}

// The sum of the 16-bit lanes, each from -48 to 0, as a sum of 32-bit lanes.
inline __m128i widened(__m128i lanes)
{
    return _mm_madd_epi16(lanes, _mm_set1_epi16(1));
}

inline qint64 sumOf(__m128i lanes)
{
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(lanes);
}

// The OR of the block's 128 units, lane by lane.
inline __m128i blockOr(const char16_t *units)
{
    const auto load = [units](int at) { return loadGroup(units + at); };
    // clang-format off
    return _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_or_si128(load(0), load(8)), _mm_or_si128(load(16), load(24))),
                         _mm_or_si128(_mm_or_si128(load(32), load(40)), _mm_or_si128(load(48), load(56)))),
            _mm_or_si128(_mm_or_si128(_mm_or_si128(load(64), load(72)), _mm_or_si128(load(80), load(88))),
                         _mm_or_si128(_mm_or_si128(load(96), load(104)), _mm_or_si128(load(112), load(120)))));
    // clang-format on
}

// Whether a lane of `lanes` has one of the bits of `bits` set.
inline bool anyBits(__m128i lanes, short bits)
{
    return _mm_movemask_epi8(
                   _mm_cmpeq_epi16(_mm_and_si128(lanes, _mm_set1_epi16(bits)), _mm_setzero_si128()))
            != 0xFFFF;
}

inline bool groupHasSurrogate(const char16_t *units)
{
    return _mm_movemask_epi8(surrogateLanes(loadGroup(units))) != 0;
}

// A group's bytes below three a unit, -1 a lane for each, where no unit
// of it reaches `Ceiling`: U+0800 (Latin and the like), U+8000 (no
// surrogate), or none.
enum class Ceiling { U0800, U8000, None };

template<Ceiling ceiling>
inline __m128i groupBelowThree(__m128i group)
{
    if (ceiling == Ceiling::U0800)
        return _mm_add_epi16(below80(group), _mm_set1_epi16(-1));
    if (ceiling == Ceiling::U8000)
        return _mm_add_epi16(below80(group), below800(group));
    return _mm_add_epi16(_mm_add_epi16(below80(group), below800(group)), surrogateLanes(group));
}

template<Ceiling ceiling>
inline __m128i blockBelowThree(const char16_t *units)
{
    __m128i lanes = _mm_setzero_si128();
    for (int at = 0; at < blockUnits; at += groupUnits)
        lanes = _mm_add_epi16(lanes, groupBelowThree<ceiling>(loadGroup(units + at)));
    return widened(lanes);
}

// Each block is told by the OR of its units: ASCII is counted whole, and
// the others a group at a time, in 16-bit lanes with only the tests that
// the block's largest bits call for. The lanes are added up in 32-bit ones
// after each block, and into the total after at most 2^16 blocks, before
// those could overflow.
inline Utf8Measure measureUtf8(QStringView text)
{
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    qint64 below = 0; // bytes below three a unit
    bool surrogate = false;
    qsizetype i = 0;
    while (size - i >= blockUnits) {
        const qsizetype blocks = qMin((size - i) / blockUnits, qsizetype(1) << 16);
        const qsizetype end = i + blocks * blockUnits;
        qint64 asciiBlocks = 0;
        __m128i sum = _mm_setzero_si128();
        __m128i any = _mm_setzero_si128(); // of the blocks that may hold surrogates
        for (; i < end; i += blockUnits) {
            const __m128i bits = blockOr(units + i);
            if (!anyBits(bits, short(0xFF80)))
                ++asciiBlocks;
            else if (!anyBits(bits, short(0xF800)))
                sum = _mm_add_epi32(sum, blockBelowThree<Ceiling::U0800>(units + i));
            else if (!anyBits(bits, short(0x8000)))
                sum = _mm_add_epi32(sum, blockBelowThree<Ceiling::U8000>(units + i));
            else {
                __m128i lanes = _mm_setzero_si128();
                for (int at = 0; at < blockUnits; at += groupUnits) {
                    const __m128i group = loadGroup(units + i + at);
                    any = _mm_or_si128(any, surrogateLanes(group));
                    lanes = _mm_add_epi16(lanes, groupBelowThree<Ceiling::None>(group));
                }
                sum = _mm_add_epi32(sum, widened(lanes));
            }
        }
        below += sumOf(sum) - 2 * blockUnits * asciiBlocks;
        surrogate = surrogate || _mm_movemask_epi8(any) != 0;
    }
    __m128i lanes = _mm_setzero_si128();
    __m128i any = _mm_setzero_si128();
    for (; size - i >= groupUnits; i += groupUnits) {
        const __m128i group = loadGroup(units + i);
        any = _mm_or_si128(any, surrogateLanes(group));
        lanes = _mm_add_epi16(lanes, groupBelowThree<Ceiling::None>(group));
    }
    below += sumOf(widened(lanes));
    surrogate = surrogate || _mm_movemask_epi8(any) != 0;
    for (; i < size; ++i) {
        const char16_t unit = units[i];
        const bool isSurrogate = (unit & 0xF800) == 0xD800;
        below -= int(unit < 0x80) + int(unit < 0x800) + int(isSurrogate);
        surrogate = surrogate || isSurrogate;
    }
    return { quint64(3 * qint64(size) + below), surrogate };
}
#else
inline bool groupHasSurrogate(const char16_t *units)
{
    char16_t found = 0;
    for (int at = 0; at < groupUnits; ++at)
        found |= char16_t((units[at] & 0xF800) == 0xD800);
    return found != 0;
}

inline Utf8Measure measureUtf8(QStringView text)
{
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    quint64 bytes = 0;
    bool surrogate = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        const bool isSurrogate = (unit & 0xF800) == 0xD800;
        bytes += 3 - unsigned(unit < 0x80) - unsigned(unit < 0x800) - unsigned(isSurrogate);
        surrogate = surrogate || isSurrogate;
    }
    return { bytes, surrogate };
}
#endif

// Whether units[at] is an unpaired surrogate: a high one that no low one
// follows, or a low one that no high one precedes.
inline bool isLoneAt(const char16_t *units, qsizetype size, qsizetype at)
{
    const char16_t unit = units[at];
    if (isHighSurrogate(unit))
        return at + 1 == size || !isLowSurrogate(units[at + 1]);
    if (isLowSurrogate(unit))
        return at == 0 || !isHighSurrogate(units[at - 1]);
    return false;
}

#if defined(__SSE2__) && !defined(LANYARDARGS_SCAN_WITHOUT_SSE2)
// All ones in the lanes of the group at units that hold an unpaired
// surrogate. units[-1] and units[8] are read too.
inline __m128i loneLanes(const char16_t *units)
{
    const __m128i halves = _mm_set1_epi16(short(0xFC00));
    const __m128i highBits = _mm_set1_epi16(short(0xD800));
    const __m128i lowBits = _mm_set1_epi16(short(0xDC00));
    const __m128i group = _mm_and_si128(loadGroup(units), halves);
    const __m128i high = _mm_cmpeq_epi16(group, highBits);
    const __m128i low = _mm_cmpeq_epi16(group, lowBits);
    const __m128i nextIsLow = _mm_cmpeq_epi16(_mm_and_si128(loadGroup(units + 1), halves), lowBits);
    const __m128i previousIsHigh =
            _mm_cmpeq_epi16(_mm_and_si128(loadGroup(units - 1), halves), highBits);
    return _mm_or_si128(_mm_andnot_si128(nextIsLow, high), _mm_andnot_si128(previousIsHigh, low));
}

inline int loneInGroup(const char16_t *units)
{
    // A lane is two bits of the mask: count the low one of each.
    unsigned bits = unsigned(_mm_movemask_epi8(loneLanes(units))) & 0x5555u;
    bits = (bits & 0x3333u) + ((bits >> 2) & 0x3333u);
    bits = (bits & 0x0F0Fu) + ((bits >> 4) & 0x0F0Fu);
    return int((bits & 0x00FFu) + (bits >> 8));
}
#else
inline int loneInGroup(const char16_t *units)
{
    int lone = 0;
    for (int at = 0; at < groupUnits; ++at) {
        const char16_t unit = units[at];
        lone += int((isHighSurrogate(unit) && !isLowSurrogate(units[at + 1]))
                    || (isLowSurrogate(unit) && !isHighSurrogate(units[at - 1])));
    }
    return lone;
}
#endif

// The number of unpaired surrogates in text, a group at a time where the
// units on either side of it are in the text; groups without a surrogate
// are passed over.
inline qint64 countLoneSurrogates(QStringView text)
{
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    qint64 lone = 0;
    qsizetype i = 0;
    while (i < size) {
        if (size - i >= groupUnits && !groupHasSurrogate(units + i)) {
            i += groupUnits;
        } else if (i > 0 && size - i > groupUnits) {
            lone += loneInGroup(units + i);
            i += groupUnits;
        } else {
            lone += qint64(isLoneAt(units, size, i));
            ++i;
        }
    }
    return lone;
}

// Text is written 32 units at a time where each unit takes one byte
// (ASCII, and unpaired surrogates as '?'), a group of 8 at a time where
// each unit of a group takes the same number of bytes, and unit by unit
// elsewhere. Whatever they hold, 32 units take at least 32 bytes of UTF-8,
// and a group at least 8: a unit takes one byte at least, a pair four.
constexpr int narrowUnits = 32;

#if defined(__SSE2__) && !defined(LANYARDARGS_SCAN_WITHOUT_SSE2)
// Writes the 32 units at units, narrowed to their low bytes, at out, and
// returns a mask of those that are not ASCII, bit k for units[k]. What it
// writes for those lies within the 32 units' own UTF-8.
inline quint32 narrowBlock(const char16_t *units, char *out)
{
    const __m128i a = loadGroup(units);
    const __m128i b = loadGroup(units + groupUnits);
    const __m128i c = loadGroup(units + 2 * groupUnits);
    const __m128i d = loadGroup(units + 3 * groupUnits);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(a, b));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 2 * groupUnits), _mm_packus_epi16(c, d));
    if (!anyBits(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)), short(0xFF80)))
        return 0;
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    const auto ascii = [&high](__m128i group) {
        return _mm_cmpeq_epi16(_mm_and_si128(group, high), _mm_setzero_si128());
    };
    const auto asciiFirst = quint32(_mm_movemask_epi8(_mm_packs_epi16(ascii(a), ascii(b))));
    const auto asciiSecond = quint32(_mm_movemask_epi8(_mm_packs_epi16(ascii(c), ascii(d))));
    return ~(asciiFirst | asciiSecond << 16);
}

// The same as narrowBlock() for a group of 8 units, and whether they are
// all ASCII.
inline bool narrowAsciiGroup(const char16_t *units, char *out)
{
    const __m128i group = loadGroup(units);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(group, group));
    return !anyBits(group, short(0xFF80));
}

// Writes the group at units if each of its units takes two bytes (U+0080
// to U+07FF), each three (U+0800 up, no surrogate), or it is four pairs,
// and returns the bytes written; otherwise 0, having written nothing.
// Three bytes a unit store 26 bytes: out has room for two more, those of
// the units after the group.
inline int writeUniformGroup(const char16_t *units, char *out)
{
    const __m128i group = loadGroup(units);
    const __m128i six = _mm_set1_epi16(0x3F);
    const __m128i trail = _mm_set1_epi16(0x80);
    const int ascii = _mm_movemask_epi8(below80(group));
    const int upTo7FF = _mm_movemask_epi8(below800(group));
    const int surrogates = _mm_movemask_epi8(surrogateLanes(group));
    if (ascii == 0 && upTo7FF == 0xFFFF) {
        const __m128i lead = _mm_or_si128(_mm_srli_epi16(group, 6), _mm_set1_epi16(0xC0));
        const __m128i last = _mm_or_si128(_mm_and_si128(group, six), trail);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                         _mm_or_si128(lead, _mm_slli_epi16(last, 8)));
        return 16;
    }
    if (upTo7FF == 0 && surrogates == 0) {
        // Each unit's three bytes in a 32-bit lane, then each two lanes'
        // six bytes together in their 64-bit lane.
        const __m128i lead = _mm_or_si128(_mm_srli_epi16(group, 12), _mm_set1_epi16(0xE0));
        const __m128i middle = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(group, 6), six), trail);
        const __m128i last = _mm_or_si128(_mm_and_si128(group, six), trail);
        const __m128i leadMiddle = _mm_or_si128(lead, _mm_slli_epi16(middle, 8));
        const __m128i keep = _mm_set_epi32(0, 0xFFFFFF, 0, 0xFFFFFF);
        const __m128i moved = _mm_set_epi32(0xFFFF, int(0xFF000000u), 0xFFFF, int(0xFF000000u));
        const auto six_bytes = [&](__m128i lanes) {
            return _mm_or_si128(_mm_and_si128(lanes, keep),
                                _mm_and_si128(_mm_srli_epi64(lanes, 8), moved));
        };
        const __m128i first = six_bytes(_mm_unpacklo_epi16(leadMiddle, last));
        const __m128i second = six_bytes(_mm_unpackhi_epi16(leadMiddle, last));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out), first);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 6), _mm_unpackhi_epi64(first, first));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 12), second);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 18), _mm_unpackhi_epi64(second, second));
        return 24;
    }
    const __m128i halves = _mm_and_si128(group, _mm_set1_epi16(short(0xFC00)));
    const int high = _mm_movemask_epi8(_mm_cmpeq_epi16(halves, _mm_set1_epi16(short(0xD800))));
    const int low = _mm_movemask_epi8(_mm_cmpeq_epi16(halves, _mm_set1_epi16(short(0xDC00))));
    if (high == 0x3333 && low == 0xCCCC) {
        // A pair in each 32-bit lane, its high half in the lane's low 16
        // bits: the code point, then its four bytes.
        const __m128i highHalf = _mm_and_si128(group, _mm_set1_epi32(0xFFFF));
        const __m128i lowHalf = _mm_srli_epi32(group, 16);
        const __m128i point = _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(highHalf, 10), lowHalf),
                                            _mm_set1_epi32(0x10000 - (0xD800 << 10) - 0xDC00));
        const __m128i six32 = _mm_set1_epi32(0x3F);
        const __m128i trail32 = _mm_set1_epi32(0x80);
        const __m128i byte0 = _mm_or_si128(_mm_srli_epi32(point, 18), _mm_set1_epi32(0xF0));
        const __m128i byte1 =
                _mm_or_si128(_mm_and_si128(_mm_srli_epi32(point, 12), six32), trail32);
        const __m128i byte2 = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(point, 6), six32), trail32);
        const __m128i byte3 = _mm_or_si128(_mm_and_si128(point, six32), trail32);
        const __m128i bytes =
                _mm_or_si128(_mm_or_si128(byte0, _mm_slli_epi32(byte1, 8)),
                             _mm_or_si128(_mm_slli_epi32(byte2, 16), _mm_slli_epi32(byte3, 24)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
        return 16;
    }
    return 0;
}
#else
inline quint32 narrowBlock(const char16_t *units, char *out)
{
    quint32 wide = 0;
    for (int at = 0; at < narrowUnits; ++at) {
        out[at] = char(units[at] & 0xFF);
        wide |= quint32(units[at] >= 0x80) << at;
    }
    return wide;
}

inline bool narrowAsciiGroup(const char16_t *units, char *out)
{
    char16_t any = 0;
    for (int at = 0; at < groupUnits; ++at) {
        any |= units[at];
        out[at] = char(units[at] & 0xFF);
    }
    return any < 0x80;
}

// Without SSE2 such groups are written unit by unit.
inline int writeUniformGroup(const char16_t *, char *)
{
    return 0;
}
#endif

// Writes the UTF-8 of the 32 units from units[i] on, at out, as long as
// each takes one byte, and returns how many it wrote: 32, or the place of
// the first unit that takes more. The units that are not ASCII are few
// in such text: each is looked at by itself.
inline qsizetype narrowOneByteBlock(const char16_t *units, qsizetype size, qsizetype i, char *out)
{
    for (quint32 wide = narrowBlock(units + i, out); wide != 0; wide &= wide - 1) {
        const int at = int(qCountTrailingZeroBits(wide));
        if (!isLoneAt(units, size, i + at))
            return at;
        out[at] = '?';
    }
    return narrowUnits;
}

// Writes the UTF-8 of text's first units at out as long as each takes one
// byte: ASCII, and unpaired surrogates as '?'. Returns how many it wrote;
// the unit after them, if any, takes more. out has room for one byte a
// unit.
inline qsizetype narrowOneByteUnits(QStringView text, char *out)
{
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (size - i >= narrowUnits) {
        const qsizetype narrowed = narrowOneByteBlock(units, size, i, out + i);
        i += narrowed;
        if (narrowed < narrowUnits)
            return i;
    }
    while (size - i >= groupUnits && narrowAsciiGroup(units + i, out + i))
        i += groupUnits;
    for (; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80)
            out[i] = char(unit);
        else if (isLoneAt(units, size, i))
            out[i] = '?';
        else
            break;
    }
    return i;
}

// Writes the unit at units[i] as UTF-8 at out, or the pair it starts, and
// returns the end of what it wrote; moves i past it.
inline char *writeUnit(const char16_t *units, qsizetype size, qsizetype &i, char *out)
{
    const char32_t unit = units[i++];
    if (unit < 0x80) {
        *out = char(unit);
        return out + 1;
    }
    if (unit < 0x800) {
        out[0] = char(0xC0 | (unit >> 6));
        out[1] = char(0x80 | (unit & 0x3F));
        return out + 2;
    }
    if ((unit & 0xF800) != 0xD800) {
        out[0] = char(0xE0 | (unit >> 12));
        out[1] = char(0x80 | ((unit >> 6) & 0x3F));
        out[2] = char(0x80 | (unit & 0x3F));
        return out + 3;
    }
    if (isHighSurrogate(char16_t(unit)) && i < size && isLowSurrogate(units[i])) {
        const char32_t point = 0x10000 + ((unit - 0xD800) << 10) + (units[i++] - 0xDC00);
        out[0] = char(0xF0 | (point >> 18));
        out[1] = char(0x80 | ((point >> 12) & 0x3F));
        out[2] = char(0x80 | ((point >> 6) & 0x3F));
        out[3] = char(0x80 | (point & 0x3F));
        return out + 4;
    }
    *out = '?';
    return out + 1;
}

// Writes text as UTF-8 at out, each unpaired surrogate as '?', and returns
// the end of what it wrote: measureUtf8()'s bytes less one for each
// unpaired surrogate, for which out has room. Each unit is encoded as the
// definition of UTF-8 has it; a high surrogate that a low one follows
// makes a character of four bytes with it. A group is written whole only
// where two units follow it, whose bytes the three-byte store may reach.
inline char *writeUtf8(QStringView text, char *out)
{
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        if (size - i >= narrowUnits) {
            const qsizetype narrowed = narrowOneByteBlock(units, size, i, out);
            i += narrowed;
            out += narrowed;
            if (narrowed == narrowUnits)
                continue;
        }
        // The next 16 units, before 32 are tried again.
        const qsizetype end = qMin(size, i + 2 * groupUnits);
        while (i < end) {
            if (end - i >= groupUnits && narrowAsciiGroup(units + i, out)) {
                i += groupUnits;
                out += groupUnits;
                continue;
            }
            if (end - i >= groupUnits && size - i >= groupUnits + 2) {
                const int bytes = writeUniformGroup(units + i, out);
                if (bytes > 0) {
                    i += groupUnits;
                    out += bytes;
                    continue;
                }
            }
            const qsizetype unitEnd = qMin(end, i + groupUnits);
            while (i < unitEnd)
                out = writeUnit(units, size, i, out);
        }
    }
    return out;
}

} // namespace
} // namespace details
} // namespace Lanyard
} // namespace Kestrio

#endif
