// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// Exits 0 when one conversion of each kind gives the expected bytes and the
// version macros agree with the version the build expects.
//
// CONSUMER_LIBRARY_HEADER and CONSUMER_VERSION_HEADER name the headers as a
// caller includes them (<LanyardArgs.h>, or with the flavour's folder, as
// <LanyardArgsQt6/LanyardArgs.h>); CONSUMER_EXPECTED_VERSION is the version
// string to expect, when given.
#ifndef CONSUMER_LIBRARY_HEADER
#define CONSUMER_LIBRARY_HEADER <LanyardArgs.h>
#endif
#ifndef CONSUMER_VERSION_HEADER
#define CONSUMER_VERSION_HEADER <lanyardargs_version.h>
#endif
#include CONSUMER_LIBRARY_HEADER
#include CONSUMER_VERSION_HEADER

#include <cstdio>
#include <cstring>

namespace {

bool versionAsExpected()
{
    const bool parts = LANYARDARGS_VERSION
            == QT_VERSION_CHECK(LANYARDARGS_VERSION_MAJOR, LANYARDARGS_VERSION_MINOR,
                                LANYARDARGS_VERSION_PATCH);
    char fromParts[32];
    std::snprintf(fromParts, sizeof fromParts, "%d.%d.%d", LANYARDARGS_VERSION_MAJOR,
                  LANYARDARGS_VERSION_MINOR, LANYARDARGS_VERSION_PATCH);
    bool expected = std::strcmp(fromParts, LANYARDARGS_VERSION_STRING) == 0;
#ifdef CONSUMER_EXPECTED_VERSION
    expected = expected && std::strcmp(LANYARDARGS_VERSION_STRING, CONSUMER_EXPECTED_VERSION) == 0;
#endif
    return parts && expected;
}

} // namespace

int main()
{
    using Kestrio::Lanyard::details::ArgToString;
    const bool text = ArgToString(QString(QChar(0x00E9))) == "\xC3\xA9";
    const bool list =
            ArgToString(QStringList{ QStringLiteral("a"), QString(), QStringLiteral("b") })
            == "a;;b";
    const bool version = versionAsExpected();
    std::printf("text: %s, list: %s, version %s: %s\n", text ? "ok" : "WRONG",
                list ? "ok" : "WRONG", LANYARDARGS_VERSION_STRING, version ? "ok" : "WRONG");
    return text && list && version ? 0 : 1;
}
