// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// The library's UTF-8 writer as builds for processors without a vector
// unit have it (32-bit x86 without SSE2, armhf, s390x): its portable blocks
// as words of the register's width, for tst_lonesurrogates and
// tst_guardpage to check on every processor.

#define LANYARDARGS_PORTABLE_ONLY
#define LANYARDARGS_PORTABLE_WORDS
#include "utf8writer.h"

#include "lonesurrogates_portable.h"

quint64 wordsUtf8Length(const char16_t *begin, const char16_t *end)
{
    return Kestrio::Lanyard::details::utf8Length(begin, end);
}

char *wordsWriteUtf8(const char16_t *begin, const char16_t *end, char *out)
{
    return Kestrio::Lanyard::details::writeUtf8(begin, end, out);
}

char *wordsNarrowOneByte(const char16_t *begin, const char16_t *end, char *out)
{
    return Kestrio::Lanyard::details::narrowOneByte(begin, end, out);
}
