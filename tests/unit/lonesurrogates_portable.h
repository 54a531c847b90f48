// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

#ifndef LANYARDARGS_LONESURROGATES_PORTABLE_H
#define LANYARDARGS_LONESURROGATES_PORTABLE_H

#include <QtCore/QtGlobal>

// The library's UTF-8 writer as builds without SSE2 have it: its blocks as
// the portable loops.
quint64 portableUtf8Length(const char16_t *begin, const char16_t *end);
char *portableWriteUtf8(const char16_t *begin, const char16_t *end, char *out);
char *portableNarrowOneByte(const char16_t *begin, const char16_t *end, char *out);

// The same with the portable blocks as words of the register's width, as
// processors without a vector unit have them.
quint64 wordsUtf8Length(const char16_t *begin, const char16_t *end);
char *wordsWriteUtf8(const char16_t *begin, const char16_t *end, char *out);
char *wordsNarrowOneByte(const char16_t *begin, const char16_t *end, char *out);

#endif
