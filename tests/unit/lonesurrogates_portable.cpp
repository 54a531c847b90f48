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

quint64 portableUtf8Length(QStringView text)
{
    using namespace Kestrio::Lanyard::details;
    return measureUtf8(text).bytes - quint64(countLoneSurrogates(text));
}

QString portableCopiedInParts(QStringView text, int room)
{
    QString copy;
    qsizetype from = 0;
    char16_t part[64];
    while (from < text.size()) {
        const qsizetype written =
                Kestrio::Lanyard::details::copyReplacingLoneSurrogates(text, from, part, room);
        copy += QStringView(part, written);
        copy += QLatin1Char('|');
    }
    return copy;
}
