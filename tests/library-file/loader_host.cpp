// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// A host program that is not linked with the library: it loads the library
// by its path, as a plug-in host would, resolves both functions by their
// exported (mangled) names and calls them, then unloads it; three times.
//
//     lanyardargs_loader_host /path/to/libLanyardArgs.so.1 NAMES
//     lanyardargs_loader_host C:/path/to/LanyardArgs.dll NAMES
//
// NAMES is a file with the text function's name on its first line and the
// list function's on its second: the names the exports test found in the
// library and checked against the map file.

#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QStringList>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdio>
#include <string>

namespace {

using TextFunction = std::string (*)(const QString &);
using ListFunction = std::string (*)(const QStringList &);

int failures = 0;

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

#ifdef _WIN32
using Library = HMODULE;

Library load(const QString &path)
{
    const Library library = LoadLibraryW(reinterpret_cast<const wchar_t *>(path.utf16()));
    if (!library)
        std::fprintf(stderr, "LoadLibraryW(%s): error %lu\n", qPrintable(path), GetLastError());
    return library;
}

void *resolve(Library library, const char *symbol)
{
    void *address = reinterpret_cast<void *>(GetProcAddress(library, symbol));
    if (!address)
        std::fprintf(stderr, "GetProcAddress(%s): error %lu\n", symbol, GetLastError());
    return address;
}

bool unload(Library library)
{
    return FreeLibrary(library) != 0;
}
#else
using Library = void *;

Library load(const QString &path)
{
    const Library library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        std::fprintf(stderr, "dlopen(%s): %s\n", qPrintable(path), dlerror());
    return library;
}

void *resolve(Library library, const char *symbol)
{
    dlerror();
    void *address = dlsym(library, symbol);
    if (const char *error = dlerror())
        std::fprintf(stderr, "dlsym(%s): %s\n", symbol, error);
    return address;
}

bool unload(Library library)
{
    return dlclose(library) == 0;
}
#endif

// One load, use and unload of the library.
void loadAndCall(const QString &path, const QByteArray &textName, const QByteArray &listName)
{
    const Library library = load(path);
    if (!library) {
        ++failures;
        return;
    }

    const auto text = reinterpret_cast<TextFunction>(resolve(library, textName.constData()));
    const auto list = reinterpret_cast<ListFunction>(resolve(library, listName.constData()));
    check(text != nullptr, "the text function resolves by its exported name");
    check(list != nullptr, "the list function resolves by its exported name");
    if (text && list) {
        const QString euro(QChar(0x20AC));
        check(text(QString()).empty(), "a null text gives an empty string");
        check(text(euro) == "\xE2\x82\xAC", "U+20AC gives E2 82 AC");
        check(text(QStringLiteral("a;b")) == "a;b", "a text is not escaped");
        check(list(QStringList()).empty(), "an empty list gives an empty string");
        check(list(QStringList{ QStringLiteral("a"), QString(), euro }) == "a;;\xE2\x82\xAC",
              "a list is joined by ;");
    }

    check(unload(library), "the library unloads");
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LIBRARY NAMES\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QFile namesFile(QString::fromLocal8Bit(argv[2]));
    if (!namesFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", argv[2], qPrintable(namesFile.errorString()));
        return 1;
    }
    const QList<QByteArray> names = namesFile.readAll().split('\n');
    if (names.size() < 2 || names.at(0).isEmpty() || names.at(1).isEmpty()) {
        std::fprintf(stderr, "%s: not two names, one a line\n", argv[2]);
        return 1;
    }
    // The library has no load or unload work: it can come and go repeatedly.
    for (int round = 0; round < 3; ++round)
        loadAndCall(path, names.at(0), names.at(1));
    if (failures == 0)
        std::puts("loader host: both functions resolved and called");
    return failures == 0 ? 0 : 1;
}
