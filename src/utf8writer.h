// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// UTF-16 text as UTF-8, each unpaired surrogate as '?': its length, and
// the bytes written into a block of that length. Internal to the library.
//
// The scalar functions are the definition, and every processor runs them
// for what the fast paths leave: a unit at a time, as UTF-8 is defined.
// Beside them stand the fast paths, for text as people write it: ASCII
// runs with a few wider units between them.
//
// - The length is measured 64 units at a time: ASCII is passed over with
//   one test; below U+0800 the wider units are counted; where a few units
//   are wider, 16 at most, as the emoji of a chat or unpaired surrogates,
//   each is looked at by itself, or under SSE2, where all are halves of
//   pairs, they are counted from the masks of the halves; otherwise blocks
//   of 32 units are counted whole.
// - The writer narrows 16 units at a time while they are ASCII. A wider
//   character alone between ASCII ones (an accent, an emoji) is written by
//   itself, and the narrowing goes on after it. Otherwise, from the first
//   wider unit on, the SSE2 writer writes groups of 8 units whole while
//   each holds two wider units or more and no surrogate (Cyrillic, Greek,
//   CJK with their spaces and punctuation, accents close together), and
//   goes back to narrowing at a group with one wider unit at most. The
//   portable writers, and the SSE2 one at a surrogate, write a character
//   at a time, over single ASCII units between wider ones too, and go back
//   to narrowing at the next two ASCII units in a row.
// - Text of one byte a unit, ASCII with unpaired surrogates at most, is
//   narrowed as it is read.
//
// The blocks are SSE2 code where the build has SSE2 (x86-64; 32-bit x86
// under Qt 6, which needs SSE2 itself; under Qt 5, utf8writer_sse2.cpp,
// which the library takes where the processor has SSE2); elsewhere loops
// of a fixed length, which compilers turn into vector code where the
// processor has a vector unit, and words of the register's width where it
// has none (2 units on a 32-bit processor, 4 on a 64-bit one), as 32-bit
// x86 under Qt 5 without SSE2. LANYARDARGS_PORTABLE_ONLY
// takes the portable blocks on x86 too, for the benchmarks and a test
// build; LANYARDARGS_PORTABLE_WORDS with it the words, for the tests.
//
// Nothing is read before the text's first unit or past its last.

#ifndef LANYARDARGS_UTF8WRITER_H
#define LANYARDARGS_UTF8WRITER_H

#include <QtCore/QtGlobal>
#include <QtCore/qalgorithms.h>

#include <cstddef>
#include <cstring>

#if !defined(LANYARDARGS_PORTABLE_ONLY) \
        && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define LANYARDARGS_SSE2 1
#include <emmintrin.h>
#endif

namespace Kestrio {
namespace Lanyard {
namespace details {
// Of internal linkage: a test builds this build's form and the portable one
// into one program.
namespace {

constexpr int blockUnits = 32;
// The measuring pass's chunk: two blocks.
constexpr std::ptrdiff_t chunkUnits = std::ptrdiff_t(2) * blockUnits;

constexpr bool isHighSurrogate(char16_t unit)
{
    return (unit & 0xFC00) == 0xD800;
}
constexpr bool isLowSurrogate(char16_t unit)
{
    return (unit & 0xFC00) == 0xDC00;
}
constexpr bool isSurrogate(char16_t unit)
{
    return (unit & 0xF800) == 0xD800;
}

// Whether the surrogate at p, in the text from begin to end, is not half of
// a pair.
inline bool isUnpaired(const char16_t *begin, const char16_t *end, const char16_t *p)
{
    if (isHighSurrogate(*p))
        return p + 1 == end || !isLowSurrogate(p[1]);
    return p == begin || !isHighSurrogate(p[-1]);
}

// ---- The definition -------------------------------------------------------

// The bytes of UTF-8 that the unit at p stands for: 1, 2 or 3; 2 for each
// half of a pair, whose character takes 4; 1 for an unpaired surrogate.
inline unsigned unitBytes(const char16_t *begin, const char16_t *end, const char16_t *p)
{
    const char16_t unit = *p;
    if (unit < 0x80)
        return 1;
    if (unit < 0x800)
        return 2;
    if (!isSurrogate(unit))
        return 3;
    return isUnpaired(begin, end, p) ? 1 : 2;
}

inline quint64 scalarUtf8Length(const char16_t *begin, const char16_t *end)
{
    quint64 bytes = 0;
    for (const char16_t *p = begin; p < end; ++p)
        bytes += unitBytes(begin, end, p);
    return bytes;
}

// Writes the character that starts at p, a unit or a pair, at out; moves p
// past it and returns the end of what it wrote.
inline char *writeCharacter(const char16_t *&p, const char16_t *end, char *out)
{
    const char32_t unit = *p++;
    if (unit < 0x80) {
        *out = char(unit);
        return out + 1;
    }
    if (unit < 0x800) {
        out[0] = char(0xC0 | (unit >> 6));
        out[1] = char(0x80 | (unit & 0x3F));
        return out + 2;
    }
    if (!isSurrogate(char16_t(unit))) {
        out[0] = char(0xE0 | (unit >> 12));
        out[1] = char(0x80 | ((unit >> 6) & 0x3F));
        out[2] = char(0x80 | (unit & 0x3F));
        return out + 3;
    }
    if (isHighSurrogate(char16_t(unit)) && p < end && isLowSurrogate(*p)) {
        const char32_t point = 0x10000 + ((unit - 0xD800) << 10) + (*p++ - 0xDC00);
        out[0] = char(0xF0 | (point >> 18));
        out[1] = char(0x80 | ((point >> 12) & 0x3F));
        out[2] = char(0x80 | ((point >> 6) & 0x3F));
        out[3] = char(0x80 | (point & 0x3F));
        return out + 4;
    }
    *out = '?';
    return out + 1;
}

// Writes the text from p to end, which starts at a character, at out, and
// returns the end of what it wrote.
inline char *scalarWriteUtf8(const char16_t *p, const char16_t *end, char *out)
{
    while (p < end)
        out = writeCharacter(p, end, out);
    return out;
}

// ---- Blocks of 32 units ---------------------------------------------------

#ifdef LANYARDARGS_SSE2
// The block at p as four groups of 8 units.
struct Block
{
    explicit Block(const char16_t *p) : a(load(p)), b(load(p + 8)), c(load(p + 16)), d(load(p + 24))
    {
    }
    static __m128i load(const char16_t *p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    }
    // Bit k for unit k whose lane of lanes(group) has its top bit set.
    template<typename Lanes>
    quint32 mask(Lanes lanes) const
    {
        const auto bits = [](__m128i first, __m128i second) {
            return quint32(_mm_movemask_epi8(_mm_packs_epi16(first, second)));
        };
        return bits(lanes(a), lanes(b)) | bits(lanes(c), lanes(d)) << 16;
    }
    __m128i a, b, c, d;
};

// From U+0080 up, a unit plus 0x7F80 reaches 0x8000: its top bit (the sum
// saturates at 0xFFFF).
inline __m128i wideLanes(__m128i units)
{
    return _mm_adds_epu16(units, _mm_set1_epi16(0x7F80));
}

inline __m128i halfLanes(__m128i units, short half)
{
    return _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(short(0xFC00))),
                           _mm_set1_epi16(half));
}
#endif

#ifndef LANYARDARGS_SSE2
#if (defined(__SSE2__) || defined(__ARM_NEON) || defined(__VSX__) || defined(__ALTIVEC__) \
     || defined(__VEC__)) \
        && !defined(LANYARDARGS_PORTABLE_WORDS)
// Where the processor has a vector unit: loops of a fixed length over the
// units, into arrays of their own, which no store can alias, so that
// compilers make vector code of them.

// Unrolls the loop it precedes whole: GCC at -O2 keeps a vectorised loop
// rolled, a test and a jump for each vector, as many as its work.
#ifdef __GNUC__
#define LANYARDARGS_UNROLLED _Pragma("GCC unroll 8")
#else
#define LANYARDARGS_UNROLLED
#endif

// The OR of the `Units` units at p as the 4 lanes of a word: 8 lanes of
// them ORed, then two words of those.
template<int Units>
inline quint64 laneOr(const char16_t *p)
{
    char16_t lanes[8]; // NOLINT(modernize-avoid-c-arrays): what the loop is vectorised into
    for (int k = 0; k < 8; ++k)
        lanes[k] = p[k];
    LANYARDARGS_UNROLLED
    for (int at = 8; at < Units; at += 8) {
        for (int k = 0; k < 8; ++k)
            lanes[k] |= p[at + k];
    }
    quint64 words[2]; // NOLINT(modernize-avoid-c-arrays)
    std::memcpy(words, lanes, sizeof words);
    return words[0] | words[1];
}

// Whether a lane of `lanes` is from `floor` up, a power of 2.
constexpr bool anyFrom(quint64 lanes, char16_t floor)
{
    return (lanes & (quint64(char16_t(0x10000 - floor)) * 0x0001000100010001u)) != 0;
}

// Writes the low bytes of the `Units` units at p at out.
template<int Units>
inline void narrowUnits(const char16_t *p, char *out)
{
    char bytes[Units]; // NOLINT(modernize-avoid-c-arrays): what the loop is vectorised into
    for (int k = 0; k < Units; ++k)
        bytes[k] = char(p[k] & 0xFF);
    std::memcpy(out, bytes, Units);
}

// Writes the `Units` units at p, ASCII or unpaired surrogates, at out:
// ASCII as itself, each surrogate as '?'.
template<int Units>
inline void narrowMarkingWide(const char16_t *p, char *out)
{
    char bytes[Units]; // NOLINT(modernize-avoid-c-arrays): what the loop is vectorised into
    for (int k = 0; k < Units; ++k)
        bytes[k] = p[k] < 0x80 ? char(p[k]) : '?';
    std::memcpy(out, bytes, Units);
}

// How many of the `Units` units at p, each below U+0800, are from U+0080
// up: those that adding 0x780 takes to U+0800, bit 11, counted in 8 lanes
// which are summed as two words.
template<int Units>
inline unsigned wideUnitCount(const char16_t *p)
{
    char16_t lanes[8] = {}; // NOLINT(modernize-avoid-c-arrays): what the loop is vectorised into
    LANYARDARGS_UNROLLED
    for (int at = 0; at < Units; at += 8) {
        for (int k = 0; k < 8; ++k)
            lanes[k] += char16_t(p[at + k] + 0x780) >> 11;
    }
    quint64 words[2]; // NOLINT(modernize-avoid-c-arrays)
    std::memcpy(words, lanes, sizeof words);
    return unsigned(((words[0] + words[1]) * 0x0001000100010001u) >> 48);
}

// A byte for each of the `Units` units at p, 1 where the unit is from
// U+0080 up and 0 otherwise, read 8 at a time by markWord(): the wider
// units of a chunk found without a loop over its units.
template<int Units>
inline void markWideUnits(const char16_t *p, unsigned char *marks)
{
    LANYARDARGS_UNROLLED
    for (int k = 0; k < Units; ++k)
        marks[k] = p[k] >= 0x80;
}

// The 8 marks at `marks` as a word.
inline quint64 markWord(const unsigned char *marks)
{
    quint64 word = 0;
    std::memcpy(&word, marks, sizeof word);
    return word;
}

// The place, among its word's 8, of the first unit that the word marks,
// and the word without that mark: the first byte in memory is the word's
// low byte where the processor puts the low byte first, its high byte
// otherwise.
inline int firstMarked(quint64 marks)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    return int(qCountTrailingZeroBits(marks)) / 8;
#else
    return int(qCountLeadingZeroBits(marks)) / 8;
#endif
}
inline quint64 withoutFirstMarked(quint64 marks)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    return marks & (marks - 1);
#else
    return marks & ~(quint64(1) << (56 - 8 * firstMarked(marks)));
#endif
}

// How many units the word marks.
inline unsigned markCount(quint64 marks)
{
    return unsigned((marks * 0x0101010101010101u) >> 56);
}
#else
#define LANYARDARGS_UNIT_WORDS 1
// Elsewhere a word of the processor's width at a time: 2 units where it is
// 32 bits wide (armhf, 32-bit x86), where a word of 64 bits costs two of
// everything, and 4 where it is 64 bits wide (s390x). The units lie in the
// word as in memory: their order in it depends on the byte order, and what
// is done with them does not.
#if QT_POINTER_SIZE == 8
using UnitWord = quint64;
#else
using UnitWord = quint32;
#endif
constexpr int wordUnits = int(sizeof(UnitWord) / sizeof(char16_t));

// The word with `unit` in each unit's lane.
constexpr UnitWord lanes(char16_t unit)
{
    return UnitWord(UnitWord(0x0001000100010001u) * unit);
}

inline UnitWord wordAt(const char16_t *p)
{
    UnitWord word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The OR of the `Units` units at p, lane by lane, a word at a time,
// unrolled: compilers keep a loop of 16 words at -O2.
template<int Units>
inline UnitWord wordsOr(const char16_t *p)
{
    return wordAt(p) | wordsOr<Units - wordUnits>(p + wordUnits);
}
template<>
inline UnitWord wordsOr<0>(const char16_t * /*p*/)
{
    return 0;
}

// The sum of a word's lanes.
inline unsigned laneSum(UnitWord word)
{
    unsigned sum = 0;
    for (int lane = 0; lane < wordUnits; ++lane)
        sum += unsigned(word >> (16 * lane)) & 0xFFFFu;
    return sum;
}

template<int Units>
inline char16_t unitsOr(const char16_t *p)
{
    UnitWord any = wordsOr<Units>(p);
    for (int lane = 1; lane < wordUnits; ++lane)
        any |= any >> (16 * lane);
    return char16_t(any);
}

// The low bytes of a word's units in their order in memory, with either
// byte order: each unit's low byte joins its neighbour's within each half
// of 32 bits.
inline quint16 lowBytes(quint32 units)
{
    return quint16(units | (units >> 8));
}
inline quint32 lowBytes(quint64 units)
{
    const quint64 pairs = units | (units >> 8);
    return quint32((pairs & 0xFFFFu) | ((pairs >> 16) & 0xFFFF0000u));
}

// Writes the low bytes of the `Units` units at p at out; `ascii` tells
// that their high bytes are zero.
template<int Units, bool ascii = false>
inline void narrowUnits(const char16_t *p, char *out)
{
    for (int at = 0; at < Units; at += wordUnits) {
        const UnitWord word = wordAt(p + at);
        const auto bytes = lowBytes(ascii ? word : UnitWord(word & lanes(0x00FF)));
        std::memcpy(out + at, &bytes, sizeof bytes);
    }
}

// 0x0800 in the lane of each of the `Units` units at p, each below U+0800,
// that is from U+0080 up, summed lane by lane, unrolled: such a unit plus
// 0x0780 reaches 0x0800 within its lane.
template<int Units>
inline UnitWord wideLanes(const char16_t *p)
{
    return ((wordAt(p) + lanes(0x0780)) & lanes(0x0800))
            + wideLanes<Units - wordUnits>(p + wordUnits);
}
template<>
inline UnitWord wideLanes<0>(const char16_t * /*p*/)
{
    return 0;
}

// How many of the `Units` units at p, each below U+0800, are from U+0080
// up: 16 words at a time, which a lane's sum holds.
template<int Units>
inline unsigned wideUnitCount(const char16_t *p)
{
    constexpr int groupUnits = 16 * wordUnits;
    static_assert(Units % groupUnits == 0 || Units < groupUnits, "whole groups");
    constexpr int unitsInGroup = Units < groupUnits ? Units : groupUnits;
    unsigned count = 0;
    for (int group = 0; group < Units; group += unitsInGroup)
        count += laneSum(wideLanes<unitsInGroup>(p + group)) >> 11;
    return count;
}
#endif
#endif

// The words measure a text in utf8LengthInWords(), without the counts of
// blocks and chunks that the other forms take.
#ifndef LANYARDARGS_UNIT_WORDS
// The bytes beyond one a unit that the block at p, in the text from begin
// to end, takes as UTF-8.
inline unsigned blockExtraBytes(const char16_t *begin, const char16_t *end, const char16_t *p)
{
#ifdef LANYARDARGS_SSE2
    const Block block(p);
    const __m128i any =
            _mm_or_si128(_mm_or_si128(block.a, block.b), _mm_or_si128(block.c, block.d));
    if ((_mm_movemask_epi8(wideLanes(any)) & 0xAAAA) == 0)
        return 0;
    // A unit takes 1 more byte from U+0080 up, 1 more from U+0800 up, and
    // 1 less as a surrogate: half of a pair's 4 bytes.
    const __m128i one = _mm_set1_epi16(1);
    __m128i surrogates = _mm_setzero_si128();
    const auto extraOf = [&](__m128i units) {
        const __m128i top = _mm_srli_epi16(units, 11);
        const __m128i surrogate = _mm_cmpeq_epi16(top, _mm_set1_epi16(0xD800 >> 11));
        surrogates = _mm_or_si128(surrogates, surrogate);
        return _mm_add_epi16(_mm_min_epi16(_mm_srli_epi16(units, 7), one),
                             _mm_add_epi16(_mm_min_epi16(top, one), surrogate));
    };
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(extraOf(block.a), extraOf(block.b)),
                                      _mm_add_epi16(extraOf(block.c), extraOf(block.d)));
    __m128i total = _mm_madd_epi16(sum, one);
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, _MM_SHUFFLE(1, 0, 3, 2)));
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, _MM_SHUFFLE(2, 3, 0, 1)));
    unsigned extra = unsigned(_mm_cvtsi128_si32(total));
    if (_mm_movemask_epi8(surrogates) == 0)
        return extra;
    // An unpaired surrogate takes one byte less than half of a pair: a
    // high one that no low one follows, a low one that no high one
    // precedes, the units beside the block included.
    const quint32 high = block.mask([](__m128i units) { return halfLanes(units, short(0xD800)); });
    const quint32 low = block.mask([](__m128i units) { return halfLanes(units, short(0xDC00)); });
    const quint32 lowNext = low >> 1 | quint32(end - p > 32 && isLowSurrogate(p[32])) << 31;
    const quint32 highBefore = high << 1 | quint32(p > begin && isHighSurrogate(p[-1]));
    const quint32 unpaired = (high & ~lowNext) | (low & ~highBefore);
    return unpaired == 0 ? extra : extra - unsigned(qPopulationCount(unpaired));
#else
    char16_t wider = 0;
    char16_t surrogateUnits = 0;
    LANYARDARGS_UNROLLED
    for (int k = 0; k < blockUnits; ++k) {
        const char16_t unit = p[k];
        surrogateUnits += char16_t(isSurrogate(unit));
        wider += char16_t(unit >= 0x80) + char16_t(unit >= 0x800);
    }
    unsigned extra = unsigned(wider) - surrogateUnits;
    if (surrogateUnits != 0) {
        // The block with the units beside it, a zero where the text ends:
        // a surrogate is unpaired where its neighbour is not its other half.
        char16_t units[blockUnits + 2]; // NOLINT(modernize-avoid-c-arrays)
        units[0] = p > begin ? p[-1] : 0;
        std::memcpy(units + 1, p, sizeof(char16_t) * blockUnits);
        units[blockUnits + 1] = end - p > blockUnits ? p[blockUnits] : 0;
        char16_t unpaired = 0;
        for (int k = 1; k <= blockUnits; ++k) {
            const char16_t high = char16_t(isHighSurrogate(units[k]));
            const char16_t low = char16_t(isLowSurrogate(units[k]));
            const char16_t lowNext = char16_t(isLowSurrogate(units[k + 1]));
            const char16_t highBefore = char16_t(isHighSurrogate(units[k - 1]));
            unpaired += char16_t((high & (lowNext ^ 1)) | (low & (highBefore ^ 1)));
        }
        extra -= unpaired;
    }
    return extra;
#endif
}
#endif

// Of the 64 units at p: whether any is from U+0080 up (`wide`), and
// whether any is from U+0800 up (`wider`).
inline void chunkWidths(const char16_t *p, bool &wide, bool &wider)
{
#ifdef LANYARDARGS_SSE2
    const auto any = [p](int at) {
        const Block block(p + at);
        return _mm_or_si128(_mm_or_si128(block.a, block.b), _mm_or_si128(block.c, block.d));
    };
    const __m128i bits = _mm_or_si128(any(0), any(blockUnits));
    wide = (_mm_movemask_epi8(wideLanes(bits)) & 0xAAAA) != 0;
    wider = (_mm_movemask_epi8(_mm_adds_epu16(bits, _mm_set1_epi16(0x7800))) & 0xAAAA) != 0;
#elif !defined(LANYARDARGS_UNIT_WORDS)
    const quint64 any = laneOr<2 * blockUnits>(p);
    wide = anyFrom(any, 0x80);
    wider = anyFrom(any, 0x800);
#else
    const char16_t any = unitsOr<2 * blockUnits>(p);
    wide = any >= 0x80;
    wider = any >= 0x800;
#endif
}

#ifndef LANYARDARGS_UNIT_WORDS
// How many of the 64 units at p, each below U+0800, are from U+0080 up.
inline unsigned wideUnitsIn(const char16_t *p)
{
#ifdef LANYARDARGS_SSE2
    // Narrowed with unsigned saturation, a unit below U+0800 keeps its
    // byte's top bit where it is from U+0080 up: 0x80 for each such byte,
    // the rest masked off. Averaged 4 to a byte, exactly, each is 0x20;
    // then 16 bytes are summed to a half.
    const Block first(p);
    const Block second(p + blockUnits);
    const auto wide = [](__m128i units, __m128i more) {
        return _mm_and_si128(_mm_packus_epi16(units, more), _mm_set1_epi8(char(0x80)));
    };
    const __m128i quarter =
            _mm_avg_epu8(_mm_avg_epu8(wide(first.a, first.b), wide(first.c, first.d)),
                         _mm_avg_epu8(wide(second.a, second.b), wide(second.c, second.d)));
    const __m128i sum = _mm_sad_epu8(quarter, _mm_setzero_si128());
    return unsigned(_mm_cvtsi128_si32(_mm_add_epi32(sum, _mm_srli_si128(sum, 8)))) >> 5;
#else
    return wideUnitCount<2 * blockUnits>(p);
#endif
}
#endif

#ifdef LANYARDARGS_SSE2
// Bit k for each of the 64 units at p from U+0080 up.
inline quint64 chunkWideUnits(const char16_t *p)
{
    const auto wide = [](const char16_t *block) {
        return Block(block).mask([](__m128i units) { return wideLanes(units); });
    };
    return wide(p) | quint64(wide(p + blockUnits)) << 32;
}

// Whether the wider units among the units at p, in the text from begin to
// end, are all halves of pairs, as in a chat with emoji; `wideUnits` has
// bit k for each unit k from U+0080 up, for a chunk of 64 units, or a
// block of 32 on a 32-bit processor. The surrogates are told apart by
// their top bytes, 16 to a register; a pair across the edge by its other
// half's unit.
template<typename Mask>
inline bool pairsOnly(const char16_t *begin, const char16_t *end, const char16_t *p, Mask wideUnits)
{
    constexpr int units = 8 * sizeof(Mask);
    Mask high = 0;
    Mask low = 0;
    for (int at = 0; at < units; at += 16) {
        const __m128i top = _mm_packus_epi16(_mm_srli_epi16(Block::load(p + at), 8),
                                             _mm_srli_epi16(Block::load(p + at + 8), 8));
        const __m128i half = _mm_and_si128(top, _mm_set1_epi8(char(0xFC)));
        const auto bits = [half](char byte) {
            return Mask(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(half, _mm_set1_epi8(byte)))));
        };
        high |= bits(char(0xD8)) << at;
        low |= bits(char(0xDC)) << at;
    }
    return (wideUnits & ~(high | low)) == 0 && Mask(high << 1) == (low & ~Mask(1))
            && ((low & 1) == 0 || (p > begin && isHighSurrogate(p[-1])))
            && (high >> (units - 1) == 0 || (end - p > units && isLowSurrogate(p[units])));
}

// The bits set in bits, without the POPCNT instruction, which x86-64's
// baseline lacks.
inline unsigned bitCount(quint64 bits)
{
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return unsigned((bits * 0x0101010101010101u) >> 56);
}

// The same for a 32-bit processor, a word of 32 bits.
inline unsigned bitCount(quint32 bits)
{
    bits -= (bits >> 1) & 0x55555555u;
    bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0Fu;
    return (bits * 0x01010101u) >> 24;
}
#endif

#if !defined(LANYARDARGS_SSE2) && !defined(LANYARDARGS_UNIT_WORDS)
// The bytes beyond one a unit that the two blocks at p take, counted
// whole; out of line, so that the look at a few wider units by themselves
// keeps its registers.
Q_NEVER_INLINE inline unsigned blocksExtraBytes(const char16_t *begin, const char16_t *end,
                                                const char16_t *p)
{
    return blockExtraBytes(begin, end, p) + blockExtraBytes(begin, end, p + blockUnits);
}
#endif

#ifndef LANYARDARGS_UNIT_WORDS
// The bytes beyond one a unit that the 64 units at p take, two blocks
// that are not ASCII: where their wider units are few, 16 at most, as the
// emoji of a chat, each is looked at by itself, and otherwise the blocks
// are counted whole. Kept out of line, so that the scan of ASCII stays
// lean. Under SSE2 `wideUnits` has bit k for each unit from U+0080 up, and
// `wideCount`, where the caller has counted them, how many bits it has.
Q_NEVER_INLINE inline unsigned chunkExtraBytes(const char16_t *begin, const char16_t *end,
                                               const char16_t *p, quint64 wideUnits = 0,
                                               int wideCount = -1)
{
#ifdef LANYARDARGS_SSE2
    if (wideCount < 0)
        wideCount = int(bitCount(wideUnits));
    if (wideCount <= 16) {
        // A word of the mask at a time: on a 32-bit processor, block by
        // block, and a pair across the blocks' edge counted half by half.
#if QT_POINTER_SIZE == 8
        using MaskWord = quint64;
#else
        using MaskWord = quint32;
#endif
        constexpr int wordUnits = 8 * sizeof(MaskWord);
        unsigned extra = 0;
        for (int at = 0; at < 2 * blockUnits; at += wordUnits) {
            const char16_t *block = p + at;
            for (auto bits = MaskWord(wideUnits >> at); bits != 0; bits &= bits - 1) {
                const unsigned k = qCountTrailingZeroBits(bits);
                const char16_t *unit = block + k;
                if (!isSurrogate(*unit)) {
                    extra += 1 + unsigned(*unit >= 0x800);
                } else if (k < wordUnits - 1 && isHighSurrogate(*unit) && isLowSurrogate(unit[1])) {
                    extra += 2; // a pair, 4 bytes: its low half's bit goes too
                    bits &= bits - 1;
                } else {
                    extra += unitBytes(begin, end, unit) - 1;
                }
            }
        }
        return extra;
    }
    return blockExtraBytes(begin, end, p) + blockExtraBytes(begin, end, p + blockUnits);
#else
    Q_UNUSED(wideUnits);
    Q_UNUSED(wideCount);
    // Each wider unit by itself, unless the first 16 units hold more than
    // 8 of them, a group of 8 more than 4 or the chunk more than 16: CJK
    // text and the like, counted whole. The first 16 are marked before the
    // others, which such text then spares.
    unsigned char marks[2 * blockUnits]; // NOLINT(modernize-avoid-c-arrays)
    markWideUnits<16>(p, marks);
    if (markCount(markWord(marks) + markWord(marks + 8)) > 8)
        return blocksExtraBytes(begin, end, p);
    markWideUnits<2 * blockUnits - 16>(p + 16, marks + 16);
    unsigned extra = 0;
    unsigned counted = 0;
    int at = 0;
    for (; at < 2 * blockUnits; at += 8) {
        quint64 bits = markWord(marks + at);
        if (bits == 0)
            continue;
        const unsigned groupCount = markCount(bits);
        counted += groupCount;
        if (groupCount > 4 || counted > 16)
            break;
        for (; bits != 0; bits = withoutFirstMarked(bits)) {
            const int k = firstMarked(bits);
            const char16_t *unit = p + at + k;
            if (k < 7 && isHighSurrogate(*unit) && isLowSurrogate(unit[1])) {
                extra += 2; // a pair, 4 bytes: its low half's mark goes too
                bits = withoutFirstMarked(bits);
            } else {
                extra += unitBytes(begin, end, unit) - 1;
            }
        }
    }
    if (at == 2 * blockUnits)
        return extra;
    return blocksExtraBytes(begin, end, p);
#endif
}
#endif

// The writer probes 16 units at a time: in Latin text a wider unit comes
// every dozen units or so, and each one ends a probe. Without a vector
// unit a probe is 4 units: two words on a 32-bit processor, one on a
// 64-bit one.
#ifdef LANYARDARGS_UNIT_WORDS
constexpr int probeUnits = 4;
#else
constexpr int probeUnits = 16;
#endif

#ifdef LANYARDARGS_SSE2
// Writes the 16 units at p narrowed to one byte a unit at out, and returns
// bit k for each unit k from U+0080 up: 0 where all are ASCII. The bytes
// written for the wider units lie within the units' own UTF-8, which is 16
// bytes long at least.
inline unsigned narrowProbe(const char16_t *p, char *out)
{
    const __m128i a = Block::load(p);
    const __m128i b = Block::load(p + 8);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(a, b));
    return unsigned(_mm_movemask_epi8(_mm_packs_epi16(wideLanes(a), wideLanes(b))));
}
#elif !defined(LANYARDARGS_UNIT_WORDS)
// Writes the 16 units at p narrowed to one byte a unit at out, and returns
// how many of them, from the first, are ASCII: 16 where all are. The bytes
// written for the others lie within the units' own UTF-8, which is 16
// bytes long at least.
inline int narrowAsciiProbe(const char16_t *p, char *out)
{
    // The OR before the store, which could alias the units, so that the
    // units are loaded once.
    const quint64 any = laneOr<probeUnits>(p);
    narrowUnits<probeUnits>(p, out);
    if (!anyFrom(any, 0x80))
        return probeUnits;
    // A pointer and not an index, which GCC would keep in two registers.
    const char16_t *wide = p;
    while (*wide < 0x80)
        ++wide;
    return int(wide - p);
}
#endif

#ifdef LANYARDARGS_SSE2
// Writes unit K of a group whose units are each 1 or 2 bytes of UTF-8,
// given in `bytes` as they lie in memory, low byte first, and their
// lengths in `lengths`. Two bytes are stored either way.
template<int K>
inline char *putUnit(__m128i bytes, __m128i lengths, char *out)
{
    const auto unit = quint16(_mm_extract_epi16(bytes, K));
    std::memcpy(out, &unit, 2);
    return out + _mm_extract_epi16(lengths, K);
}

// Writes the UTF-8 of the group of 8 units `units`, each below U+0800,
// at out, and returns the end of what it wrote. The last unit's second
// byte is stored even where it takes one: out has room for a byte more.
inline char *writeGroupBelow800(__m128i units, char *out)
{
    const __m128i twoBytes = _mm_or_si128(
            _mm_or_si128(_mm_srli_epi16(units, 6),
                         _mm_slli_epi16(_mm_and_si128(units, _mm_set1_epi16(0x3F)), 8)),
            _mm_set1_epi16(short(0x80C0)));
    const __m128i ascii = _mm_cmplt_epi16(units, _mm_set1_epi16(0x80));
    const __m128i bytes =
            _mm_or_si128(_mm_and_si128(ascii, units), _mm_andnot_si128(ascii, twoBytes));
    const __m128i lengths = _mm_add_epi16(ascii, _mm_set1_epi16(2));
    out = putUnit<0>(bytes, lengths, out);
    out = putUnit<1>(bytes, lengths, out);
    out = putUnit<2>(bytes, lengths, out);
    out = putUnit<3>(bytes, lengths, out);
    out = putUnit<4>(bytes, lengths, out);
    out = putUnit<5>(bytes, lengths, out);
    out = putUnit<6>(bytes, lengths, out);
    return putUnit<7>(bytes, lengths, out);
}

// Writes `words`, the bytes of a group's units `First` to `First` + 3 as
// words of 4, at out, each followed by the next where its unit's length
// in `lengths` ends, and returns the end of what it wrote.
template<int First = 0>
inline char *putWords(__m128i words, __m128i lengths, char *out)
{
    const auto put = [&](quint32 word, int length) {
        std::memcpy(out, &word, sizeof word);
        out += length;
    };
    put(quint32(_mm_cvtsi128_si32(words)), _mm_extract_epi16(lengths, First));
    put(quint32(_mm_cvtsi128_si32(_mm_shuffle_epi32(words, 1))),
        _mm_extract_epi16(lengths, First + 1));
    put(quint32(_mm_cvtsi128_si32(_mm_shuffle_epi32(words, 2))),
        _mm_extract_epi16(lengths, First + 2));
    put(quint32(_mm_cvtsi128_si32(_mm_shuffle_epi32(words, 3))),
        _mm_extract_epi16(lengths, First + 3));
    return out;
}

// Writes the UTF-8 of the group of 8 units `units`, none a surrogate, at
// out, and returns the end of what it wrote. Each unit's bytes are stored
// as a word of 4: out has room for 3 bytes more.
inline char *writeGroup(__m128i units, char *out)
{
    const __m128i wide = _mm_srai_epi16(wideLanes(units), 15);
    const __m128i wider = _mm_srai_epi16(_mm_adds_epu16(units, _mm_set1_epi16(0x7800)), 15);
    const __m128i low6 = _mm_and_si128(units, _mm_set1_epi16(0x3F));
    const __m128i middle6 = _mm_and_si128(_mm_srli_epi16(units, 6), _mm_set1_epi16(0x3F));
    // The first two bytes of each width, low byte first, and the third.
    const __m128i two =
            _mm_or_si128(_mm_or_si128(_mm_srli_epi16(units, 6), _mm_slli_epi16(low6, 8)),
                         _mm_set1_epi16(short(0x80C0)));
    const __m128i three =
            _mm_or_si128(_mm_or_si128(_mm_srli_epi16(units, 12), _mm_slli_epi16(middle6, 8)),
                         _mm_set1_epi16(short(0x80E0)));
    const __m128i third = _mm_or_si128(low6, _mm_set1_epi16(0x80));
    const __m128i wideBytes =
            _mm_or_si128(_mm_and_si128(wider, three), _mm_andnot_si128(wider, two));
    const __m128i first =
            _mm_or_si128(_mm_and_si128(wide, wideBytes), _mm_andnot_si128(wide, units));
    const __m128i lengths = _mm_sub_epi16(_mm_sub_epi16(_mm_set1_epi16(1), wide), wider);
    out = putWords(_mm_unpacklo_epi16(first, third), lengths, out);
    return putWords<4>(_mm_unpackhi_epi16(first, third), lengths, out);
}

// Whether any of the group of 8 units `units` is a surrogate.
inline bool anySurrogate(__m128i units)
{
    const __m128i top = _mm_and_si128(units, _mm_set1_epi16(short(0xF800)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(top, _mm_set1_epi16(short(0xD800)))) != 0;
}

// Writes groups of 8 units from p on, which is at a wider unit, as long as
// each holds two wider units or more: Cyrillic, Greek, CJK with their
// spaces and punctuation, and Latin text where accents come close
// together. A group with a surrogate is written a character at a time.
// Three units or more follow each group.
inline char *writeWideRun(const char16_t *&p, const char16_t *end, char *out)
{
    __m128i next = end - p >= 8 + 3 ? Block::load(p) : _mm_setzero_si128();
    while (end - p >= 8 + 3) {
        const __m128i units = next;
        // The next group is read before this one is written: a read from
        // an address whose low 12 bits match those of a store before it
        // waits for the store, and text whose UTF-8 is as long as its units
        // (two bytes a unit) would meet that at every group.
        if (end - p >= 16 + 3)
            next = Block::load(p + 8);
        const auto wide =
                unsigned(_mm_movemask_epi8(_mm_packs_epi16(wideLanes(units), _mm_setzero_si128())));
        if ((wide & (wide - 1)) == 0)
            return out;
        const auto from800 = _mm_movemask_epi8(_mm_adds_epu16(units, _mm_set1_epi16(0x7800)));
        if ((from800 & 0xAAAA) == 0) {
            out = writeGroupBelow800(units, out);
        } else if (!anySurrogate(units)) {
            out = writeGroup(units, out);
        } else {
            for (const char16_t *groupEnd = p + 8; p < groupEnd;)
                out = writeCharacter(p, end, out);
            if (end - p >= 8 + 3)
                next = Block::load(p);
            continue;
        }
        p += 8;
    }
    while (p < end && (*p >= 0x80 || (end - p > 1 && p[1] >= 0x80)))
        out = writeCharacter(p, end, out);
    return out;
}
#endif

#ifdef LANYARDARGS_UNIT_WORDS
// The bytes beyond one that a unit takes, by its top 9 bits. A pair's two
// bytes more are counted at its high surrogate, which counts 0x100 more to
// tell it apart, and none at its low one, as an unpaired low one takes.
constexpr quint16 extraBytesOf(unsigned top)
{
    return top == 0                               ? 0
            : top < (0x800 >> 7)                  ? 1
            : isHighSurrogate(char16_t(top << 7)) ? 0x102
            : isLowSurrogate(char16_t(top << 7))  ? 0
                                                  : 2;
}
#define LANYARDARGS_EXTRA_8(top) \
    extraBytesOf(top), extraBytesOf((top) + 1), extraBytesOf((top) + 2), extraBytesOf((top) + 3), \
            extraBytesOf((top) + 4), extraBytesOf((top) + 5), extraBytesOf((top) + 6), \
            extraBytesOf((top) + 7)
#define LANYARDARGS_EXTRA_64(top) \
    LANYARDARGS_EXTRA_8(top), LANYARDARGS_EXTRA_8((top) + 8), LANYARDARGS_EXTRA_8((top) + 16), \
            LANYARDARGS_EXTRA_8((top) + 24), LANYARDARGS_EXTRA_8((top) + 32), \
            LANYARDARGS_EXTRA_8((top) + 40), LANYARDARGS_EXTRA_8((top) + 48), \
            LANYARDARGS_EXTRA_8((top) + 56)
// NOLINTNEXTLINE(modernize-avoid-c-arrays): a table of constants
constexpr quint16 extraBytes[512] = {
    LANYARDARGS_EXTRA_64(0),   LANYARDARGS_EXTRA_64(64),  LANYARDARGS_EXTRA_64(128),
    LANYARDARGS_EXTRA_64(192), LANYARDARGS_EXTRA_64(256), LANYARDARGS_EXTRA_64(320),
    LANYARDARGS_EXTRA_64(384), LANYARDARGS_EXTRA_64(448),
};
#undef LANYARDARGS_EXTRA_64
#undef LANYARDARGS_EXTRA_8

// Whether the high surrogate at p, in the text to end, has no low one after it.
inline bool isUnpairedHigh(const char16_t *end, const char16_t *p)
{
    return p + 1 == end || !isLowSurrogate(p[1]);
}

// The bytes beyond one a unit that the unit at p takes, a high surrogate
// counted with its pair's and 0x100.
inline unsigned unitExtraBytes(const char16_t *p)
{
    const unsigned unit = *p;
    return extraBytes[unit >> 7];
}

// `extra`, of the `units` units at p counted by unitExtraBytes(), less the
// marks of its high surrogates and the bytes that those without a low one
// after them do not take.
inline unsigned withoutHighMarks(const char16_t *end, const char16_t *p, int units, unsigned extra)
{
    if (extra < 0x100)
        return extra;
    for (int k = 0; k < units; ++k) {
        if (isHighSurrogate(p[k]))
            extra -= 0x100 + (isUnpairedHigh(end, p + k) ? 2 : 0);
    }
    return extra;
}

// The bytes beyond one a unit that the word at p, in the text to end, takes
// as UTF-8: none for ASCII; otherwise its units are counted from the
// table, without a branch.
inline unsigned wordExtraBytes(const char16_t *end, const char16_t *p)
{
    if ((wordAt(p) & lanes(0xFF80)) == 0)
        return 0;
    unsigned extra = 0;
    for (int k = 0; k < wordUnits; ++k)
        extra += unitExtraBytes(p + k);
    return withoutHighMarks(end, p, wordUnits, extra);
}

// The same for the block at p, where most units are from U+0080 up (CJK
// text, or text whose every unit changes width): unit by unit, 4 at a
// time, with no test for words of ASCII.
inline unsigned denseBlockExtraBytes(const char16_t *end, const char16_t *p)
{
    unsigned extra = 0;
    for (int k = 0; k < blockUnits; k += 4) {
        extra += unitExtraBytes(p + k) + unitExtraBytes(p + k + 1) + unitExtraBytes(p + k + 2)
                + unitExtraBytes(p + k + 3);
    }
    return withoutHighMarks(end, p, blockUnits, extra);
}

// The same for the block at p, with units from U+0800 up in it, 4 words
// at a time.
inline unsigned widerBlockExtraBytes(const char16_t *end, const char16_t *p)
{
    unsigned extra = 0;
    for (int at = 0; at < blockUnits; at += 4 * wordUnits) {
        extra += wordExtraBytes(end, p + at) + wordExtraBytes(end, p + at + wordUnits)
                + wordExtraBytes(end, p + at + 2 * wordUnits)
                + wordExtraBytes(end, p + at + 3 * wordUnits);
    }
    return extra;
}

// The block counts of the measuring pass, kept out of line: inlined, the
// scan of ASCII would keep the block's words for them, at a cost to every
// block.

// How many of the 32 units at p, each below U+0800, are from U+0080 up.
Q_NEVER_INLINE inline unsigned wideUnitsInBlock(const char16_t *p)
{
    return wideUnitCount<blockUnits>(p);
}

// The bytes beyond one a unit that the blocks from p on take, the first
// with units from U+0800 up (CJK, emoji), the others as long as they take
// bytes more, and p moved past them.
Q_NEVER_INLINE inline quint64 widerBlocksExtraBytes(const char16_t *end, const char16_t *&p)
{
    quint64 extra = 0;
    // After a block that takes 24 bytes more, 3 for every 4 units, the
    // next is counted unit by unit.
    unsigned blockExtra = 0;
    do {
        blockExtra = blockExtra >= 24 ? denseBlockExtraBytes(end, p) : widerBlockExtraBytes(end, p);
        extra += blockExtra;
        p += blockUnits;
        if (blockExtra == 0)
            break;
    } while (end - p >= blockUnits);
    return extra;
}

// utf8Length() in words: a block of 32 units at a time, ASCII passed over
// with one test, units below U+0800 counted in their lanes, and others
// counted unit by unit, without a branch; then a word at a time, and the
// last units one by one.
inline quint64 utf8LengthInWords(const char16_t *begin, const char16_t *end, bool *ascii)
{
    bool wide = false;
    quint64 extra = 0;
    const char16_t *p = begin;
    while (end - p >= blockUnits) {
        const UnitWord any = wordsOr<blockUnits>(p);
        if ((any & lanes(0xFF80)) == 0) {
            p += blockUnits;
            continue;
        }
        wide = true;
        if ((any & lanes(0xF800)) == 0) {
            extra += wideUnitsInBlock(p);
            p += blockUnits;
        } else {
            extra += widerBlocksExtraBytes(end, p);
        }
    }
    for (; end - p >= wordUnits; p += wordUnits) {
        if ((wordAt(p) & lanes(0xFF80)) == 0)
            continue;
        wide = true;
        extra += wordExtraBytes(end, p);
    }
    // A low surrogate here whose high one was counted above took its bytes
    // with it.
    if (p != begin && p < end && isLowSurrogate(*p) && isHighSurrogate(p[-1]))
        ++p;
    for (; p < end; ++p) {
        wide = wide || *p >= 0x80;
        extra += unitBytes(begin, end, p) - 1;
    }
    if (ascii != nullptr)
        *ascii = !wide;
    return quint64(end - begin) + extra;
}

// writeUtf8() in words: 4 units at a time while they are ASCII; from the
// first wider unit on a character at a time, with single ASCII units
// between wider ones too (the spaces of Cyrillic, Greek or CJK text), up
// to two ASCII units in a row or the text's end.
inline char *writeUtf8InWords(const char16_t *p, const char16_t *end, char *out)
{
    while (end - p >= probeUnits) {
        if (Q_LIKELY((wordsOr<probeUnits>(p) & lanes(0xFF80)) == 0)) {
            narrowUnits<probeUnits, true>(p, out);
            p += probeUnits;
            out += probeUnits;
            continue;
        }
        // The probe's first word, where it is ASCII, at once.
        if (wordUnits < probeUnits && (wordAt(p) & lanes(0xFF80)) == 0) {
            narrowUnits<wordUnits, true>(p, out);
            p += wordUnits;
            out += wordUnits;
        }
        while (*p < 0x80)
            *out++ = char(*p++);
        for (;;) {
            const char16_t unit = *p;
            if (unit < 0x80) {
                if (end - p < 2 || p[1] < 0x80)
                    break;
                *out++ = char(unit);
                ++p;
                continue;
            }
            if (unit < 0x800) {
                out[0] = char(0xC0 | (unit >> 6));
                out[1] = char(0x80 | (unit & 0x3F));
                out += 2;
                ++p;
            } else {
                out = writeCharacter(p, end, out);
            }
            if (p == end)
                return out;
        }
    }
    return scalarWriteUtf8(p, end, out);
}

// Writes the word of ASCII and unpaired surrogates at p at out: its units
// narrowed, '?' for each surrogate where `surrogates` tells there may be
// some.
template<bool surrogates>
inline void narrowWordOneByte(const char16_t *p, char *out)
{
    const UnitWord word = wordAt(p);
    if (surrogates && (word & lanes(0xFF80)) != 0) {
        for (int k = 0; k < wordUnits; ++k)
            out[k] = p[k] < 0x80 ? char(p[k]) : '?';
        return;
    }
    const auto bytes = lowBytes(word);
    std::memcpy(out, &bytes, sizeof bytes);
}

// narrowOneByte() in words, 4 at a time, then one by one.
template<bool surrogates>
inline char *narrowOneByteInWords(const char16_t *p, const char16_t *end, char *out)
{
    constexpr int stepUnits = 4 * wordUnits;
    for (; end - p >= stepUnits; p += stepUnits, out += stepUnits) {
        narrowWordOneByte<surrogates>(p, out);
        narrowWordOneByte<surrogates>(p + wordUnits, out + wordUnits);
        narrowWordOneByte<surrogates>(p + 2 * wordUnits, out + 2 * wordUnits);
        narrowWordOneByte<surrogates>(p + 3 * wordUnits, out + 3 * wordUnits);
    }
    for (; end - p >= wordUnits; p += wordUnits, out += wordUnits)
        narrowWordOneByte<surrogates>(p, out);
    for (; p < end; ++p)
        *out++ = *p < 0x80 ? char(*p) : '?';
    return out;
}
#endif

// ---- The text -------------------------------------------------------------

// The UTF-8 length of the text from begin to end, each unpaired surrogate
// as the one byte '?'. Where it is one byte a unit, each unit is ASCII or
// an unpaired surrogate: narrowOneByte() writes such text. `ascii`, where
// given, tells whether every unit is ASCII.
inline quint64 utf8Length(const char16_t *begin, const char16_t *end, bool *ascii = nullptr)
{
#ifdef LANYARDARGS_UNIT_WORDS
    return utf8LengthInWords(begin, end, ascii);
#else
    bool wide = false;
    quint64 extra = 0;
    const char16_t *p = begin;
    for (; end - p >= chunkUnits; p += chunkUnits) {
        bool chunkWide = false;
        bool chunkWider = false;
        chunkWidths(p, chunkWide, chunkWider);
        if (!chunkWide)
            continue;
        wide = true;
        // Below U+0800 each wider unit takes two bytes: Latin, Greek,
        // Cyrillic text and the like.
        if (!chunkWider) {
            extra += wideUnitsIn(p);
            continue;
        }
#ifdef LANYARDARGS_SSE2
        // One wider unit alone in the chunk, an unpaired surrogate in
        // ASCII text most often, is looked at here.
#if QT_POINTER_SIZE == 8
        const quint64 wideUnits = chunkWideUnits(p);
        if ((wideUnits & (wideUnits - 1)) == 0) {
            extra += unitBytes(begin, end, p + qCountTrailingZeroBits(wideUnits)) - 1;
            continue;
        }
        // Each half of a pair takes 2 bytes.
        const unsigned wideCount = bitCount(wideUnits);
        if (wideCount <= 16 && pairsOnly(begin, end, p, wideUnits)) {
            extra += wideCount;
            continue;
        }
        extra += chunkExtraBytes(begin, end, p, wideUnits, int(wideCount));
#else
        // The two blocks' masks apart: a 64-bit one costs a 32-bit
        // processor more than the test it saves.
        const auto wideIn = [](const char16_t *block) {
            return Block(block).mask([](__m128i units) { return wideLanes(units); });
        };
        const quint32 first = wideIn(p);
        const quint32 second = wideIn(p + blockUnits);
        const quint32 either = first | second;
        if ((first == 0 || second == 0) && (either & (either - 1)) == 0) {
            const unsigned at = qCountTrailingZeroBits(either) + (first == 0 ? blockUnits : 0);
            extra += unitBytes(begin, end, p + at) - 1;
            continue;
        }
        if (pairsOnly(begin, end, p, first) && pairsOnly(begin, end, p + blockUnits, second)) {
            extra += bitCount(first) + bitCount(second);
            continue;
        }
        extra += chunkExtraBytes(begin, end, p, first | quint64(second) << 32);
#endif
#else
        extra += chunkExtraBytes(begin, end, p);
#endif
    }
    for (; end - p >= blockUnits; p += blockUnits) {
        const unsigned blockExtra = blockExtraBytes(begin, end, p);
        extra += blockExtra;
        // A block of ASCII and unpaired surrogates takes no byte more.
        for (int k = 0; k < blockUnits && !wide; ++k)
            wide = p[k] >= 0x80;
    }
    for (; p < end; ++p) {
        wide = wide || *p >= 0x80;
        extra += unitBytes(begin, end, p) - 1;
    }
    if (ascii != nullptr)
        *ascii = !wide;
    return quint64(end - begin) + extra;
#endif
}

#ifdef LANYARDARGS_SSE2
// Writes the character of the unit from U+0080 to U+07FF at out, and
// returns the end of what it wrote. x86 stores the low byte first.
inline char *writeTwoBytes(char16_t unit, char *out)
{
    const auto bytes = quint16(0x80C0 | unit >> 6 | (unit & 0x3F) << 8);
    std::memcpy(out, &bytes, sizeof bytes);
    return out + 2;
}

// The two units at p as a word, the first in its low half (x86 is little
// endian).
inline quint32 unitPairAt(const char16_t *p)
{
    quint32 units = 0;
    std::memcpy(&units, p, sizeof units);
    return units;
}

// Whether `units`, from unitPairAt(), are a high and a low surrogate.
inline bool isPair(quint32 units)
{
    return (units & 0xFC00FC00u) == 0xDC00D800u;
}

// The word's bytes in the other order; compilers make one instruction of
// it. Written out rather than Qt's qbswap(), a template whose out-of-line
// copy, in an unoptimised build, the SSE2 form built apart would share with
// the rest of the library.
inline quint32 byteSwapped(quint32 word)
{
    return word >> 24 | (word >> 8 & 0xFF00u) | (word << 8 & 0xFF0000u) | word << 24;
}

// Writes the character of the pair `units`, from unitPairAt(), at out, and
// returns the end of what it wrote. Its 6-bit fields are spread to a byte
// each, the last in the low byte, and the bytes then reversed.
inline char *writePair(quint32 units, char *out)
{
    const quint32 point = ((units & 0xFFFF) << 10) + (units >> 16) - 0x35FDC00u;
    const quint32 fields = (point & 0x3F) | (point << 2 & 0x3F00) | (point << 4 & 0x3F0000)
            | (point << 6 & 0x07000000);
    const quint32 bytes = byteSwapped(fields) | 0x808080F0u;
    std::memcpy(out, &bytes, sizeof bytes);
    return out + 4;
}

// Bits 1 and 2 for the two units after p that a probe did not reach, the
// second only or both: set where the unit is from U+0080 up or past the
// text's end.
inline unsigned unitsPastProbe(const char16_t *p, const char16_t *end, bool both)
{
    unsigned bits = end - p > 2 && p[2] < 0x80 ? 0 : 4;
    if (both && !(end - p > 1 && p[1] < 0x80))
        bits |= 2;
    return bits;
}

#endif

// Writes the UTF-8 of the text from begin to end at out, which has room for
// utf8Length() bytes, and returns the end of what it wrote.
inline char *writeUtf8(const char16_t *begin, const char16_t *end, char *out)
{
#ifdef LANYARDARGS_SSE2
    const char16_t *p = begin;
    if (end - p < probeUnits)
        return scalarWriteUtf8(p, end, out);
    // The last unit a probe may start at: one comparison a round, where a
    // distance would take a subtraction and a shift more.
    const char16_t *const lastProbe = end - probeUnits;
    while (p <= lastProbe) {
        const unsigned wide = narrowProbe(p, out);
        if (wide == 0) {
            p += probeUnits;
            out += probeUnits;
            continue;
        }
        const unsigned ascii = qCountTrailingZeroBits(wide);
        p += ascii;
        out += ascii;
        // Bits 1 and 2 for the two units after the first wider one, set
        // where it is from U+0080 up or past the text's end.
        unsigned next = wide >> ascii;
        if (ascii >= probeUnits - 2)
            next |= unitsPastProbe(p, end, ascii == probeUnits - 1);
        // A character alone between ASCII ones: a letter with an accent in
        // Latin text, an emoji in a chat. A surrogate alone is unpaired:
        // the unit before it is ASCII or ends a character.
        if ((next & 2) == 0) {
            if (*p < 0x800) {
                out = writeTwoBytes(*p++, out);
            } else if (isSurrogate(*p)) {
                *out++ = '?';
                ++p;
            } else {
                out = writeCharacter(p, end, out);
            }
            continue;
        }
        if ((next & 4) == 0 && isPair(unitPairAt(p))) {
            out = writePair(unitPairAt(p), out);
            p += 2;
            continue;
        }
        out = writeWideRun(p, end, out);
    }
    return scalarWriteUtf8(p, end, out);
#elif defined(LANYARDARGS_UNIT_WORDS)
    return writeUtf8InWords(begin, end, out);
#else
    const char16_t *p = begin;
    while (end - p >= probeUnits) {
        const int ascii = narrowAsciiProbe(p, out);
        if (ascii == probeUnits) {
            p += probeUnits;
            out += probeUnits;
            continue;
        }
        // From the block's first wider unit on, a character at a time, up
        // to two ASCII units in a row: a space between words of Cyrillic
        // or Greek letters stays on this path.
        p += ascii;
        out += ascii;
        // A character alone between ASCII ones: a letter with an accent in
        // Latin text, an emoji in a chat, an unpaired surrogate.
        if (char16_t(*p - 0x80) < 0x800 - 0x80 && end - p > 1 && p[1] < 0x80) {
            const char16_t unit = *p++;
            out[0] = char(0xC0 | (unit >> 6));
            out[1] = char(0x80 | (unit & 0x3F));
            out += 2;
            continue;
        }
        if (end - p > 2 && p[2] < 0x80 && isHighSurrogate(p[0])) {
            // A pair, written here.
            if (isLowSurrogate(p[1])) {
                const char32_t point =
                        0x10000 + ((char32_t(p[0]) - 0xD800) << 10) + (p[1] - 0xDC00);
                out[0] = char(0xF0 | (point >> 18));
                out[1] = char(0x80 | ((point >> 12) & 0x3F));
                out[2] = char(0x80 | ((point >> 6) & 0x3F));
                out[3] = char(0x80 | (point & 0x3F));
                p += 2;
                out += 4;
                continue;
            }
            out = writeCharacter(p, end, out);
            continue;
        }
        do
            out = writeCharacter(p, end, out);
        while (p < end && (*p >= 0x80 || (end - p > 1 && p[1] >= 0x80)));
    }
    return scalarWriteUtf8(p, end, out);
#endif
}

#ifdef LANYARDARGS_SSE2
// Writes the 16 units at p, ASCII and unpaired surrogates, narrowed at out,
// each surrogate as '?' where `Surrogates` tells that there may be some.
// Narrowed with signed saturation, a surrogate, negative as a signed unit,
// becomes 0x80, and ASCII stays itself; the lower of a byte and the byte
// XOR 0xBF is then the ASCII byte itself, and '?' for 0x80.
template<bool Surrogates>
inline void narrowOneByteUnits(const char16_t *p, char *out)
{
    __m128i bytes = _mm_packs_epi16(Block::load(p), Block::load(p + 8));
    if (Surrogates)
        bytes = _mm_min_epu8(bytes, _mm_xor_si128(bytes, _mm_set1_epi8(char(0x80 ^ '?'))));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
}

template<bool Surrogates>
inline char *narrowOneByteText(const char16_t *p, const char16_t *end, char *out)
{
    // Counted rounds: one test a round, where the distance to the end
    // takes more.
    for (auto rounds = std::size_t(end - p) / chunkUnits; rounds > 0;
         --rounds, p += chunkUnits, out += chunkUnits) {
        narrowOneByteUnits<Surrogates>(p, out);
        narrowOneByteUnits<Surrogates>(p + 16, out + 16);
        narrowOneByteUnits<Surrogates>(p + 32, out + 32);
        narrowOneByteUnits<Surrogates>(p + 48, out + 48);
    }
    for (; end - p >= 16; p += 16, out += 16)
        narrowOneByteUnits<Surrogates>(p, out);
    for (; p < end; ++p)
        *out++ = *p < 0x80 ? char(*p) : '?';
    return out;
}

#endif

// Writes text of one byte a unit, ASCII and unpaired surrogates, from
// begin to end at out: its units narrowed, and '?' for each surrogate,
// unless `surrogates` tells that there are none.
inline char *narrowOneByte(const char16_t *begin, const char16_t *end, char *out,
                           bool surrogates = true)
{
#ifdef LANYARDARGS_SSE2
    return surrogates ? narrowOneByteText<true>(begin, end, out)
                      : narrowOneByteText<false>(begin, end, out);
#elif defined(LANYARDARGS_UNIT_WORDS)
    return surrogates ? narrowOneByteInWords<true>(begin, end, out)
                      : narrowOneByteInWords<false>(begin, end, out);
#else
    const char16_t *p = begin;
    for (; end - p >= blockUnits; p += blockUnits, out += blockUnits) {
        if (surrogates && anyFrom(laneOr<blockUnits>(p), 0x80))
            narrowMarkingWide<blockUnits>(p, out);
        else
            narrowUnits<blockUnits>(p, out);
    }
    for (; p < end; ++p)
        *out++ = *p < 0x80 ? char(*p) : '?';
    return out;
#endif
}

// Whether the text from begin to end is ASCII, read 64 units at a time up
// to its first chunk that is not.
inline bool isAscii(const char16_t *begin, const char16_t *end)
{
    const char16_t *p = begin;
    for (; end - p >= chunkUnits; p += chunkUnits) {
        bool wide = false;
        bool wider = false;
        chunkWidths(p, wide, wider);
        if (wide)
            return false;
    }
    for (; p < end; ++p) {
        if (*p >= 0x80)
            return false;
    }
    return true;
}

} // namespace
} // namespace details
} // namespace Lanyard
} // namespace Kestrio

#undef LANYARDARGS_UNROLLED

#endif
