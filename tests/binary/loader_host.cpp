// A host program that is not linked with the library: it opens the library
// by path, as a plug-in host would, resolves both functions by their
// qualified (mangled) names and calls them.
//
//     loader_host /path/to/libLanyardArgs.so.1

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace {

using TextFunction = std::string (*)(const QString &);
using ListFunction = std::string (*)(const QStringList &);

// The names as the Itanium C++ ABI mangles them; libstdc++'s std::string
// adds its ABI tag, B5cxx11 ([abi:cxx11]).
const char textSymbol[] = "_ZN7Kestrio7Lanyard7details11ArgToStringB5cxx11ERK7QString";
const char listSymbol[] = "_ZN7Kestrio7Lanyard7details11ArgToStringB5cxx11ERK11QStringList";

int failures = 0;

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

template <typename Function>
Function resolve(void *library, const char *symbol)
{
    dlerror();
    void *address = dlsym(library, symbol);
    if (const char *error = dlerror())
        std::fprintf(stderr, "dlsym(%s): %s\n", symbol, error);
    return reinterpret_cast<Function>(address);
}

// One load, use and unload of the library.
void loadAndCall(const char *path)
{
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "dlopen(%s): %s\n", path, dlerror());
        ++failures;
        return;
    }

    const auto text = resolve<TextFunction>(library, textSymbol);
    const auto list = resolve<ListFunction>(library, listSymbol);
    check(text != nullptr, "the text function resolves by its qualified name");
    check(list != nullptr, "the list function resolves by its qualified name");
    if (text && list) {
        const QString euro(QChar(0x20AC));
        check(text(QString()).empty(), "a null text gives an empty string");
        check(text(euro) == "\xE2\x82\xAC", "U+20AC gives E2 82 AC");
        check(text(QStringLiteral("a;b")) == "a;b", "a text is not escaped");
        check(list(QStringList()).empty(), "an empty list gives an empty string");
        check(list(QStringList{QStringLiteral("a"), QString(), euro}) == "a;;\xE2\x82\xAC",
              "a list is joined by ;");
    }

    check(dlclose(library) == 0, "dlclose succeeds");
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
        return 2;
    }
    // The library has no load or unload work: it can come and go repeatedly.
    for (int round = 0; round < 3; ++round)
        loadAndCall(argv[1]);
    if (failures == 0)
        std::puts("loader host: both functions resolved and called");
    return failures == 0 ? 0 : 1;
}
