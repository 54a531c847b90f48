// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// A UTF-8 encoder written from the definition of UTF-8 (Unicode, chapter 3;
// RFC 3629), independent of Qt's encoder; only the pairing of surrogates is
// QChar's. The tests use it as the oracle of both conversions: each
// unpaired surrogate becomes '?' (0x3F), as the library documents.

#ifndef LANYARDARGS_SUPPORT_UTF8REFERENCE_H
#define LANYARDARGS_SUPPORT_UTF8REFERENCE_H

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstddef>
#include <string>

namespace Utf8Reference {

inline void appendCodePoint(std::string &out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

// Encodes UTF-16 code units as UTF-8, each unpaired surrogate as '?'.
// Returns whether the units were well-formed UTF-16.
inline bool encode(const char16_t *units, std::size_t count, std::string &out)
{
    bool wellFormed = true;
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t unit = units[i];
        if (QChar::isHighSurrogate(unit) && i + 1 < count && QChar::isLowSurrogate(units[i + 1])) {
            appendCodePoint(out, QChar::surrogateToUcs4(unit, units[++i]));
        } else if (QChar::isSurrogate(unit)) {
            out += '?';
            wellFormed = false;
        } else {
            appendCodePoint(out, unit);
        }
    }
    return wellFormed;
}

inline bool isWellFormed(const QString &text)
{
    std::string ignored;
    return encode(reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size()),
                  ignored);
}

// The UTF-8 form of `text`: what a conversion of it must give.
inline std::string encode(const QString &text)
{
    std::string out;
    encode(reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size()), out);
    return out;
}

// The elements' UTF-8 forms joined by the byte ';', without Qt's join.
inline std::string join(const QStringList &values)
{
    std::string out;
    for (int i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ';';
        out += encode(values.at(i));
    }
    return out;
}

inline std::string fromCodePoint(char32_t codePoint)
{
    std::string out;
    appendCodePoint(out, codePoint);
    return out;
}

} // namespace Utf8Reference

#endif
