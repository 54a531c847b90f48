#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

"""Turns the benchmark results in a folder into a markdown report.

    bench/report.py DIR

Reads DIR/BUILD.json, which bench/collect.py writes from Google Benchmark's
runs of one build (x86_64-qt5, i386-qt5, forky-qt6, ...), and beside each
BUILD-instructions.tsv, callgrind's counts. Writes DIR/results.md.

Every ratio is to the inline Qt expression of the same build
(`value.toStdString()`), in callgrind's instructions per call (Ir) and in
median CPU time per call. A time ratio is marked `≈` when it lies within
the build's A/A floor: the largest distance from 1 of the inline
expression's time over its twin's (the same expression placed elsewhere),
taken apart for inputs of fewer than FLOOR_FROM code units and of more.
"""

import argparse
import csv
import glob
import json
import os
import statistics
import sys

from tabulate import tabulate

SUBJECT, BASELINE, TWIN = "library", "inline_qt", "inline_qt_twin"
SIMDUTF, COPY = "simdutf", "copy"
FLOOR_FROM = 1 << 10  # code units: below, calls of well under a microsecond

# The texts in report order, with what they are.
MIXES = {
    "ascii": "plain ASCII",
    "path": "a file path with two accents",
    "url": "a URL with a few accents",
    "french": "French prose",
    "german": "German prose",
    "polish": "Polish prose",
    "russian": "Russian with spaces and punctuation",
    "greek": "Greek with spaces and punctuation",
    "cjk_mixed": "CJK with ASCII digits and punctuation",
    "chat": "chat, an emoji every 16 units",
    "widths": "every unit a new width (€, é, a)",
    "lone": "ASCII with a lone surrogate in 64 units",
    "latin1": "uniform: Latin-1",
    "cjk": "uniform: CJK",
    "cjk_upper": "uniform: CJK from U+8000",
    "astral": "uniform: surrogate pairs",
}
LISTS = {"ascii": "list of ASCII words", "mixed": "list of words of mixed scripts"}

# What each build is, in report order.
PATHS = {
    "x86_64": "x86-64",
    "x86_64-portable": "x86-64, portable path",
    "i386": "i386, Qt 5: SSE2 chosen at run time",
    "i386-portable": "i386, Qt 5, portable path: no SSE2",
    "forky": "x86-64, Debian testing",
}

# The sizes of the overview: texts in code units, lists in elements.
OVERVIEW_TEXT = (64, 4096, 262144)
OVERVIEW_LIST = (16, 1024, 65536)


def size_name(size):
    for unit, factor in (("Mi", 1 << 20), ("Ki", 1 << 10)):
        if size >= factor and size % factor == 0:
            return f"{size // factor} {unit}"
    return str(size)


class Case:
    def __init__(self, name, data):
        self.name = name
        self.kind, self.impl, self.mix, size = name.split("/")
        self.size = int(size)
        self.times = data["cpu_ns"]
        self.units = round(data.get("bytes_per_call", 0) / 2)
        self.allocs = data.get("allocs")
        self.peak_bytes = data.get("peak_bytes")
        self.instructions = None

    @property
    def ns(self):
        return statistics.median(self.times)


class Build:
    def __init__(self, key, data):
        self.key = key
        self.path, _, qt = key.rpartition("-qt")
        self.qt_major = qt
        self.qt = data["qt_version"]
        self.runs = data["runs"]
        self.cases = {}
        for name, case in data["cases"].items():
            c = Case(name, case)
            self.cases[(c.kind, c.impl, c.mix, c.size)] = c

    def get(self, kind, impl, mix, size):
        return self.cases.get((kind, impl, mix, size))

    def read_instructions(self, path):
        with open(path, encoding="utf-8", newline="") as f:
            for row in csv.DictReader(f, delimiter="\t"):
                kind, impl, mix, size = row["case"].split("/")
                case = self.get(kind, impl, mix, int(size))
                if case:
                    case.instructions = (int(row["instructions"])
                                         - int(row["instructions_without_calls"])) / int(row["calls"])

    @property
    def title(self):
        return f"{PATHS.get(self.path, self.path)}, Qt {self.qt}"

    def keys(self, impl=SUBJECT):
        """(kind, mix, size) of every case of impl, in report order."""
        found = {(k, m, s) for (k, i, m, s) in self.cases if i == impl}
        return sorted(found, key=order)

    def floors(self):
        """'short'/'long' -> the largest |inline/twin - 1| of the build."""
        found = {}
        for (kind, impl, mix, size), c in self.cases.items():
            twin = impl == BASELINE and self.get(kind, TWIN, mix, size)
            if twin:
                band = "long" if c.units >= FLOOR_FROM else "short"
                found[band] = max(found.get(band, 0.0), abs(c.ns / twin.ns - 1))
        return found


def order(key):
    kind, mix, size = key
    names = list(MIXES if kind == "text" else LISTS)
    return (kind != "text", names.index(mix) if mix in names else len(names), mix, size)


def build_order(build):
    paths = list(PATHS)
    return (build.qt_major, paths.index(build.path) if build.path in paths else len(paths), build.key)


def load(folder):
    builds = []
    for path in glob.glob(os.path.join(folder, "*.json")):
        key = os.path.basename(path)[:-len(".json")]
        with open(path, encoding="utf-8") as f:
            build = Build(key, json.load(f))
        counts = os.path.join(folder, f"{key}-instructions.tsv")
        if os.path.exists(counts):
            build.read_instructions(counts)
        builds.append(build)
    if not builds:
        sys.exit(f"report: no BUILD.json in {folder}")
    return sorted(builds, key=build_order)


def ir_ratio(top, bottom):
    if not top or not bottom or top.instructions is None or not bottom.instructions:
        return None
    return top.instructions / bottom.instructions


def time_ratio(top, bottom):
    if not top or not bottom:
        return None
    return top.ns / bottom.ns


def fmt(value):
    return "–" if value is None else f"{value:.2f}"


def time_cell(build, top, bottom, floors):
    r = time_ratio(top, bottom)
    if r is None:
        return "–"
    floor = floors.get("long" if bottom.units >= FLOOR_FROM else "short")
    return f"{r:.2f}" + (" ≈" if floor is not None and abs(r - 1) <= floor else "")


def title_of(kind, mix):
    return (MIXES if kind == "text" else LISTS).get(mix, mix) + f" (`{mix}`)"


def overview(builds, qt_major):
    """library ÷ inline in instructions at three sizes, a column per path."""
    chosen = [b for b in builds if b.qt_major == qt_major]
    if not chosen:
        return []
    headers = ["text"] + [b.title for b in chosen]
    rows = []
    mixes = sorted({(k, m) for b in chosen for (k, m, _) in b.keys()},
                   key=lambda km: order((km[0], km[1], 0)))
    for kind, mix in mixes:
        sizes = OVERVIEW_TEXT if kind == "text" else OVERVIEW_LIST
        row = [title_of(kind, mix)]
        for b in chosen:
            row.append(" / ".join(fmt(ir_ratio(b.get(kind, SUBJECT, mix, s), b.get(kind, BASELINE, mix, s)))
                                  for s in sizes))
        rows.append(row)
    return [f"## Qt {qt_major}: the library ÷ the inline expression, instructions", "",
            f"Callgrind's instructions per call, library ÷ `toStdString()` inline, at "
            f"{' / '.join(size_name(s) for s in OVERVIEW_TEXT)} code units (lists: "
            f"{' / '.join(size_name(s) for s in OVERVIEW_LIST)} elements). Every size, and the times, "
            f"are in the tables of each build below.", "",
            tabulate(rows, headers, tablefmt="github", disable_numparse=True), ""]


def field(builds):
    """Where simdutf was measured: the library, simdutf and the copy floor."""
    chosen = [b for b in builds if any(i == SIMDUTF for (_, i, _, _) in b.cases)]
    if not chosen:
        return ["## The distance to the field", "",
                "No build here had simdutf (Debian 12 does not ship it): the full run measures it in a "
                "chroot of Debian testing.", ""]
    lines = ["## The distance to the field", "",
             "In the builds of Debian testing, simdutf (`utf8_length_from_utf16le`, one string of that "
             "size, `convert_utf16le_to_utf8` into it) and the copy floor (the finished UTF-8 copied into "
             "a new string: one allocation, one `memcpy`) beside the library, in one run. Each cell is "
             "time ÷ the library's time at "
             f"{' / '.join(size_name(s) for s in OVERVIEW_TEXT)} code units: how many times faster "
             "than the library simdutf and the copy are (below 1: slower).", ""]
    for b in chosen:
        simd = next((r.get("simdutf", "") for r in b.runs if r.get("simdutf")), "")
        headers = ["text", "library ÷ simdutf", "library ÷ copy", "simdutf ÷ copy"]
        rows = []
        for kind, mix in sorted({(k, m) for (k, m, _) in b.keys() if k == "text"},
                                key=lambda km: order((km[0], km[1], 0))):
            cells = []
            for top, bottom in ((SUBJECT, SIMDUTF), (SUBJECT, COPY), (SIMDUTF, COPY)):
                cells.append(" / ".join(fmt(time_ratio(b.get(kind, top, mix, s), b.get(kind, bottom, mix, s)))
                                        for s in OVERVIEW_TEXT))
            rows.append([title_of(kind, mix)] + cells)
        lines += [f"**{b.title}**" + (f", simdutf {simd}" if simd else "") + ": median time ratios", "",
                  tabulate(rows, headers, tablefmt="github", disable_numparse=True), ""]
    return lines


def targets(builds):
    """Every case that misses what the conversion is to reach."""
    lines = ["## Against the targets", "",
             "Text: at most the inline expression's instructions (1.00). Lists from 16 elements: at most "
             "0.90. One allocation a call, the result. On x86-64 with its fast paths, from 64 units: ASCII, "
             "lone surrogates and lists at most 0.80. The portable path: at most 1.50 on ASCII text. Each "
             "build's misses by instructions, per text: the sizes that miss and the highest ratio; then "
             "the library's allocations per call.", ""]
    for b in builds:
        if b.path == "forky":
            continue
        misses, allocs = {}, {}
        for kind, mix, size in b.keys():
            lib, base = b.get(kind, SUBJECT, mix, size), b.get(kind, BASELINE, mix, size)
            r = ir_ratio(lib, base)
            limit = 1.00
            if kind == "list" and size >= 16:
                limit = 0.90
            if b.path == "x86_64" and size >= 64 and (mix in ("ascii", "lone") or kind == "list"):
                limit = min(limit, 0.80)
            if b.path == "x86_64-portable" and kind == "text" and mix == "ascii":
                limit = 1.50
            name = ("list " if kind == "list" else "") + mix
            if r is not None and r > limit + 0.005:
                misses.setdefault(name, []).append((size, r))
            if lib and lib.allocs is not None and size > 0:
                allocs.setdefault(kind, {}).setdefault(int(lib.allocs), 0)
                allocs[kind][int(lib.allocs)] += 1
        missed = "; ".join(f"{name} at {', '.join(size_name(s) for s, _ in found)} (up to {max(r for _, r in found):.2f})"
                           for name, found in misses.items())
        counted = "; ".join(f"{kind}s: " + ", ".join(f"{n} in {cases}" for n, cases in sorted(by.items()))
                            for kind, by in allocs.items())
        lines.append(f"- {b.title}: " + (f"misses {missed}" if missed else "no miss")
                     + (f". Allocations (count in cases, empty inputs aside): {counted}" if counted else "") + ".")
    return lines + [""]


def detail(b):
    floors = b.floors()
    peers = [i for i in (SIMDUTF, COPY) if any(c.impl == i for c in b.cases.values())]
    headers = ["text", "size", "library ns", "library ÷ inline: Ir", "time"]
    for p in peers:
        headers += [f"{p} ÷ inline: Ir", "time"]
    headers += ["allocations library / inline"]
    rows = []
    for kind, mix, size in b.keys():
        lib, base = b.get(kind, SUBJECT, mix, size), b.get(kind, BASELINE, mix, size)
        row = [(f"list " if kind == "list" else "") + mix, size_name(size), f"{lib.ns:,.0f}" if lib else "–",
               fmt(ir_ratio(lib, base)), time_cell(b, lib, base, floors)]
        for p in peers:
            c = b.get(kind, p, mix, size)
            row += [fmt(ir_ratio(c, base)), fmt(time_ratio(c, base))]
        row.append(" / ".join(f"{c.allocs:.0f}" if c and c.allocs is not None else "–" for c in (lib, base)))
        rows.append(row)
    cpus = sorted({r.get("cpu", "?") for r in b.runs}, key=lambda cpu: (len(cpu), cpu))
    dates = sorted(r["date"] for r in b.runs)
    first = b.runs[0]
    reps = max((len(c.times) for c in b.cases.values() if c.impl == SUBJECT), default=0)
    floor_text = "; ".join(f"{'under' if band == 'short' else 'from'} {FLOOR_FROM:,} units ±{floors[band] * 100:.1f} %"
                           for band in ("short", "long") if band in floors)
    return [f"### {b.title} (`{b.key}`)", "",
            f"{first.get('compiler', '')}, `{first.get('compiler_flags', '')}`; {first.get('os', '')}. "
            f"Measured {dates[0][:16].replace('T', ' ')} to {dates[-1][:16].replace('T', ' ')} UTC on CPU "
            f"{', '.join(cpus)}; {reps} repetition{'s' if reps != 1 else ''} of the library, the inline "
            f"expression and its twin per case. A/A floor: {floor_text or 'not measured'}. "
            f"Sizes are code units, or elements for a list.", "",
            tabulate(rows, headers, tablefmt="github", disable_numparse=True), ""]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dir")
    args = parser.parse_args()

    builds = load(args.dir)
    readme = os.path.relpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "README.md"), args.dir)
    first = builds[0].runs[0]
    caches = ", ".join(f"L{c['level']} {c['type'].lower()} {c['size'] // 1024} KiB" for c in first.get("caches", []))
    report = ["# Benchmark results", "",
              f"How these numbers are made, and what they show: [bench/README.md]({readme}). Machine: "
              f"{first['num_cpus']} CPUs at {first['mhz_per_cpu']} MHz ({caches}); GLIBC_TUNABLES "
              f"`{first.get('glibc_tunables') or '(none)'}`; malloc thresholds {first.get('malloc_thresholds', '')}.",
              ""]
    for major in sorted({b.qt_major for b in builds}):
        report += overview(builds, major)
    report += field(builds)
    report += targets(builds)
    report += ["## Each build", "",
               "Per case: the library's median time per call; library ÷ inline in callgrind's "
               "instructions (Ir) and in median time (`≈`: within the build's A/A floor, which the inline "
               "expression against its twin sets); the same for the copy floor and simdutf where measured; "
               "the allocations of one call.", ""]
    for b in builds:
        report += detail(b)
    results = os.path.join(args.dir, "results.md")
    with open(results, "w", encoding="utf-8") as out:
        out.write("\n".join(report))
    print(f"report: {results} written", file=sys.stderr)


if __name__ == "__main__":
    main()
