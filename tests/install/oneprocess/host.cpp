// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// A host linked with one flavour of LanyardArgs that loads a plug-in built on
// the other, as a host of the Lanyard component does. Both libraries export
// a function of the same name; each caller must reach its own library.
//
//   host <plug-in> local|global
//
// Exits 0 when the host's own calls, before and after the plug-in is loaded,
// and the plug-in's give the expected bytes.

#include <LanyardArgs.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// x, e-acute, euro sign, grinning face (a surrogate pair), ";", digits, and
// their UTF-8, written out by hand: 17 bytes.
const char16_t units[] = { u'x', 0x00E9, 0x20AC, 0xD83D, 0xDE00, u';',
                           u'0', u'1',   u'2',   u'3',   u'4',   u'5' };
const std::size_t unitCount = sizeof units / sizeof units[0];
const std::string expectedText("x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80;012345");
const std::string expectedList = expectedText + ";b";

using Convert = int (*)(const char16_t *, std::size_t, char *, char *, std::size_t, std::size_t *,
                        std::size_t *);

std::string hex(const std::string &bytes)
{
    std::string out;
    char byte[4];
    for (unsigned char c : bytes) {
        std::snprintf(byte, sizeof byte, "%02X ", c);
        out += byte;
    }
    if (out.empty())
        return "(none)";
    out.pop_back();
    return out;
}

bool check(const char *who, const std::string &actual, const std::string &expected)
{
    const bool ok = actual == expected;
    std::printf("%s: %zu bytes%s%s\n", who, actual.size(), ok ? ", as expected" : ", WRONG: ",
                ok ? "" : (hex(actual) + " instead of " + hex(expected)).c_str());
    return ok;
}

bool hostCalls(const char *when)
{
    using Kestrio::Lanyard::details::ArgToString;
    const QString value = QString::fromUtf16(units, static_cast<int>(unitCount));
    const std::string text =
            std::string("host (Qt ") + std::to_string(QT_VERSION_MAJOR) + "), " + when;
    bool ok = check((text + ", text").c_str(), ArgToString(value), expectedText);
    ok = check((text + ", list").c_str(), ArgToString(QStringList{ value, QStringLiteral("b") }),
               expectedList)
            && ok;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[2], "local") != 0 && std::strcmp(argv[2], "global") != 0)) {
        std::fprintf(stderr, "usage: %s <plug-in> local|global\n", argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    bool ok = hostCalls("before loading the plug-in");

    const int mode = RTLD_NOW | (std::strcmp(argv[2], "global") == 0 ? RTLD_GLOBAL : RTLD_LOCAL);
    void *plugin = dlopen(argv[1], mode);
    if (!plugin) {
        std::fprintf(stderr, "dlopen(%s): %s\n", argv[1], dlerror());
        return 1;
    }
    const auto convert = reinterpret_cast<Convert>(dlsym(plugin, "lanyardargs_plugin_convert"));
    if (!convert) {
        std::fprintf(stderr, "dlsym: %s\n", dlerror());
        return 1;
    }
    char text[64] = {};
    char list[64] = {};
    std::size_t textLength = 0;
    std::size_t listLength = 0;
    const int major = convert(units, unitCount, text, list, sizeof text, &textLength, &listLength);
    const std::string who = "plug-in (Qt " + std::to_string(major) + ", " + argv[2] + ")";
    ok = check((who + ", text").c_str(),
               std::string(text, textLength < sizeof text ? textLength : sizeof text), expectedText)
            && textLength == expectedText.size() && ok;
    ok = check((who + ", list").c_str(),
               std::string(list, listLength < sizeof list ? listLength : sizeof list), expectedList)
            && listLength == expectedList.size() && ok;

    ok = hostCalls("after loading the plug-in") && ok;
    // The plug-in stays loaded, as in a host: the Qt it brought is not made
    // to be unloaded (LeakSanitizer reports what its Qt Core keeps).
    return ok ? 0 : 1;
}
