// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// Finding and replacing unpaired surrogates in UTF-16 text. Internal to the
// library; its test includes it too, once as it is and once with
// LANYARDARGS_SCAN_WITHOUT_SSE2 defined, which takes the portable loops that
// builds without SSE2 (32-bit x86, other processors) use.

#ifndef LANYARDARGS_LONESURROGATES_H
#define LANYARDARGS_LONESURROGATES_H

#include <QtCore/QString>
#include <QtCore/QStringView>

#if defined(__SSE2__) && !defined(LANYARDARGS_SCAN_WITHOUT_SSE2)
#include <emmintrin.h>
#endif

namespace Kestrio {
namespace Lanyard {
namespace details {
// Of internal linkage: a test builds both ways of scanning into one program.
namespace {

constexpr bool isHighSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xD800; }
constexpr bool isLowSurrogate(char16_t unit) { return (unit & 0xFC00) == 0xDC00; }

// Text is looked at a block of 128 units at a time, without a branch per
// unit.
constexpr qsizetype blockUnits = 128;

// Whether one of the 128 units from `units` on is a high surrogate where the
// unit after it is no low one, or the other way round. Kept out of line:
// only blocks with a unit from U+8000 up need it, and the scan of the others
// stays lean.
#if defined(__SSE2__) && !defined(LANYARDARGS_SCAN_WITHOUT_SSE2)
// SSE2 is part of x86-64: 8 units a vector.
Q_NEVER_INLINE bool blockHasUnpairedSurrogate(const char16_t *units)
{
    const __m128i surrogateBits = _mm_set1_epi16(short(0xFC00));
    const __m128i high = _mm_set1_epi16(short(0xD800));
    const __m128i low = _mm_set1_epi16(short(0xDC00));
    __m128i found = _mm_setzero_si128();
    for (int at = 0; at < blockUnits; at += 8) {
        const __m128i unit = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at + 1));
        const __m128i isHigh = _mm_cmpeq_epi16(_mm_and_si128(unit, surrogateBits), high);
        const __m128i nextIsLow = _mm_cmpeq_epi16(_mm_and_si128(next, surrogateBits), low);
        found = _mm_or_si128(found, _mm_xor_si128(isHigh, nextIsLow));
    }
    return _mm_movemask_epi8(found) != 0;
}

// Whether a unit of the block, or the unit after it, is from U+8000 up:
// where none is, the block holds no surrogate.
bool blockMayHoldSurrogates(const char16_t *units)
{
    const auto load = [units](int at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(units + at)); };
    const __m128i any = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_or_si128(load(0), load(8)), _mm_or_si128(load(16), load(24))),
                         _mm_or_si128(_mm_or_si128(load(32), load(40)), _mm_or_si128(load(48), load(56)))),
            _mm_or_si128(_mm_or_si128(_mm_or_si128(load(64), load(72)), _mm_or_si128(load(80), load(88))),
                         _mm_or_si128(_mm_or_si128(load(96), load(104)), _mm_or_si128(load(112), load(120)))));
    // The top bit of each unit is the top bit of its second byte. The unit
    // after the block counts too: it may be the low half that a high one
    // at the block's end lacks, or a lone low surrogate.
    return (_mm_movemask_epi8(any) & 0xAAAA) != 0 || (units[blockUnits] & 0x8000) != 0;
}
#else
// Loops of a fixed length in 16-bit lanes, which compilers turn into vector
// code where they can.
Q_NEVER_INLINE bool blockHasUnpairedSurrogate(const char16_t *units)
{
    char16_t found = 0;
    for (int at = 0; at < blockUnits; ++at)
        found |= char16_t(isHighSurrogate(units[at]) != isLowSurrogate(units[at + 1]));
    return found != 0;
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
// and the last no high one. Every unit is looked at once, a block at a
// time; the last block overlaps the one before it.
bool hasLoneSurrogate(QStringView text)
{
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    if (size == 0)
        return false;
    if (isLowSurrogate(units[0]) || isHighSurrogate(units[size - 1]))
        return true;
    if (size <= blockUnits) {
        for (qsizetype i = 0; i + 1 < size; ++i) {
            if (isHighSurrogate(units[i]) != isLowSurrogate(units[i + 1]))
                return true;
        }
        return false;
    }
    // Each block is checked with the unit after it.
    const auto blockHasLoneSurrogate = [](const char16_t *block) {
        return blockMayHoldSurrogates(block) && blockHasUnpairedSurrogate(block);
    };
    for (qsizetype i = 0; i + blockUnits < size; i += blockUnits) {
        if (blockHasLoneSurrogate(units + i))
            return true;
    }
    return blockHasLoneSurrogate(units + size - 1 - blockUnits);
}

// A copy of text with each unpaired surrogate replaced by '?'.
QString withLoneSurrogatesReplaced(QStringView text)
{
    QString copy = text.toString();
    QChar *units = copy.data();
    const qsizetype size = copy.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (units[i].isHighSurrogate() && i + 1 < size && units[i + 1].isLowSurrogate())
            ++i;
        else if (units[i].isSurrogate())
            units[i] = QLatin1Char('?');
    }
    return copy;
}

} // namespace
} // namespace details
} // namespace Lanyard
} // namespace Kestrio

#endif
