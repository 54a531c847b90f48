// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

#include "inline_twin.h"

// The same expressions as viaInlineQt and listViaInlineQt, word for word.
// noinline keeps each a function of its own in this object file, whatever
// the optimiser would do with a caller in the same unit.

__attribute__((noinline)) std::string viaInlineQtTwin(const TextInput &input)
{
    return input.value.toStdString();
}

__attribute__((noinline)) std::string listViaInlineQtTwin(const ListInput &input)
{
    return input.value.join(QString(QLatin1Char(';'))).toStdString();
}
