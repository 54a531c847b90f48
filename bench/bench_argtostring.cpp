// SPDX-FileCopyrightText: 2026 The LanyardArgs authors
//
// SPDX-License-Identifier: MIT

// The cost of LanyardArgs' conversions beside what a caller could use
// instead: the same Qt expression inline, ICU, utf8cpp, and a plain copy of
// the UTF-16 bytes as the memory-bandwidth bound.
//
// Names: text/<implementation>/<mix>/<code units>,
//        list/<implementation>/<elements> (8-unit ASCII elements),
//        list_wide/<implementation>/<elements> (4 Ki-unit elements).
// Counters: bytes_per_second counts input (UTF-16) bytes, items_per_second
// code units for texts and elements for lists; allocs and peak_bytes are
// the heap allocations and the most bytes held during one call.

#include "allocation_counter.h"

#include <LanyardArgs.h>

#include <benchmark/benchmark.h>
#include <unicode/ustring.h>
#include <utf8.h>

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QSysInfo>
#include <QtCore/QtGlobal>

#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Text of `units` UTF-16 code units, all of one UTF-8 length.
QString makeText(const std::string &mix, int units)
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
        } else { // astral: surrogate pairs, U+1F600 and on
            const uint codePoint = 0x1F600 + uint(i % 64);
            text += QChar(QChar::highSurrogate(codePoint));
            text += QChar(QChar::lowSurrogate(codePoint));
        }
    }
    return text;
}

std::string viaLibrary(const QString &text)
{
    return Kestrio::Lanyard::details::ArgToString(text);
}

std::string viaInlineQt(const QString &text)
{
    return text.toStdString();
}

std::string viaIcu(const QString &text)
{
    const UChar *source = reinterpret_cast<const UChar *>(text.utf16());
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(nullptr, 0, &length, source, text.size(), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        throw std::runtime_error(u_errorName(status));
    std::string result(std::size_t(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(&result[0], length, nullptr, source, text.size(), &status);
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
    return std::string(reinterpret_cast<const char *>(text.constData()), std::size_t(text.size()) * 2);
}

using TextConverter = std::string (*)(const QString &);

void textBenchmark(benchmark::State &state, TextConverter convert, const std::string &mix)
{
    const int units = int(state.range(0));
    const QString text = makeText(mix, units);
    if (convert != viaMemcpy && convert(text) != viaInlineQt(text))
        state.SkipWithError("wrong result");

    const AllocationStats stats = countAllocations([&] { benchmark::DoNotOptimize(convert(text)); });
    for (auto _ : state)
        benchmark::DoNotOptimize(convert(text));

    state.SetBytesProcessed(int64_t(state.iterations()) * units * 2);
    state.SetItemsProcessed(int64_t(state.iterations()) * units);
    state.SetComplexityN(units);
    state.counters["allocs"] = double(stats.allocations);
    state.counters["peak_bytes"] = double(stats.peakBytes);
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
    for (int i = 0; i < values.size(); ++i) {
        if (i > 0)
            result += ';';
        result += values.at(i).toStdString();
    }
    return result;
}

using ListConverter = std::string (*)(const QStringList &);

void listBenchmark(benchmark::State &state, ListConverter convert, int elementUnits)
{
    const int elements = int(state.range(0));
    QStringList values;
    values.reserve(elements);
    for (int i = 0; i < elements; ++i)
        values.append(makeText("ascii", elementUnits));
    if (convert(values) != listViaInlineQt(values))
        state.SkipWithError("wrong result");

    const AllocationStats stats = countAllocations([&] { benchmark::DoNotOptimize(convert(values)); });
    for (auto _ : state)
        benchmark::DoNotOptimize(convert(values));

    state.SetBytesProcessed(int64_t(state.iterations()) * elements * elementUnits * 2);
    state.SetItemsProcessed(int64_t(state.iterations()) * elements);
    state.SetComplexityN(elements);
    state.counters["allocs"] = double(stats.allocations);
    state.counters["peak_bytes"] = double(stats.peakBytes);
}

void registerAll()
{
    const struct { const char *name; TextConverter convert; } textConverters[] = {
        {"library", viaLibrary}, {"inline_qt", viaInlineQt}, {"icu", viaIcu},
        {"utf8cpp", viaUtf8cpp}, {"memcpy", viaMemcpy}};
    // Size 0 is registered on its own: the complexity fit needs sizes above 0.
    for (const char *mix : {"ascii", "latin1", "cjk", "astral"}) {
        for (const auto &converter : textConverters) {
            const std::string name = std::string("text/") + converter.name + "/" + mix;
            benchmark::RegisterBenchmark(name.c_str(), textBenchmark, converter.convert, std::string(mix))->Arg(0);
            auto *family = benchmark::RegisterBenchmark(name.c_str(), textBenchmark, converter.convert, std::string(mix));
            for (const int64_t size : {8, 64, 1 << 10, 64 << 10, 1 << 20})
                family->Arg(size);
            family->Complexity(benchmark::oN);
        }
    }

    const struct { const char *name; ListConverter convert; } listConverters[] = {
        {"library", listViaLibrary}, {"inline_qt", listViaInlineQt}, {"loop", listViaLoop}};
    for (const auto &converter : listConverters) {
        const std::string name = std::string("list/") + converter.name;
        benchmark::RegisterBenchmark(name.c_str(), listBenchmark, converter.convert, 8)->Arg(0);
        auto *family = benchmark::RegisterBenchmark(name.c_str(), listBenchmark, converter.convert, 8);
        for (const int64_t count : {1, 16, 1 << 10, 64 << 10, 1 << 20})
            family->Arg(count);
        family->Complexity(benchmark::oN);

        const std::string wide = std::string("list_wide/") + converter.name;
        benchmark::RegisterBenchmark(wide.c_str(), listBenchmark, converter.convert, 4 << 10)->Arg(16);
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::AddCustomContext("qt_version", qVersion());
    benchmark::AddCustomContext("os", QSysInfo::prettyProductName().toStdString() + ", kernel "
                                          + QSysInfo::kernelVersion().toStdString());
    benchmark::AddCustomContext("compiler", LANYARDARGS_BENCH_COMPILER);
    benchmark::AddCustomContext("build_type", LANYARDARGS_BENCH_BUILD_TYPE);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
