// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// A plug-in built on one flavour of LanyardArgs, for a host of the other
// flavour to load: it converts with its own Qt's QString and QStringList and
// hands the bytes back through a plain C interface.

#include <LanyardArgs.h>

#include <cstring>
#include <string>

namespace {

std::string copyOut(const std::string &bytes, char *out, std::size_t capacity, std::size_t *length)
{
    *length = bytes.size();
    std::memcpy(out, bytes.data(), bytes.size() < capacity ? bytes.size() : capacity);
    return bytes;
}

} // namespace

// The text of the UTF-16 units, and the list of it and "b", converted by the
// library this plug-in is linked with. Returns the Qt major it was built for.
extern "C" __attribute__((visibility("default"))) int
lanyardargs_plugin_convert(const char16_t *units, std::size_t count, char *text, char *list,
                           std::size_t capacity, std::size_t *textLength, std::size_t *listLength)
{
    using Kestrio::Lanyard::details::ArgToString;
    const QString value = QString::fromUtf16(units, static_cast<int>(count));
    copyOut(ArgToString(value), text, capacity, textLength);
    copyOut(ArgToString(QStringList{ value, QStringLiteral("b") }), list, capacity, listLength);
    return QT_VERSION_MAJOR;
}
