// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// The writer's SSE2 form for builds of 32-bit x86 that are otherwise
// without SSE2 (Qt 5's: Debian's i386 and MinGW's i686 compilers build for
// processors without it). utf8writer_sse2.cpp alone is built with SSE2, and
// the library takes these functions where the processor has it; the
// functions of utf8writer.h otherwise. Internal to the library: hidden,
// and local to it.

#ifndef LANYARDARGS_UTF8WRITER_SSE2_H
#define LANYARDARGS_UTF8WRITER_SSE2_H

#include <QtCore/QtGlobal>

namespace Kestrio {
namespace Lanyard {
namespace details {
namespace sse2 {

// isAscii(), utf8Length(), writeUtf8() and narrowOneByte() of
// utf8writer.h's SSE2 form.
bool isAscii(const char16_t *begin, const char16_t *end);
quint64 utf8Length(const char16_t *begin, const char16_t *end, bool *ascii);
char *writeUtf8(const char16_t *begin, const char16_t *end, char *out);
char *narrowOneByte(const char16_t *begin, const char16_t *end, char *out, bool surrogates);

// The SSE2 form's probe, in units: shorter text is written a character at
// a time.
constexpr int probeUnits = 16;

} // namespace sse2

// Whether the library writes with the SSE2 form: where the processor has
// SSE2 (LanyardArgs.cpp, which its tests build in).
bool writesWithSse2();

} // namespace details
} // namespace Lanyard
} // namespace Kestrio

#endif
