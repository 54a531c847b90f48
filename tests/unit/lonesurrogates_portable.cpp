// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// The library's UTF-8 writer as builds with a vector unit other than SSE2
// have it (arm64, ppc64el): its portable blocks as loops of a fixed length,
// for tst_lonesurrogates and tst_guardpage to check beside the one this
// build uses.

#define LANYARDARGS_PORTABLE_ONLY
#include "utf8writer.h"

#include "lonesurrogates_portable.h"

quint64 portableUtf8Length(const char16_t *begin, const char16_t *end)
{
    return Kestrio::Lanyard::details::utf8Length(begin, end);
}

char *portableWriteUtf8(const char16_t *begin, const char16_t *end, char *out)
{
    return Kestrio::Lanyard::details::writeUtf8(begin, end, out);
}

char *portableNarrowOneByte(const char16_t *begin, const char16_t *end, char *out)
{
    return Kestrio::Lanyard::details::narrowOneByte(begin, end, out);
}
