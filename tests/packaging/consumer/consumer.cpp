// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// Exits 0 when one conversion of each kind gives the expected bytes.
#ifdef CONSUMER_PREFIXED_INCLUDE
#include <LanyardArgs/LanyardArgs.h>
#else
#include <LanyardArgs.h>
#endif

#include <cstdio>

int main()
{
    using Kestrio::Lanyard::details::ArgToString;
    const bool text = ArgToString(QString(QChar(0x00E9))) == "\xC3\xA9";
    const bool list = ArgToString(QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}) == "a;;b";
    std::printf("text: %s, list: %s\n", text ? "ok" : "WRONG", list ? "ok" : "WRONG");
    return text && list ? 0 : 1;
}
