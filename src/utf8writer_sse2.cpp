// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// The writer's SSE2 form, built with SSE2 for 32-bit x86 builds that are
// otherwise without it; the library calls it only where the processor has
// SSE2 (LanyardArgs.cpp).
//
// Nothing but the four functions below may leave this file: a function of
// vague linkage defined here (an inline function of Qt's headers, a
// template's instance) could be the copy that the linker keeps for the
// rest of the library too, which would then run SSE2 instructions on any
// processor. The writer's own functions are of internal linkage; the bit
// functions of Qt's that it calls, which an unoptimised build emits out of
// line, are hidden below by copies of internal linkage. The test
// writer_sse2_symbols checks the object file, unoptimised too: apart from
// these four, every symbol it defines is local.

#include <QtCore/QtGlobal>

namespace Kestrio {
namespace Lanyard {
namespace details {
namespace {

// In place of qalgorithms.h's, for the writer: the same results, of
// internal linkage. Each width of both, so that no argument is narrowed to
// another's; those the writer does not call are unused.
Q_DECL_UNUSED inline uint qCountTrailingZeroBits(quint32 v)
{
    return v != 0 ? uint(__builtin_ctz(v)) : 32u;
}
Q_DECL_UNUSED inline uint qCountTrailingZeroBits(quint64 v)
{
    return v != 0 ? uint(__builtin_ctzll(v)) : 64u;
}
Q_DECL_UNUSED inline uint qPopulationCount(quint32 v)
{
    return uint(__builtin_popcount(v));
}
Q_DECL_UNUSED inline uint qPopulationCount(quint64 v)
{
    return uint(__builtin_popcountll(v));
}

} // namespace
} // namespace details
} // namespace Lanyard
} // namespace Kestrio

#include "utf8writer.h"
#include "utf8writer_sse2.h"

// A build of the portable blocks alone has no SSE2 form to take.
#ifndef LANYARDARGS_PORTABLE_ONLY
#ifndef LANYARDARGS_SSE2
#error "utf8writer_sse2.cpp is built with SSE2 (-msse2)"
#endif

namespace Kestrio {
namespace Lanyard {
namespace details {
namespace sse2 {

static_assert(probeUnits == details::probeUnits, "the SSE2 form's probe");

// Each entry point aligns the stack to 16 bytes, for the SSE2 registers
// that the writer keeps on it: code built without SSE2 may call the
// library with a stack aligned to 4 bytes only, as the old 32-bit x86 ABI
// let it, and nothing but this file needs more.
#define LANYARDARGS_SSE2_ENTRY __attribute__((force_align_arg_pointer))

LANYARDARGS_SSE2_ENTRY
bool isAscii(const char16_t *begin, const char16_t *end)
{
    return details::isAscii(begin, end);
}

LANYARDARGS_SSE2_ENTRY
quint64 utf8Length(const char16_t *begin, const char16_t *end, bool *ascii)
{
    return details::utf8Length(begin, end, ascii);
}

LANYARDARGS_SSE2_ENTRY
char *writeUtf8(const char16_t *begin, const char16_t *end, char *out)
{
    return details::writeUtf8(begin, end, out);
}

LANYARDARGS_SSE2_ENTRY
char *narrowOneByte(const char16_t *begin, const char16_t *end, char *out, bool surrogates)
{
    return details::narrowOneByte(begin, end, out, surrogates);
}

} // namespace sse2
} // namespace details
} // namespace Lanyard
} // namespace Kestrio

#endif
