// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// The library's surrogate scan as builds without SSE2 have it, for
// tst_lonesurrogates to check beside the scan this build uses.

#define LANYARDARGS_SCAN_WITHOUT_SSE2
#include "utf8writer.h"

#include "lonesurrogates_portable.h"

bool portableHasLoneSurrogate(QStringView text)
{
    return Kestrio::Lanyard::details::hasLoneSurrogate(text);
}

quint64 portableUtf8Length(QStringView text)
{
    using namespace Kestrio::Lanyard::details;
    return measureUtf8(text).bytes - quint64(countLoneSurrogates(text));
}

char *portableWriteUtf8(QStringView text, char *out)
{
    return Kestrio::Lanyard::details::writeUtf8(text, out);
}

qsizetype portableNarrowOneByteUnits(QStringView text, char *out)
{
    return Kestrio::Lanyard::details::narrowOneByteUnits(text, out);
}
