// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// A host program for LanyardArgs: converts its own command-line arguments.
//
//     lanyardargs-demo é 'a;b' ''
//
// prints every argument's ArgToString() result and then the joined-list text
// of them all, each as text and as its bytes in hex.

#include <LanyardArgs.h>

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <cstdio>
#include <string>

namespace {

void printResult(const std::string &label, const std::string &utf8)
{
    const QByteArray hex = QByteArray::fromStdString(utf8).toHex(' ');
    std::printf("%s\n  text:  \"%s\"\n  bytes: %s (%zu)\n", label.c_str(), utf8.c_str(),
                utf8.empty() ? "none" : hex.constData(), utf8.size());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst(); // the program's own name

    using Kestrio::Lanyard::details::ArgToString;
    for (int i = 0; i < arguments.size(); ++i)
        printResult("argument " + std::to_string(i + 1), ArgToString(arguments.at(i)));
    printResult("joined list of " + std::to_string(arguments.size()), ArgToString(arguments));
    return 0;
}
