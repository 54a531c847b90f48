// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

#ifndef LANYARDARGS_LONESURROGATES_PORTABLE_H
#define LANYARDARGS_LONESURROGATES_PORTABLE_H

#include <QtCore/QString>
#include <QtCore/QStringView>

// The portable loops of the library's surrogate scan.
bool portableHasLoneSurrogate(QStringView text);
quint64 portableUtf8Length(QStringView text);
char *portableWriteUtf8(QStringView text, char *out);
qsizetype portableNarrowOneByteUnits(QStringView text, char *out);

#endif
