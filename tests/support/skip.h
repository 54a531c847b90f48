// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// SKIP_CASE(message): QSKIP without the variadic arguments that Qt 5's
// QSKIP takes and pedantic Clang refuses to see left empty.

#ifndef LANYARDARGS_TESTS_SKIP_H
#define LANYARDARGS_TESTS_SKIP_H

#include <QtTest/QTest>

#define SKIP_CASE(message) \
    do { \
        QTest::qSkip(message, __FILE__, __LINE__); \
        return; \
    } while (false)

#endif
