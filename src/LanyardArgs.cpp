// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

#include <LanyardArgs.h>

#include "utf8writer.h"

// 32-bit x86 built without SSE2 takes the writer's SSE2 form, built apart,
// where the processor has SSE2.
#if defined(LANYARDARGS_SSE2_AT_RUN_TIME) && !defined(LANYARDARGS_SSE2) \
        && !defined(LANYARDARGS_PORTABLE_ONLY)
#define LANYARDARGS_SSE2_DISPATCH 1
#include "utf8writer_sse2.h"

#include <atomic>

#include <cpuid.h>
#endif

#include <cstddef>
#include <limits>
#include <new>
#include <string>

namespace Kestrio {
namespace Lanyard {
namespace details {

namespace {

// The library writes the UTF-8 itself (utf8writer.h), under Qt 5 and Qt 6
// alike: each unpaired surrogate as '?', the same bytes with every Qt
// release, whatever Qt's own encoder makes of it (Qt 6.11 drops it), and
// at any length, past what Qt 5 converts in one go too. The call's one
// allocation is the result, at its length: a text of up to 4096 units is
// written into a buffer on the stack and the result made of it; a longer
// one or a list is measured first, and written into the result.

// The units of a text, read in place: QString::utf16() would copy a text
// made by QString::fromRawData() to give it a terminating zero.
const char16_t *unitsOf(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.constData());
}

// The result, of `length` bytes, written by write(out), which returns how
// many it wrote. A length that no std::string can hold (past a 32-bit
// address space) is exhausted memory. With C++23's resize_and_overwrite()
// the bytes are written once; before it, resize() writes zeros first. The
// block that resize_and_overwrite() hands over is taken as `length` bytes
// long whatever size it is said to have: GCC 12's libstdc++ passes the
// capacity it rounded the length up to.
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
    // Exhausted memory, raised as Qt raises it (std::bad_alloc): the call
    // into Qt Core keeps the library linked to it where its types' inline
    // members are all the writer uses, as with MinGW's linker, which drops
    // a DLL that no call reaches.
    if (length > quint64(maxBytes)) {
        qBadAlloc();
        throw std::bad_alloc(); // not reached: Qt 5 doesn't mark qBadAlloc() noreturn
    }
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

// The writer's forms: the one this file is built with, and the SSE2 form
// built apart.
struct BuiltForm
{
    static bool ascii(const char16_t *begin, const char16_t *end) { return isAscii(begin, end); }
    static quint64 length(const char16_t *begin, const char16_t *end, bool *ascii)
    {
        return utf8Length(begin, end, ascii);
    }
    static char *write(const char16_t *begin, const char16_t *end, char *out)
    {
        return writeUtf8(begin, end, out);
    }
    static char *narrow(const char16_t *begin, const char16_t *end, char *out, bool surrogates)
    {
        return narrowOneByte(begin, end, out, surrogates);
    }
    static constexpr int probeUnits = details::probeUnits;
};

#ifdef LANYARDARGS_SSE2_DISPATCH
struct Sse2Form
{
    static bool ascii(const char16_t *begin, const char16_t *end)
    {
        return sse2::isAscii(begin, end);
    }
    static quint64 length(const char16_t *begin, const char16_t *end, bool *ascii)
    {
        return sse2::utf8Length(begin, end, ascii);
    }
    static char *write(const char16_t *begin, const char16_t *end, char *out)
    {
        return sse2::writeUtf8(begin, end, out);
    }
    static char *narrow(const char16_t *begin, const char16_t *end, char *out, bool surrogates)
    {
        return sse2::narrowOneByte(begin, end, out, surrogates);
    }
    static constexpr int probeUnits = sse2::probeUnits;
};

// CPUID's leaf 1 has SSE2 in bit 26 of EDX. The processors without CPUID
// (before the late 486s) have no SSE2 either.
bool processorHasSse2()
{
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE2) != 0;
}

// The processor's answer, asked at the first call that needs it, not at
// load: 0 until then, 1 without SSE2, 2 with it. Calls that race to ask
// store the same answer.
std::atomic<unsigned char> sse2Answer{ 0 };
#endif

// Text up to this many units is written once, into a buffer on the stack
// that holds its worst case, 3 bytes a unit, and the result is made of
// what was written: no pass measures it first. 12 KiB of stack.
constexpr std::ptrdiff_t bufferedUnits = 4096;

template<typename Form>
std::string bufferedTextOf(const char16_t *begin, const char16_t *end)
{
    char buffer[3 * bufferedUnits]; // NOLINT(modernize-avoid-c-arrays)
    return std::string(buffer, written(buffer, Form::write(begin, end, buffer)));
}

template<typename Form>
std::string textOf(const char16_t *begin, const char16_t *end)
{
    // ASCII, the most common text, is narrowed straight into the result.
    if (end - begin <= bufferedUnits) {
        if (Form::ascii(begin, end))
            return resultOfLength(quint64(end - begin), [&](char *out) {
                return written(out, Form::narrow(begin, end, out, false));
            });
        return bufferedTextOf<Form>(begin, end);
    }
    bool ascii = false;
    const quint64 length = Form::length(begin, end, &ascii);
    if (length > quint64(end - begin))
        return resultOfLength(
                length, [&](char *out) { return written(out, Form::write(begin, end, out)); });
    return resultOfLength(
            length, [&](char *out) { return written(out, Form::narrow(begin, end, out, !ascii)); });
}

std::string textToStdString(const QString &text)
{
    if (text.isEmpty())
        return {};
    const char16_t *begin = unitsOf(text);
    const char16_t *end = begin + text.size();
#ifdef LANYARDARGS_SSE2_DISPATCH
    // Text shorter than a block, which the SSE2 form measures a unit at a
    // time, takes the words of this build's form.
    if (end - begin >= blockUnits && writesWithSse2())
        return textOf<Sse2Form>(begin, end);
#endif
    return textOf<BuiltForm>(begin, end);
}

// The same bytes as encoding the joined text: the separator is a character
// of its own between every two elements, so no surrogate pair forms across
// an element's edge, and a lone surrogate at an edge stays lone. The joined
// text itself is never made.
template<typename Form>
std::string listOf(const QStringList &values)
{
    // Elements are often words, shorter than a block: those take the
    // scalar functions directly.
    quint64 length = quint64(values.size() - 1);
    for (const QString &value : values) {
        const char16_t *begin = unitsOf(value);
        const char16_t *end = begin + value.size();
        length += end - begin < blockUnits ? scalarUtf8Length(begin, end)
                                           : Form::length(begin, end, nullptr);
    }
    return resultOfLength(length, [&](char *out) {
        char *at = out;
        bool first = true;
        for (const QString &value : values) {
            if (!first)
                *at++ = ';';
            first = false;
            const char16_t *begin = unitsOf(value);
            const char16_t *end = begin + value.size();
            at = end - begin < Form::probeUnits ? scalarWriteUtf8(begin, end, at)
                                                : Form::write(begin, end, at);
        }
        return written(out, at);
    });
}

std::string listToStdString(const QStringList &values)
{
    if (values.size() <= 1)
        return values.isEmpty() ? std::string() : textToStdString(values.first());
#ifdef LANYARDARGS_SSE2_DISPATCH
    if (writesWithSse2())
        return listOf<Sse2Form>(values);
#endif
    return listOf<BuiltForm>(values);
}

} // namespace

#ifdef LANYARDARGS_SSE2_DISPATCH
bool writesWithSse2()
{
    unsigned char answer = sse2Answer.load(std::memory_order_relaxed);
    if (answer == 0) {
        answer = processorHasSse2() ? 2 : 1;
        sse2Answer.store(answer, std::memory_order_relaxed);
    }
    return answer == 2;
}
#endif

std::string ArgToString(const QString &value)
{
    return textToStdString(value);
}

std::string ArgToString(const QStringList &values)
{
    return listToStdString(values);
}

} // namespace details
} // namespace Lanyard
} // namespace Kestrio
