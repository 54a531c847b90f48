// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// LanyardArgs: Qt text arguments as UTF-8 standard strings.
//
// The one header that callers include:
//
//     #include <LanyardArgs.h>
//
// or, with the include folder above it on the path (as /usr/include is),
//
//     #include <LanyardArgs/LanyardArgs.h>        (the library for Qt 5)
//     #include <LanyardArgsQt6/LanyardArgs.h>     (the library for Qt 6)
//
// Both functions are pure: the result depends on the argument alone, the
// library keeps no state between calls, and any number of threads may call
// either function at the same time, on the same argument too, as long as no
// thread modifies that argument meanwhile (Qt's rule for its implicitly
// shared types).
//
// QString, QStringList and std::string cross the library boundary as they
// are. The library, Qt Core and the caller must therefore be built against
// the same Qt and the same C++ standard library, and share one dynamically
// linked runtime: the caller releases the returned string on the heap it was
// allocated from. Each Qt major has a library of its own: LanyardArgs for
// Qt 5, LanyardArgsQt6 for Qt 6.

#ifndef LANYARDARGS_H
#define LANYARDARGS_H

// Quoted: found beside this header in either include style.
#include "lanyardargs_export.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <string>

// This header is installed once per flavour, beside the export header of
// that flavour's library.
#if (QT_VERSION >> 16) != LANYARDARGS_QT_MAJOR_VERSION
#if LANYARDARGS_QT_MAJOR_VERSION == 5
#error "This is the header of LanyardArgs for Qt 5, included by code built with another Qt: use LanyardArgsQt6 (its CMake package, its .pc file, or <LanyardArgsQt6/LanyardArgs.h>)"
#else
#error "This is the header of LanyardArgsQt6, for Qt 6, included by code built with another Qt: use LanyardArgs (its CMake package, its .pc file, or <LanyardArgs/LanyardArgs.h>)"
#endif
#endif

// The functions return libstdc++'s C++11 std::string, as Debian's Qt is
// built. A caller built with the old one would link against names that
// the library does not export.
#if defined(__GLIBCXX__) && defined(_GLIBCXX_USE_CXX11_ABI) && !_GLIBCXX_USE_CXX11_ABI
#error "LanyardArgs needs libstdc++'s C++11 std::string ABI: build without -D_GLIBCXX_USE_CXX11_ABI=0"
#endif

namespace Kestrio {
namespace Lanyard {
namespace details {

/**
 * Returns @p value encoded as UTF-8, as QString::toStdString() does for
 * well-formed text.
 *
 * Every character is carried over unchanged: nothing is trimmed, escaped,
 * quoted, normalised or cut, and U+0000 becomes a zero byte inside the
 * result. A null and an empty QString both give an empty string. The
 * length of the result counts bytes, not characters; the library sets no
 * limit on it. Each unpaired surrogate becomes '?' (the byte 0x3F), with
 * every Qt 5 and Qt 6 release, whatever that Qt's own encoder makes of it.
 * The library writes the UTF-8 itself, under Qt 5 and Qt 6 alike and at
 * any length, past what Qt 5 converts in one go too: both flavours give
 * the same bytes, and a call allocates the result alone.
 *
 * Any thread may call this function. The only failure is exhausted memory,
 * which reaches the caller as std::bad_alloc; nothing stays allocated then.
 */
LANYARDARGS_EXPORT std::string ArgToString(const QString &value);

/**
 * Returns the elements of @p values joined by ";" (the byte 0x3B), in list
 * order, encoded as UTF-8 as ArgToString(const QString &) encodes one text.
 *
 * There is no separator before the first element or after the last, and no
 * quoting or escaping: empty elements are kept, so {"a", "", "b"} gives
 * "a;;b". The result cannot always be split back into the list: {"a;b"}
 * and {"a", "b"} both give "a;b", and an empty list and {""} both give "".
 * The result is as long as the UTF-8 forms of the elements together, plus
 * one byte for each of the n - 1 separators of an n-element list.
 *
 * Any thread may call this function. The only failure is exhausted memory,
 * which reaches the caller as std::bad_alloc; nothing stays allocated then.
 */
LANYARDARGS_EXPORT std::string ArgToString(const QStringList &values);

} // namespace details
} // namespace Lanyard
} // namespace Kestrio

#endif // LANYARDARGS_H
