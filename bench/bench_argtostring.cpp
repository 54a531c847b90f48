// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// The cost of LanyardArgs' conversions beside what a caller could use
// instead: the same Qt expression inline, ICU, utf8cpp, and a plain copy of
// the UTF-16 bytes as the memory-bandwidth bound. A second copy of the inline
// expression, placed elsewhere (inline_twin.cpp), measures against the first
// what code placement alone changes.
//
// Names: text/<implementation>/<mix>/<code units>,
//        list/<implementation>/<elements> (8-unit ASCII elements),
//        list_wide/<implementation>/<elements> (4 Ki-unit elements).
// Counters: bytes_per_second counts input (UTF-16) bytes, items_per_second
// code units for texts and elements for lists; allocs and peak_bytes are
// the heap allocations and the most bytes held during one call.
//
//   lanyardargs_bench [--benchmark_...]
//       Google Benchmark's run of the cases.
//   lanyardargs_bench --run_case=<name> --calls=<n>
//       makes the named case's input, then its call n times, untimed. Under
//       callgrind, the instructions of n calls less those of 0 calls are
//       the calls' own.

#include "allocation_counter.h"
#include "inline_twin.h"
#include "utf8reference.h"

#include <LanyardArgs.h>

#include <benchmark/benchmark.h>
#include <unicode/ustring.h>
#include <utf8.h>

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QSysInfo>
#include <QtCore/QtGlobal>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sizes and indices as Qt counts them: int in Qt 5, qsizetype in Qt 6.
using Size = decltype(std::declval<QString>().size());

// Text of `units` UTF-16 code units, all of one UTF-8 length.
QString makeText(const std::string &mix, Size units)
{
    QString text;
    text.reserve(units);
    for (int i = 0; text.size() < units; ++i) {
        if (mix == "ascii") {
            text += QChar(ushort('a' + i % 26));
        } else if (mix == "latin1") {
            text += QChar(ushort(0x00C0 + i % 64));
        } else if (mix == "cjk") {
            text += QChar(ushort(0x4E00 + i % 1000));
        } else if (mix
                   == "cjk_upper") { // from U+8000 up, where surrogates are looked for unit by unit
            text += QChar(ushort(0x8000 + i % 1000));
        } else if (mix == "lone") { // ASCII with an unpaired surrogate in every 64 units
            text += i % 64 == 63 ? QChar(ushort(0xDC00)) : QChar(ushort('a' + i % 26));
        } else { // astral: surrogate pairs, U+1F600 and on
            const uint codePoint = 0x1F600 + uint(i % 64);
            text += QChar(QChar::highSurrogate(codePoint));
            text += QChar(QChar::lowSurrogate(codePoint));
        }
    }
    return text;
}

// Every input is made once and shared by the implementations, so that they
// convert the same bytes at the same address, and a case's setup does not
// rebuild a list of a million elements each time Google Benchmark calls it.
const QString &textInput(const std::string &mix, Size units)
{
    static std::map<std::pair<std::string, Size>, QString> made;
    const auto key = std::make_pair(mix, units);
    auto found = made.find(key);
    if (found == made.end())
        found = made.emplace(key, makeText(mix, units)).first;
    return found->second;
}

const QStringList &listInput(Size elements, Size elementUnits)
{
    static std::map<std::pair<Size, Size>, QStringList> made;
    const auto key = std::make_pair(elements, elementUnits);
    auto found = made.find(key);
    if (found == made.end()) {
        QStringList values;
        values.reserve(elements);
        for (Size i = 0; i < elements; ++i)
            values.append(makeText("ascii", elementUnits));
        found = made.emplace(key, values).first;
    }
    return found->second;
}

std::string viaLibrary(const QString &text)
{
    return Kestrio::Lanyard::details::ArgToString(text);
}

std::string viaInlineQt(const QString &text)
{
    return text.toStdString();
}

// What a conversion must give, from the independent encoder.
std::string viaReferenceEncoder(const QString &text)
{
    return Utf8Reference::encode(text);
}

std::string viaIcu(const QString &text)
{
    const UChar *source = reinterpret_cast<const UChar *>(text.utf16());
    const int32_t units = int32_t(text.size());
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, source, units, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        throw std::runtime_error(u_errorName(status));
    std::string result(std::size_t(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(&result[0], length, nullptr, source, units, &status);
    if (U_FAILURE(status))
        throw std::runtime_error(u_errorName(status));
    return result;
}

std::string viaUtf8cpp(const QString &text)
{
    const char16_t *begin = reinterpret_cast<const char16_t *>(text.utf16());
    std::string result;
    utf8::utf16to8(begin, begin + text.size(), std::back_inserter(result));
    return result;
}

std::string viaMemcpy(const QString &text)
{
    return std::string(reinterpret_cast<const char *>(text.constData()),
                       std::size_t(text.size()) * 2);
}

std::string listViaLibrary(const QStringList &values)
{
    return Kestrio::Lanyard::details::ArgToString(values);
}

std::string listViaInlineQt(const QStringList &values)
{
    return values.join(QString(QLatin1Char(';'))).toStdString();
}

std::string listViaLoop(const QStringList &values)
{
    std::string result;
    for (Size i = 0; i < values.size(); ++i) {
        if (i > 0)
            result += ';';
        result += values.at(i).toStdString();
    }
    return result;
}

template<typename Input>
using Converter = std::string (*)(const Input &);

// What one call does beside its time, found once per case.
struct Checked
{
    bool correct = true;
    AllocationStats stats;
};

template<typename Input>
Checked check(Converter<Input> convert, Converter<Input> reference, const Input &input)
{
    Checked checked;
    checked.correct = !reference || convert(input) == reference(input);
    checked.stats = countAllocations([&] { benchmark::DoNotOptimize(convert(input)); });
    return checked;
}

// The timed loop. `units` is the input's UTF-16 code units, `items` its
// code units or elements.
template<typename Input>
void measure(benchmark::State &state, Converter<Input> convert, const Input &input,
             const Checked &checked, int64_t units, int64_t items)
{
    if (!checked.correct) {
        state.SkipWithError("wrong result");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(convert(input));

    state.SetBytesProcessed(int64_t(state.iterations()) * units * 2);
    state.SetItemsProcessed(int64_t(state.iterations()) * items);
    state.counters["allocs"] = double(checked.stats.allocations);
    state.counters["peak_bytes"] = double(checked.stats.peakBytes);
}

template<typename Input>
void repeat(Converter<Input> convert, const Input &input, long calls)
{
    for (long i = 0; i < calls; ++i)
        benchmark::DoNotOptimize(convert(input));
}

// One implementation on one kind of input, at several sizes.
struct Family
{
    std::string name; // kind/implementation[/mix]
    std::vector<int64_t> sizes;
    std::function<void(benchmark::State &)> measure; // at size state.range(0)
    std::function<void(int64_t size, long calls)> repeat;
};

Family textFamily(const std::string &implementation, Converter<QString> convert,
                  const std::string &mix)
{
    // The memcpy bound gives other bytes than the converters. Qt's own
    // encoders differ on unpaired surrogates (Qt 6.11 drops them), so Qt's
    // inline expression is measured on them as it is, and its twin must
    // give what it gives.
    Converter<QString> reference = viaReferenceEncoder;
    if (convert == viaMemcpy || (convert == viaInlineQt && mix == "lone"))
        reference = nullptr;
    else if (convert == viaInlineQtTwin && mix == "lone")
        reference = viaInlineQt;
    const auto checked = std::make_shared<std::map<int64_t, Checked>>();
    Family family;
    family.name = "text/" + implementation + "/" + mix;
    family.sizes = { 0, 8, 64, 1 << 10, 64 << 10, 1 << 20 };
    family.measure = [=](benchmark::State &state) {
        const QString &text = textInput(mix, Size(state.range(0)));
        auto found = checked->find(state.range(0));
        if (found == checked->end())
            found = checked->emplace(state.range(0), check(convert, reference, text)).first;
        measure(state, convert, text, found->second, int64_t(text.size()), int64_t(text.size()));
    };
    family.repeat = [=](int64_t size, long calls) {
        repeat(convert, textInput(mix, Size(size)), calls);
    };
    return family;
}

Family listFamily(const std::string &kind, const std::string &implementation,
                  Converter<QStringList> convert, Size elementUnits,
                  const std::vector<int64_t> &sizes)
{
    const auto checked = std::make_shared<std::map<int64_t, Checked>>();
    Family family;
    family.name = kind + "/" + implementation;
    family.sizes = sizes;
    family.measure = [=](benchmark::State &state) {
        const QStringList &values = listInput(Size(state.range(0)), elementUnits);
        auto found = checked->find(state.range(0));
        if (found == checked->end())
            found = checked->emplace(state.range(0), check(convert, listViaInlineQt, values)).first;
        measure(state, convert, values, found->second, int64_t(values.size()) * elementUnits,
                int64_t(values.size()));
    };
    family.repeat = [=](int64_t size, long calls) {
        repeat(convert, listInput(Size(size), elementUnits), calls);
    };
    return family;
}

std::vector<Family> families()
{
    const struct
    {
        const char *name;
        Converter<QString> convert;
    } textConverters[] = { { "library", viaLibrary },
                           { "inline_qt", viaInlineQt },
                           { "inline_qt_twin", viaInlineQtTwin },
                           { "icu", viaIcu },
                           { "utf8cpp", viaUtf8cpp },
                           { "memcpy", viaMemcpy } };
    const struct
    {
        const char *name;
        Converter<QStringList> convert;
    } listConverters[] = { { "library", listViaLibrary },
                           { "inline_qt", listViaInlineQt },
                           { "inline_qt_twin", listViaInlineQtTwin },
                           { "loop", listViaLoop } };

    std::vector<Family> all;
    for (const char *mix : { "ascii", "latin1", "cjk", "cjk_upper", "astral" }) {
        for (const auto &converter : textConverters)
            all.push_back(textFamily(converter.name, converter.convert, mix));
    }
    // Ill-formed text: ICU and utf8cpp refuse it.
    for (const auto &converter : textConverters) {
        if (std::strcmp(converter.name, "icu") != 0 && std::strcmp(converter.name, "utf8cpp") != 0)
            all.push_back(textFamily(converter.name, converter.convert, "lone"));
    }
    for (const auto &converter : listConverters) {
        all.push_back(listFamily("list", converter.name, converter.convert, 8,
                                 { 0, 1, 16, 1 << 10, 64 << 10, 1 << 20 }));
        all.push_back(listFamily("list_wide", converter.name, converter.convert, 4 << 10, { 16 }));
    }
    return all;
}

void registerAll(const std::vector<Family> &all)
{
    for (const Family &family : all) {
        auto *registered = benchmark::RegisterBenchmark(family.name.c_str(), family.measure);
        for (const int64_t size : family.sizes)
            registered->Arg(size);
    }
}

// glibc serves a block at or above its mmap threshold (128 KiB at first) by
// a mapping of its own, made and unmapped again on every call, and when such
// a block is freed it raises the threshold to the block's size (up to its
// maximum) and the trim threshold to twice that. A case would then meet
// another allocator depending on whether a larger case ran before it. Fixed
// at glibc's maximum dynamic state, every case meets the allocator that a
// program meets once it has freed a large block.
constexpr int mmapThreshold =
        sizeof(long) == 8 ? 32 << 20 : 512 << 10; // glibc's DEFAULT_MMAP_THRESHOLD_MAX
constexpr int trimThreshold = 2 * mmapThreshold;

bool fixAllocatorThresholds()
{
    return mallopt(M_MMAP_THRESHOLD, mmapThreshold) == 1
            && mallopt(M_TRIM_THRESHOLD, trimThreshold) == 1;
}

// Takes --<name>=<value> out of the arguments.
bool takeOption(int &argc, char **argv, const std::string &name, std::string &value)
{
    const std::string prefix = "--" + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
            value = argv[i] + prefix.size();
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            return true;
        }
    }
    return false;
}

int runCase(const std::vector<Family> &all, const std::string &name, const std::string &calls)
{
    char *end = nullptr;
    const long count = std::strtol(calls.c_str(), &end, 10);
    if (calls.empty() || *end != '\0' || count < 0) {
        std::cerr << "lanyardargs_bench: --calls takes a count, not '" << calls << "'\n";
        return 2;
    }
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        const std::string familyName = name.substr(0, slash);
        const int64_t size = std::strtoll(name.c_str() + slash + 1, &end, 10);
        for (const Family &family : all) {
            if (family.name == familyName && *end == '\0'
                && std::find(family.sizes.begin(), family.sizes.end(), size)
                        != family.sizes.end()) {
                family.repeat(size, count);
                return 0;
            }
        }
    }
    std::cerr << "lanyardargs_bench: no case '" << name
              << "' (--benchmark_list_tests lists them)\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (!fixAllocatorThresholds()) {
        std::cerr << "lanyardargs_bench: glibc refused the mmap and trim thresholds\n";
        return 1;
    }
    const std::vector<Family> all = families();

    std::string caseName, calls;
    const bool runOne = takeOption(argc, argv, "run_case", caseName);
    const bool counted = takeOption(argc, argv, "calls", calls);
    if (runOne || counted) {
        if (argc > 1 || !runOne || !counted) {
            std::cerr << "lanyardargs_bench: --run_case=<name> and --calls=<n> go together, and "
                         "alone\n";
            return 2;
        }
        return runCase(all, caseName, calls);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("qt_version", qVersion());
    benchmark::AddCustomContext("os",
                                QSysInfo::prettyProductName().toStdString() + ", kernel "
                                        + QSysInfo::kernelVersion().toStdString());
    benchmark::AddCustomContext("compiler", LANYARDARGS_BENCH_COMPILER);
    benchmark::AddCustomContext("build_type", LANYARDARGS_BENCH_BUILD_TYPE);
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    benchmark::AddCustomContext("glibc_tunables", tunables ? tunables : "");
    benchmark::AddCustomContext("malloc_thresholds",
                                "mmap " + std::to_string(mmapThreshold) + " B, trim "
                                        + std::to_string(trimThreshold) + " B");
    // Every input made before any case runs, in one order: each run places
    // them at the same addresses, whatever order the cases then run in.
    for (const Family &family : all) {
        for (const int64_t size : family.sizes)
            family.repeat(size, 0);
    }
    registerAll(all);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
