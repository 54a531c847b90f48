// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// The cost of LanyardArgs' conversions beside what a caller could write
// instead: the same Qt expression inline, simdutf (where the build has it),
// and a copy of the finished UTF-8 into a new std::string, the floor of any
// conversion that returns a fresh string. A second copy of the inline
// expression, placed elsewhere (inline_twin.cpp), measures against the
// first what code placement alone changes.
//
// Names: <kind>/<implementation>/<text>/<size>, kind `text` (size in UTF-16
// code units) or `list` (size in elements).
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
//   lanyardargs_bench --list_units
//       every case's name and the UTF-16 code units of its input, a line
//       each, tab between.

#include "allocation_counter.h"
#include "inline_twin.h"
#include "utf8reference.h"

#include <LanyardArgs.h>

#include <benchmark/benchmark.h>

#ifdef LANYARDARGS_BENCH_SIMDUTF
#include <simdutf.h>
#endif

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
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sizes and indices as Qt counts them: int in Qt 5, qsizetype in Qt 6.
using Size = decltype(std::declval<QString>().size());

// Text as people write it, each a sample that a longer text repeats.
struct Sample
{
    const char *name;
    const char16_t *units;
};

const Sample samples[] = {
    // Plain ASCII prose.
    { "ascii", u"The quick brown fox jumps over the lazy dog; 0123456789, said Bob at 10:45. " },
    // A file path with two accents.
    { "path", u"/home/zoë/Documents/Projets/Réunion 2026/notes-v2.txt" },
    // A URL with a few accents.
    { "url", u"https://www.example.org/recherche?q=crème+brûlée&ville=Orléans&page=2 " },
    { "french",
      u"Le cœur a ses raisons que la raison ne connaît point. Été comme hiver, à l'aube, "
      u"les élèves répètent leçons et poèmes. " },
    { "german",
      u"Größere Flüsse überqueren wir morgen früh; die Brücke über die Straße ist gesperrt, "
      u"außer für Fußgänger. Ärger gibt's nicht. " },
    { "polish",
      u"Zażółć gęślą jaźń. W Szczebrzeszynie chrząszcz brzmi w trzcinie, a my pójdźmy nad "
      u"źródło, gdzie łódź się kołysze. " },
    { "russian",
      u"Съешь же ещё этих мягких французских булок, да выпей чаю. В 2026 году, как и прежде, "
      u"«всё течёт». " },
    { "greek",
      u"Ξεσκεπάζω την ψυχοφθόρα βδελυγμία. Η γλώσσα μου, ελληνική, το σπίτι φτωχικό· στις "
      u"αμμουδιές του Ομήρου! " },
    // Japanese and Chinese with ASCII digits and punctuation.
    { "cjk_mixed",
      u"東京都の人口は2026年に約1400万人、面積は2,194km²です。会議は10:30から第3会議室で。"
      u"北京市2025年常住人口2183万人，GDP增长5.2%。" },
    // Chat: an emoji, a surrogate pair, every 16 units or so.
    { "chat",
      u"running late 😅 sorry, there in 10 🚗 save me a seat 🙏 pizza was great 🍕 see you at 8 👋 ok "
      u"👍 " },
    // Every unit a new UTF-8 width: three bytes, two, one.
    { "widths", u"€éa" },
};

// Text of `units` code units: a sample repeated, or one of the uniform
// shapes, each unit of one UTF-8 width.
QString makeText(const std::string &mix, Size units)
{
    QString text;
    text.reserve(units);
    for (const Sample &sample : samples) {
        if (mix != sample.name)
            continue;
        const QString unit = QString::fromUtf16(sample.units);
        while (text.size() + unit.size() <= units)
            text += unit;
        text += unit.left(units - text.size());
        // Cut inside a pair, the text ends in a space instead.
        if (!text.isEmpty() && text.at(text.size() - 1).isHighSurrogate())
            text[text.size() - 1] = QLatin1Char(' ');
        return text;
    }
    if (mix == "lone") { // ASCII prose with an unpaired surrogate in every 64 units
        text = makeText("ascii", units);
        for (Size i = 63; i < text.size(); i += 64)
            text[i] = QChar(ushort(0xDC00));
        return text;
    }
    for (int i = 0; text.size() < units; ++i) {
        if (mix == "latin1") {
            text += QChar(ushort(0x00C0 + i % 64));
        } else if (mix == "cjk") {
            text += QChar(ushort(0x4E00 + i % 1000));
        } else if (mix
                   == "cjk_upper") { // from U+8000 up, where a test for surrogates can fail late
            text += QChar(ushort(0x8000 + i % 1000));
        } else { // astral: surrogate pairs, U+1F600 and on
            const uint codePoint = 0x1F600 + uint(i % 64);
            text += QChar(QChar::highSurrogate(codePoint));
            if (text.size() < units)
                text += QChar(QChar::lowSurrogate(codePoint));
            else
                text[text.size() - 1] = QLatin1Char(' ');
        }
    }
    return text;
}

const char *const textMixes[] = { "ascii",   "path",  "url",       "french", "german", "polish",
                                  "russian", "greek", "cjk_mixed", "chat",   "widths", "lone",
                                  "latin1",  "cjk",   "cjk_upper", "astral" };

// Words for the lists: ASCII, and of mixed scripts.
const char16_t *const asciiWords[] = { u"alpha", u"--verbose", u"42", u"config.json",
                                       u"bob",   u"input",     u"x",  u"/tmp/out.log",
                                       u"retry", u"en_US" };
const char16_t *const mixedWords[] = { u"crème",  u"Straße", u"Москва",   u"東京",   u"ok👍",
                                       u"Ελλάδα", u"zażółć", u"file.txt", u"北京市", u"naïve" };

QStringList makeList(const std::string &mix, Size elements)
{
    QStringList values;
    values.reserve(elements);
    const auto &words = mix == "ascii" ? asciiWords : mixedWords;
    for (Size i = 0; i < elements; ++i)
        values.append(QString::fromUtf16(words[i % 10]));
    return values;
}

const char *const listMixes[] = { "ascii", "mixed" };

// Every input is made once and shared by the implementations, so that they
// convert the same bytes at the same address.
const TextInput &textInput(const std::string &mix, Size units)
{
    static std::map<std::pair<std::string, Size>, TextInput> made;
    const auto key = std::make_pair(mix, units);
    auto found = made.find(key);
    if (found == made.end()) {
        TextInput input;
        input.value = makeText(mix, units);
        input.utf8 = Utf8Reference::encode(input.value);
        input.units = input.items = int64_t(input.value.size());
        found = made.emplace(key, std::move(input)).first;
    }
    return found->second;
}

const ListInput &listInput(const std::string &mix, Size elements)
{
    static std::map<std::pair<std::string, Size>, ListInput> made;
    const auto key = std::make_pair(mix, elements);
    auto found = made.find(key);
    if (found == made.end()) {
        ListInput input;
        input.value = makeList(mix, elements);
        const QString joined = input.value.join(QLatin1Char(';'));
        input.utf8 = Utf8Reference::encode(joined);
        input.units = int64_t(joined.size());
        input.items = int64_t(elements);
        found = made.emplace(key, std::move(input)).first;
    }
    return found->second;
}

std::string viaLibrary(const TextInput &input)
{
    return Kestrio::Lanyard::details::ArgToString(input.value);
}

std::string viaInlineQt(const TextInput &input)
{
    return input.value.toStdString();
}

// The floor: the finished UTF-8 copied into a new string, one allocation
// and one memcpy of the result's size.
template<typename Value>
std::string viaCopy(const Input<Value> &input)
{
    return std::string(input.utf8.data(), input.utf8.size());
}

#ifdef LANYARDARGS_BENCH_SIMDUTF
// simdutf as a caller would use it for the whole job: the UTF-8 length,
// one string of that size, the conversion into it. simdutf refuses an
// unpaired surrogate; for such text the caller converts the valid runs
// and writes '?' for each unpaired unit, as the library does, in a string
// sized by the length simdutf counts (two bytes for a surrogate), cut to
// what was written.
std::string viaSimdutf(const TextInput &input)
{
    const auto *units = reinterpret_cast<const char16_t *>(input.value.utf16());
    const std::size_t count = std::size_t(input.value.size());
    std::string result(simdutf::utf8_length_from_utf16le(units, count), '\0');
    std::size_t written = simdutf::convert_utf16le_to_utf8(units, count, result.data());
    if (written == 0 && count > 0) {
        std::size_t at = 0;
        while (at < count) {
            const simdutf::result valid =
                    simdutf::validate_utf16le_with_errors(units + at, count - at);
            const std::size_t run =
                    valid.error == simdutf::error_code::SUCCESS ? count - at : valid.count;
            written += simdutf::convert_valid_utf16le_to_utf8(units + at, run,
                                                              result.data() + written);
            at += run;
            if (at < count) {
                result[written++] = '?';
                ++at;
            }
        }
    }
    result.resize(written);
    return result;
}
#endif

std::string listViaLibrary(const ListInput &input)
{
    return Kestrio::Lanyard::details::ArgToString(input.value);
}

std::string listViaInlineQt(const ListInput &input)
{
    return input.value.join(QString(QLatin1Char(';'))).toStdString();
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
Checked check(Converter<Input> convert, bool compare, const Input &input)
{
    Checked checked;
    checked.correct = !compare || convert(input) == input.utf8;
    checked.stats = countAllocations([&] { benchmark::DoNotOptimize(convert(input)); });
    return checked;
}

template<typename Input>
void measure(benchmark::State &state, Converter<Input> convert, const Input &input,
             const Checked &checked)
{
    if (!checked.correct) {
        state.SkipWithError("wrong result");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(convert(input));

    state.SetBytesProcessed(int64_t(state.iterations()) * input.units * 2);
    state.SetItemsProcessed(int64_t(state.iterations()) * input.items);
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
    std::string name; // kind/implementation/mix
    std::vector<int64_t> sizes;
    std::function<void(benchmark::State &)> measure; // at size state.range(0)
    std::function<void(int64_t size, long calls)> repeat;
    std::function<int64_t(int64_t size)> units;
};

template<typename Input>
Family family(const std::string &kind, const std::string &implementation, Converter<Input> convert,
              bool compare, const std::string &mix,
              const Input &(*input)(const std::string &, Size), std::vector<int64_t> sizes)
{
    const auto checked = std::make_shared<std::map<int64_t, Checked>>();
    Family family;
    family.name = kind + "/" + implementation + "/" + mix;
    family.sizes = std::move(sizes);
    family.measure = [=](benchmark::State &state) {
        const Input &value = input(mix, Size(state.range(0)));
        auto found = checked->find(state.range(0));
        if (found == checked->end())
            found = checked->emplace(state.range(0), check(convert, compare, value)).first;
        measure(state, convert, value, found->second);
    };
    family.repeat = [=](int64_t size, long calls) {
        repeat(convert, input(mix, Size(size)), calls);
    };
    family.units = [=](int64_t size) { return input(mix, Size(size)).units; };
    return family;
}

std::vector<Family> families()
{
    // The empty text once: it is the same in every mix.
    const std::vector<int64_t> textSizes = { 8, 64, 4 << 10, 256 << 10, 1 << 20 };
    std::vector<int64_t> withEmpty = textSizes;
    withEmpty.insert(withEmpty.begin(), 0);
    const std::vector<int64_t> listSizes = { 0, 1, 16, 1 << 10, 64 << 10 };
    const struct
    {
        const char *name;
        Converter<TextInput> convert;
    } textConverters[] = { { "library", viaLibrary },
                           { "inline_qt", viaInlineQt },
                           { "inline_qt_twin", viaInlineQtTwin },
#ifdef LANYARDARGS_BENCH_SIMDUTF
                           { "simdutf", viaSimdutf },
#endif
                           { "copy", viaCopy<QString> } };
    const struct
    {
        const char *name;
        Converter<ListInput> convert;
    } listConverters[] = { { "library", listViaLibrary },
                           { "inline_qt", listViaInlineQt },
                           { "inline_qt_twin", listViaInlineQtTwin },
                           { "copy", viaCopy<QStringList> } };

    std::vector<Family> all;
    for (const char *mix : textMixes) {
        for (const auto &converter : textConverters) {
            // Qt's own encoders differ on unpaired surrogates (Qt 6.11 drops
            // them), so Qt is measured on them as it is.
            const bool qt =
                    converter.convert == viaInlineQt || converter.convert == viaInlineQtTwin;
            all.push_back(
                    family<TextInput>("text", converter.name, converter.convert,
                                      !(qt && std::strcmp(mix, "lone") == 0), mix, textInput,
                                      std::strcmp(mix, "ascii") == 0 ? withEmpty : textSizes));
        }
    }
    for (const char *mix : listMixes) {
        for (const auto &converter : listConverters)
            all.push_back(family<ListInput>("list", converter.name, converter.convert, true, mix,
                                            listInput, listSizes));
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

// Takes --<name>=<value>, or --<name> alone when `value` is null, out of
// the arguments.
bool takeOption(int &argc, char **argv, const std::string &name, std::string *value)
{
    const std::string option = "--" + name + (value ? "=" : "");
    for (int i = 1; i < argc; ++i) {
        const bool match = value ? std::strncmp(argv[i], option.c_str(), option.size()) == 0
                                 : option == argv[i];
        if (match) {
            if (value)
                *value = argv[i] + option.size();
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
    std::cerr << "lanyardargs_bench: no case '" << name << "' (--list_units lists them)\n";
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

    if (takeOption(argc, argv, "list_units", nullptr)) {
        if (argc > 1) {
            std::cerr << "lanyardargs_bench: --list_units goes alone, not with '" << argv[1]
                      << "'\n";
            return 2;
        }
        for (const Family &family : all) {
            for (const int64_t size : family.sizes)
                std::cout << family.name << '/' << size << '\t' << family.units(size) << '\n';
        }
        return 0;
    }

    std::string caseName, calls;
    const bool runOne = takeOption(argc, argv, "run_case", &caseName);
    const bool counted = takeOption(argc, argv, "calls", &calls);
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
    benchmark::AddCustomContext("architecture", QSysInfo::buildCpuArchitecture().toStdString());
    benchmark::AddCustomContext("compiler", LANYARDARGS_BENCH_COMPILER);
    benchmark::AddCustomContext("compiler_flags", LANYARDARGS_BENCH_FLAGS);
#ifdef LANYARDARGS_BENCH_SIMDUTF
    benchmark::AddCustomContext(
            "simdutf",
            std::string(SIMDUTF_VERSION) + ", "
                    + std::string(simdutf::get_active_implementation()->name()));
#endif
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
