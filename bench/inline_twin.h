// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// A second copy of the inline Qt expressions, compiled in a translation unit
// of its own (inline_twin.cpp), so that it lies elsewhere in the binary than
// the first copy in bench_argtostring.cpp. The two do the same work; what
// their times differ by is what code placement alone moves a ratio.

#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <string>

std::string viaInlineQtTwin(const QString &text);
std::string listViaInlineQtTwin(const QStringList &values);
