// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// The library's surrogate scan as builds without SSE2 have it, for
// tst_lonesurrogates to check beside the scan this build uses.

#define LANYARDARGS_SCAN_WITHOUT_SSE2
#include "lonesurrogates.h"

#include "lonesurrogates_portable.h"

bool portableHasLoneSurrogate(QStringView text)
{
    return Kestrio::Lanyard::details::hasLoneSurrogate(text);
}

QString portableWithLoneSurrogatesReplaced(QStringView text)
{
    return Kestrio::Lanyard::details::withLoneSurrogatesReplaced(text);
}
