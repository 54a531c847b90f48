// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// The benchmark's input, and a second copy of the inline Qt expressions,
// compiled in a translation unit of its own (inline_twin.cpp), so that it
// lies elsewhere in the binary than the first copy in
// bench_argtostring.cpp. The two do the same work; what their times differ
// by is what code placement alone moves a ratio.

#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <string>

// An input with the UTF-8 that every conversion of it must give.
template<typename Value>
struct Input
{
    Value value;
    std::string utf8;
    int64_t units = 0; // UTF-16 code units, with the separators of a list
    int64_t items = 0; // code units of a text, elements of a list
};

using TextInput = Input<QString>;
using ListInput = Input<QStringList>;

std::string viaInlineQtTwin(const TextInput &input);
std::string listViaInlineQtTwin(const ListInput &input);
