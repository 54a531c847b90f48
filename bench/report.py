#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

"""Turns the benchmark results in a folder into a markdown report and a chart.

    bench/report.py DIR

Reads DIR/qt5.json and DIR/qt6.json (either may be missing), which
bench/collect.py writes from Google Benchmark's runs, and beside each
qtN-instructions.tsv, callgrind's counts of some cases when it ran. Writes
DIR/results.md and DIR/throughput.png, drawn by bench/throughput.gp.

Every time is a median over a case's repetitions, of CPU time per call. A
ratio of two cases comes with the 95 % interval of the ratio of medians over
bootstrap resamples of both cases' repetitions; a ratio whose interval holds
1 shows no difference the run can tell apart.

The A/A control sets the noise floor of code placement: for each Qt, and
separately for inputs of fewer than FLOOR_FROM code units and of FLOOR_FROM
and more, the largest distance from 1 of the inline expression's time over
its twin's. A library/inline ratio lies within the floor when its own
distance from 1 is no larger.

The cases are named kind/implementation[/mix]/size by the benchmark; the
implementations and mixes are the ones found in the results.
"""

import argparse
import csv
import glob
import json
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
from collections import defaultdict

import humanize
from tabulate import tabulate

HERE = os.path.dirname(os.path.abspath(__file__))
SUBJECT, BASELINE = "library", "inline_qt"  # the library, and the same Qt call inline
TWIN = "inline_qt_twin"  # the same Qt call again, placed elsewhere: the A/A control
BOUND = "memcpy"  # copies the bytes unconverted: a bound, not a converter
RESAMPLES = 1000


class Case:
    """One benchmark case of one flavour: its name's parts, its repetitions'
    CPU times per call and its counters."""

    def __init__(self, name, data):
        parts = name.split("/")
        self.name = name
        self.kind, self.impl = parts[0], parts[1]
        self.mix = parts[2] if len(parts) == 4 else None
        self.size = int(parts[-1])
        self.times = [ns * 1e-9 for ns in data["cpu_ns"]]
        self.bytes_per_call = data.get("bytes_per_call", 0)
        self.allocs = data.get("allocs")
        self.peak_bytes = data.get("peak_bytes")
        self.instructions = None  # per call, from callgrind

    @property
    def seconds(self):
        return statistics.median(self.times)

    @property
    def throughput(self):
        """Input bytes per second at the median time, None for an empty input."""
        return self.bytes_per_call / self.seconds if self.bytes_per_call else None

    @property
    def group(self):
        return (self.kind, self.mix)


class Flavour:
    """The results of one build: one Qt."""

    def __init__(self, key, data):
        self.key = key  # qt5, qt6
        self.runs = data["runs"]
        self.context = self.runs[0]
        self.qt = data["qt_version"]
        self.cases = {name: Case(name, case) for name, case in data["cases"].items()}
        self._groups = None

    def repetitions(self, impls):
        """The most repetitions of a case of these implementations."""
        return max((len(c.times) for c in self.cases.values() if c.impl in impls), default=0)

    @property
    def others(self):
        return {c.impl for c in self.cases.values()} - {SUBJECT, BASELINE, TWIN}

    def read_instructions(self, path):
        with open(path, encoding="utf-8", newline="") as f:
            for row in csv.DictReader(f, delimiter="\t"):
                case = self.cases.get(row["case"])
                if case:
                    calls = int(row["calls"])
                    case.instructions = (int(row["instructions"]) - int(row["instructions_without_calls"])) / calls

    @property
    def title(self):
        return f"Qt {self.qt}"

    def groups(self):
        """(kind, mix) -> {(impl, size): case}"""
        if self._groups is None:
            self._groups = defaultdict(dict)
            for c in self.cases.values():
                self._groups[c.group][(c.impl, c.size)] = c
        return self._groups


def load(folder):
    flavours = []
    for path in sorted(glob.glob(os.path.join(folder, "qt*.json"))):
        key = os.path.basename(path)[:-len(".json")]
        if not re.fullmatch(r"qt\d+", key):
            continue
        with open(path, encoding="utf-8") as f:
            flavour = Flavour(key, json.load(f))
        counts = os.path.join(folder, f"{key}-instructions.tsv")
        if os.path.exists(counts):
            flavour.read_instructions(counts)
        flavours.append(flavour)
    if not flavours:
        sys.exit(f"report: no qtN.json in {folder}")
    return flavours


class Ratio:
    """median(top) / median(bottom), with its bootstrap interval when both
    have more than one repetition."""

    def __init__(self, top, bottom, seed):
        self.value = statistics.median(top) / statistics.median(bottom)
        self.low = self.high = None
        if len(top) > 1 and len(bottom) > 1:
            draw = random.Random(seed)
            ratios = sorted(statistics.median(draw.choices(top, k=len(top)))
                            / statistics.median(draw.choices(bottom, k=len(bottom)))
                            for _ in range(RESAMPLES))
            self.low, self.high = ratios[int(0.025 * RESAMPLES)], ratios[int(0.975 * RESAMPLES) - 1]

    @property
    def holds_one(self):
        """Whether no difference from 1 can be told apart."""
        return self.low is not None and self.low <= 1.0 <= self.high

    def __str__(self):
        if self.low is None:
            return f"{self.value:.3f}"
        return f"{self.value:.3f} ({self.low:.3f}–{self.high:.3f})" + (" =" if self.holds_one else "")


def ratio(top, bottom):
    return Ratio(top.times, bottom.times, f"{top.name} {len(top.times)} / {bottom.name} {len(bottom.times)}")


def time(case):
    return humanize.metric(case.seconds, "s") if case else "–"


def group_order(key):
    kind, mix = key
    mixes = ["ascii", "latin1", "cjk", "cjk_upper", "astral", "lone"]
    return (kind, mixes.index(mix) if mix in mixes else len(mixes), mix or "")


def group_title(key):
    kind, mix = key
    return f"{kind}" + (f" `{mix}`" if mix else "")


def minute(date):
    """2026-12-23T08:10:20+00:00 as 2026-12-23 08:10 UTC."""
    return date[:10] + " " + date[11:16] + (" UTC" if date.endswith("+00:00") else date[19:])


def machine_lines(flavours):
    first = flavours[0].context
    caches = ", ".join(f"L{c['level']} {c['type'].lower()} {humanize.naturalsize(c['size'], binary=True)}"
                       for c in first.get("caches", []))
    lines = [f"Machine: {first['num_cpus']} CPUs at {first['mhz_per_cpu']} MHz ({caches}); "
             f"{first.get('os', 'system not recorded')}; {first.get('compiler')}, "
             f"{first.get('build_type', 'Release')} build. glibc's malloc thresholds fixed at "
             f"{first.get('malloc_thresholds', '(not recorded)')}; GLIBC_TUNABLES "
             f"`{first.get('glibc_tunables') or '(none)'}`.", ""]
    for f in flavours:
        pairs, others = f.repetitions({SUBJECT, BASELINE, TWIN}), f.repetitions(f.others)
        rounds = sum(1 for r in f.runs if r.get("part", "").startswith("pairs"))
        cpus = sorted({r.get("cpu", "?") for r in f.runs}, key=lambda cpu: (len(cpu), cpu))
        dates = sorted(r["date"] for r in f.runs)
        if pairs > 1:
            summary = (f"`{SUBJECT}`, `{BASELINE}` and `{TWIN}` {pairs} repetitions per case"
                       + (f" ({rounds} processes of {pairs // rounds})" if rounds > 1 else "")
                       + f", the others {others}; the repetitions of each process in random order")
        else:
            summary = "one run per case"
        lines.append(f"- {f.title}: measured from {minute(dates[0])} to {minute(dates[-1])}, each process "
                     f"on one CPU (CPU {', '.join(cpus)}); {summary}.")
    return lines + [""]


def pairs(flavours):
    """Every (kind, mix, size) that some flavour measured through the library
    and inline, in report order."""
    keys = {(c.group, c.size) for f in flavours for c in f.cases.values() if c.impl == SUBJECT}
    return sorted(keys, key=lambda k: (group_order(k[0]), k[1]))


def find(flavour, group, impl, size):
    return flavour.groups().get(group, {}).get((impl, size))


def instruction_cell(subject, base):
    if not subject or not base or subject.instructions is None or base.instructions is None:
        return "–"
    return f"{subject.instructions / base.instructions:.3f} ({subject.instructions:,.0f} / {base.instructions:,.0f})"


# Inputs of fewer code units than this take well under a microsecond a
# call, where the placement of code weighs most.
FLOOR_FROM = 1 << 10


def band(case):
    """The size band of a case's input for the noise floor: short or long."""
    return "long" if round(case.bytes_per_call / 2) >= FLOOR_FROM else "short"


BANDS = {"short": f"under {FLOOR_FROM:,} units", "long": f"{FLOOR_FROM:,} units and more"}


def floors(flavour):
    """band -> the largest |inline/twin - 1| of the flavour's cases in it."""
    found = {}
    for c in flavour.cases.values():
        twin = c.impl == BASELINE and find(flavour, c.group, TWIN, c.size)
        if twin:
            distance = abs(c.seconds / twin.seconds - 1)
            found[band(c)] = max(found.get(band(c), 0.0), distance)
    return found


def placement_cell(r, floor):
    """Whether a library/inline ratio lies within the noise floor, or below
    or above it."""
    if floor is None:
        return "–"
    if abs(r.value - 1) <= floor:
        return "within"
    return "below" if r.value < 1 else "above"


def a_a(flavours):
    """The inline expression against its twin, and the floors they set."""
    headers = ["case", "size"]
    for f in flavours:
        headers += [f"{f.title}: time", f"{f.title}: instructions"]
    keys = sorted({(c.group, c.size) for f in flavours for c in f.cases.values() if c.impl == TWIN},
                  key=lambda k: (group_order(k[0]), k[1]))
    if not keys:
        return []
    rows = []
    for group, size in keys:
        row = [group_title(group), f"{size:,}"]
        for f in flavours:
            base, twin = find(f, group, BASELINE, size), find(f, group, TWIN, size)
            row += [str(ratio(base, twin)), instruction_cell(base, twin)] if base and twin else ["–", "–"]
        rows.append(row)
    lines = ["## The noise floor: the inline expression against its twin", "",
             f"`{TWIN}` is the same Qt expression as `{BASELINE}`, compiled in another translation unit and "
             f"so placed elsewhere in the binary; both run on the same input at the same address, in the "
             f"same processes. Each ratio is `{BASELINE}` over `{TWIN}`, with its interval as above, and "
             f"callgrind's instruction ratio. What they differ by is code placement and the run's noise, "
             f"not work. The floor of a Qt and size band is the largest distance from 1 among its ratios; "
             f"a library/inline ratio no farther from 1 is marked `within` in the table above.", ""]
    for f in flavours:
        found = floors(f)
        if found:
            lines.append(f"- {f.title}: " + "; ".join(
                f"inputs {BANDS[b]}: ±{found[b] * 100:.1f} %" for b in BANDS if b in found) + ".")
    lines += ["", tabulate(rows, headers, tablefmt="github", disable_numparse=True), ""]
    return lines


def against_inline(flavours):
    headers = ["case", "size"]
    for f in flavours:
        headers += [f"{f.title}: time", f"{f.title}: instructions", f"{f.title}: A/A floor"]
    floor_of = {f.key: floors(f) for f in flavours}
    placed, below = defaultdict(int), defaultdict(int)
    two = len(flavours) > 1
    if two:
        headers.append(f"{flavours[-1].title} ÷ {flavours[0].title}: library")
    rows, within, summary = [], defaultdict(int), defaultdict(list)
    for group, size in pairs(flavours):
        row = [group_title(group), f"{size:,}"]
        for f in flavours:
            subject, base = find(f, group, SUBJECT, size), find(f, group, BASELINE, size)
            if subject and base:
                r = ratio(subject, base)
                cell = placement_cell(r, floor_of[f.key].get(band(subject)))
                row += [str(r), instruction_cell(subject, base), cell]
                summary[f.key].append(r.value)
                within[f.key] += r.holds_one
                placed[f.key] += cell == "within"
                below[f.key] += cell == "below"
            else:
                row += ["–", "–", "–"]
        if two:
            old, new = find(flavours[0], group, SUBJECT, size), find(flavours[-1], group, SUBJECT, size)
            cell = "–"
            if old and new:
                cell = str(ratio(new, old))
                if old.instructions and new.instructions:
                    cell += f"; instructions {new.instructions / old.instructions:.3f}"
            row.append(cell)
        rows.append(row)

    lines = ["## The library against the inline expression", "",
             f"Each time ratio is the median CPU time of a call through the library divided by that of the "
             f"same Qt expression inline (`{BASELINE}`), both in one build. In brackets, the 95 % interval "
             f"of that ratio over {RESAMPLES} bootstrap resamples of the two cases' repetitions; `=` marks "
             f"a ratio whose interval holds 1.000, a difference within the spread. The instruction ratio "
             f"is callgrind's count per call, library over inline (the counts in brackets), at the "
             f"smallest and largest size of each kind; it does not depend on the machine's load. The "
             f"floor column says whether the time ratio lies within the noise floor of code placement that "
             f"the inline expression against its twin shows (the next section).", ""]
    if two:
        lines += [f"The last column is the library's time under {flavours[-1].title} divided by its time "
                  f"under {flavours[0].title}, with its interval, and where callgrind counted both the same "
                  f"for instructions: what moving to {flavours[-1].title} changes for a caller.", ""]
    for f in flavours:
        if summary[f.key]:
            lines.append(f"- {f.title}: over {len(summary[f.key])} cases the geometric mean of the time "
                         f"ratios is {statistics.geometric_mean(summary[f.key]):.3f} (lowest "
                         f"{min(summary[f.key]):.3f}, highest {max(summary[f.key]):.3f}); "
                         + (f"{within[f.key]} of them are within the spread of 1"
                            if f.repetitions({SUBJECT, BASELINE}) > 1
                            else "one run per case, so no spread")
                         + (f", {placed[f.key]} within the A/A floor, {below[f.key]} below it."
                            if floor_of[f.key] else "."))
    lines += ["", tabulate(rows, headers, tablefmt="github", disable_numparse=True), ""]
    return lines


# What the Qt 6 conversion is to reach against the inline expression:
# well-formed text no slower than the noise floor allows and at most its
# instructions; ASCII from LARGE_ASCII_FROM units faster; lists from
# LIST_FROM elements at most LIST_TARGET; text with unpaired surrogates at
# most ILL_FORMED_TARGET.
LARGE_ASCII_FROM = 1 << 16
LIST_FROM = 16
LIST_TARGET = 0.90
ILL_FORMED = {"lone"}
ILL_FORMED_TARGET = 1.5


def targets(flavours):
    """Each Qt 6 case against what the conversion is to reach."""
    headers = ["case", "size", "time ratio", "A/A floor", "instructions", "target", ""]
    rows = []
    for f in flavours:
        if f.key != "qt6":
            continue
        floor_of = floors(f)
        for (kind, mix), size in pairs([f]):
            subject, base = find(f, (kind, mix), SUBJECT, size), find(f, (kind, mix), BASELINE, size)
            if not subject or not base:
                continue
            r = ratio(subject, base)
            placed = placement_cell(r, floor_of.get(band(subject)))
            counted = subject.instructions and base.instructions
            instructions_ok = not counted or subject.instructions <= base.instructions
            if kind != "text" and size >= LIST_FROM:
                target, met = f"≤ {LIST_TARGET:.2f}", r.value <= LIST_TARGET
            elif kind == "text" and mix in ILL_FORMED:
                target, met = f"≤ {ILL_FORMED_TARGET:.2f}", r.value <= ILL_FORMED_TARGET
            elif kind == "text" and mix == "ascii" and size >= LARGE_ASCII_FROM:
                target, met = "< 1.00", r.value < 1 and instructions_ok
            else:
                target, met = "floor or below", placed in ("within", "below") and instructions_ok
            rows.append([group_title((kind, mix)), f"{size:,}", str(r), placed, instruction_cell(subject, base),
                         target, "met" if met else "missed"])
    if not rows:
        return []
    return ["## The Qt 6 conversion against its targets", "",
            f"Well-formed text: no slower than the noise floor allows, and at most the inline expression's "
            f"instructions where callgrind counted them; ASCII from {LARGE_ASCII_FROM:,} units: faster; "
            f"lists from {LIST_FROM} elements: at most {LIST_TARGET:.2f} of the time; `lone`, an unpaired "
            f"surrogate in every 64 units: at most {ILL_FORMED_TARGET:.2f}. bench/README.md has callgrind's "
            f"counts at every size and says why a case misses.", "",
            tabulate(rows, headers, tablefmt="github", disable_numparse=True), ""]


def table(flavour, group, cases):
    """Median time per call (and input throughput) of every implementation at every size."""
    sizes = sorted({size for (_, size) in cases})
    found = {impl for (impl, _) in cases} - {TWIN}
    present = [SUBJECT] + sorted(found - {SUBJECT})
    rows = []
    for size in sizes:
        row = [f"{size:,}"]
        for impl in present:
            c = cases.get((impl, size))
            rate = c and c.throughput
            row.append(time(c) + (f" ({humanize.metric(rate, 'B/s')})" if rate else ""))
        row.append(" / ".join(f"{cases[(i, size)].allocs:.0f}" if (i, size) in cases else "–"
                              for i in present))
        row.append(" / ".join(f"{cases[(i, size)].peak_bytes:,.0f}" if (i, size) in cases else "–"
                              for i in present))
        rows.append(row)
    headers = ["size"] + present + ["allocations", "peak bytes"]
    return [f"**{group_title(group)}**, {flavour.title}: median CPU time per call (input throughput); "
            f"allocations and peak bytes per call in the columns' order", "",
            tabulate(rows, headers, tablefmt="github", disable_numparse=True), ""]


def gaps(flavour):
    """Where another converter is more than 5 % faster than the library, beyond the spread."""
    lines = []
    for group, cases in sorted(flavour.groups().items(), key=lambda item: group_order(item[0])):
        for (impl, size), c in sorted(cases.items()):
            subject = cases.get((SUBJECT, size))
            if impl in (SUBJECT, BOUND, TWIN) or not subject or subject.seconds <= c.seconds * 1.05:
                continue
            r = ratio(subject, c)
            if r.low is None or r.low > 1.05:
                lines.append(f"- {group_title(group)}, size {size:,}: `{impl}` takes {time(c)}, the library "
                             f"{time(subject)} ({r}).")
    if not lines:
        return []
    return [f"**Gaps**, {flavour.title}: where a converter other than the `{BOUND}` bound is more than 5 % "
            f"faster than the library, beyond the spread (library ÷ it, with the interval)", ""] + lines + [""]


def chart(flavours, outdir):
    """One data file per kind and mix measured at several sizes (size, then
    each series' input bytes per second), drawn by throughput.gp. The
    implementations that do not call Qt's encoder come from the first
    flavour alone. A series keeps its colour in every panel."""
    png = os.path.join(outdir, "throughput.png")
    two = len(flavours) > 1
    series = []  # (title, flavour, impl)
    for i, f in enumerate(flavours):
        impls = sorted({c.impl for c in f.cases.values()} - {TWIN}, key=lambda impl: (impl != SUBJECT, impl != BASELINE, impl))
        for impl in impls:
            if i == 0 or impl in (SUBJECT, BASELINE):
                title = f"{impl} (Qt {f.qt.split('.')[0]})" if two and impl in (SUBJECT, BASELINE) else impl
                series.append((title, f, impl))
    groups = sorted({c.group for f in flavours for c in f.cases.values()}, key=group_order)
    with tempfile.TemporaryDirectory() as datadir:
        for group in groups:
            sizes = sorted({c.size for f in flavours for c in f.cases.values() if c.group == group and c.size > 0})
            if len(sizes) < 2:
                continue
            present = [(colour, title, f, impl) for colour, (title, f, impl) in enumerate(series, start=1)
                       if any(find(f, group, impl, size) for size in sizes)]
            kind, mix = group
            with open(os.path.join(datadir, kind + (f"-{mix}" if mix else "") + ".dat"), "w", encoding="utf-8") as out:
                out.write("# colours: " + " ".join(str(colour) for colour, _, _, _ in present) + "\n")
                out.write(" ".join(["size"] + [f'"{title}"' for _, title, _, _ in present]) + "\n")
                for size in sizes:
                    values = []
                    for _, _, f, impl in present:
                        c = find(f, group, impl, size)
                        values.append(str(c.throughput) if c and c.throughput else "?")
                    out.write(f"{size} " + " ".join(values) + "\n")
        subprocess.run(["gnuplot", "-e", f"datadir='{datadir}'; output='{png}'",
                        os.path.join(HERE, "throughput.gp")], check=True)
    return png


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dir")
    args = parser.parse_args()

    flavours = load(args.dir)
    png = chart(flavours, args.dir)
    readme = os.path.relpath(os.path.join(HERE, "README.md"), args.dir)
    report = ["# Benchmark results", "",
              f"How these numbers are made, and what they show: [bench/README.md]({readme}).", ""]
    report += machine_lines(flavours)
    report += ["![Throughput against size](throughput.png)", ""]
    report += against_inline(flavours)
    report += a_a(flavours)
    report += targets(flavours)
    for f in flavours:
        report += [f"## Every implementation, {f.title}", ""]
        for group, cases in sorted(f.groups().items(), key=lambda item: group_order(item[0])):
            report += table(f, group, cases)
        report += gaps(f)
    results = os.path.join(args.dir, "results.md")
    with open(results, "w", encoding="utf-8") as out:
        out.write("\n".join(report))
    print(f"report: {results} and {png} written")


if __name__ == "__main__":
    main()
