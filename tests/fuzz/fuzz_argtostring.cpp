// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// Differential fuzzing of both conversions.
//
// The input is read as little-endian UTF-16 code units of any value, lone
// surrogates included. All of them make the text. For the list, the first
// unit is a marker and the others are split into elements at each unit equal
// to it, so that an element can hold any unit, ";" too, and empty elements
// come up. The text is checked against the independent encoder, which
// writes '?' for each unpaired surrogate, and the list against a join of
// the elements' encodings made here.

#include "utf8reference.h"

#include <LanyardArgs.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void mismatch(const char *what, const std::string &result, const std::string &expected)
{
    std::fprintf(stderr, "%s: %zu bytes, expected %zu\n", what, result.size(), expected.size());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::vector<char16_t> units(size / 2);
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));

    const QString text(reinterpret_cast<const QChar *>(units.data()), int(units.size()));
    const std::string textResult = Kestrio::Lanyard::details::ArgToString(text);
    const std::string textExpected = Utf8Reference::encode(text);
    if (textResult != textExpected)
        mismatch("text", textResult, textExpected);

    QStringList list;
    std::string listExpected;
    if (!units.empty()) {
        const char16_t marker = units[0];
        std::size_t start = 1;
        for (std::size_t i = 1; i <= units.size(); ++i) {
            if (i == units.size() || units[i] == marker) {
                const QString element(reinterpret_cast<const QChar *>(units.data() + start),
                                      int(i - start));
                if (!list.isEmpty())
                    listExpected += ';';
                listExpected += Utf8Reference::encode(element);
                list.append(element);
                start = i + 1;
            }
        }
    }
    const std::string listResult = Kestrio::Lanyard::details::ArgToString(list);
    if (listResult != listExpected)
        mismatch("list", listResult, listExpected);
    return 0;
}
