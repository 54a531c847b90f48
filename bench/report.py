#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

"""Turns the benchmark suite's JSON output into a markdown report and a chart.

    bench/report.py RESULTS.json OUTDIR

Writes OUTDIR/results.md (the machine, the medians of every case, the
allocation counters, the complexity fits and the gaps, every number from
this run) and OUTDIR/throughput.png, drawn by bench/throughput.gp from one
data file per kind and mix.

The cases are named kind/implementation[/mix]/size by the benchmark; the
implementations and mixes are the ones found in the results.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
from collections import defaultdict

import humanize
from tabulate import tabulate

HERE = os.path.dirname(os.path.abspath(__file__))
SUBJECT, BASELINE = "library", "inline_qt"  # the library, and the same Qt call inline


class Case:
    """One benchmark case: its name's parts and its median run."""

    def __init__(self, run):
        parts = run["run_name"].split("/")
        self.kind, self.impl = parts[0], parts[1]
        self.mix = parts[2] if len(parts) == 4 else None
        self.size = int(parts[-1])
        self.run = run
        self.seconds = run["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]


def load(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    cases, fits = {}, defaultdict(dict)
    for run in data["benchmarks"]:
        if run.get("error_occurred"):
            sys.exit(f"report: {run['name']} failed: {run.get('error_message')}")
        aggregate = run.get("aggregate_name", "")
        if aggregate in ("BigO", "RMS"):
            fits[run["run_name"]][aggregate] = run
        elif aggregate in ("", "median"):
            cases.setdefault(run["run_name"], Case(run))  # without aggregates: the first repetition
    return data["context"], list(cases.values()), fits


def implementations(cases):
    """The subject first, then the others by name."""
    found = {c.impl for c in cases}
    return [SUBJECT] + sorted(found - {SUBJECT})


def group(cases):
    """(kind, mix) -> {(impl, size): case}"""
    groups = defaultdict(dict)
    for c in cases:
        groups[(c.kind, c.mix)][(c.impl, c.size)] = c
    return groups


def time(case):
    return humanize.metric(case.seconds, "s") if case else "–"


def machine_line(context, cases):
    caches = ", ".join(f"L{c['level']} {c['type'].lower()} {humanize.naturalsize(c['size'], binary=True)}"
                       for c in context.get("caches", []))
    repetitions = max(c.run.get("repetitions", 1) for c in cases)
    summary = f"median of {repetitions} repetitions per case" if repetitions > 1 else "one run per case"
    return (f"Measured on {context['date']}: {context['num_cpus']} CPUs at {context['mhz_per_cpu']} MHz "
            f"({caches}); {context.get('os', 'system not recorded')}; {context.get('compiler')}, "
            f"Qt {context.get('qt_version')}, {context.get('build_type', 'Release')} build; {summary}.")


def subject_against_baseline(groups):
    ratios = [c.seconds / base.seconds
              for g in groups.values() for (impl, size), c in g.items()
              if impl == SUBJECT and (base := g.get((BASELINE, size)))]
    if not ratios:
        return []
    return [f"**{SUBJECT} ÷ {BASELINE}**: over {len(ratios)} cases the time through the library divided by "
            f"the inline expression's has a geometric mean of {statistics.geometric_mean(ratios):.3f} "
            f"(lowest {min(ratios):.2f}, highest {max(ratios):.2f}).", ""]


def table(kind, mix, cases, impls):
    """Median time per call (and input throughput) of every implementation at every size."""
    sizes = sorted({size for (_, size) in cases})
    present = [i for i in impls if any((i, s) in cases for s in sizes)]
    rows = []
    for size in sizes:
        row = [f"{size:,}"]
        for impl in present:
            c = cases.get((impl, size))
            rate = c and c.run.get("bytes_per_second")
            row.append(time(c) + (f" ({humanize.metric(rate, 'B/s')})" if rate else ""))
        subject, base = cases.get((SUBJECT, size)), cases.get((BASELINE, size))
        row.append(f"{subject.seconds / base.seconds:.2f}" if subject and base else "–")
        row.append(" / ".join(f"{cases[(i, size)].run['allocs']:.0f}" if (i, size) in cases else "–" for i in present))
        row.append(" / ".join(f"{cases[(i, size)].run['peak_bytes']:,.0f}" if (i, size) in cases else "–"
                              for i in present))
        rows.append(row)
    headers = (["size"] + present + [f"{SUBJECT} ÷ {BASELINE}", "allocations", "peak bytes"])
    title = f"**{kind}**" + (f", mix `{mix}`" if mix else "")
    return [f"{title}: median time per call (input throughput); allocations and peak bytes per call in the "
            f"columns' order", "", tabulate(rows, headers, tablefmt="github", disable_numparse=True), ""]


def fit_table(fits):
    rows = [[name, f"{f['BigO']['real_coefficient']:.3g}", f"{f['RMS']['rms'] * 100:.0f} %"]
            for name, f in sorted(fits.items()) if "BigO" in f and "RMS" in f]
    if not rows:
        return []
    return ["**Complexity fits** (Google Benchmark's `oN` over the sizes above 0): time per call ≈ "
            "coefficient × N", "",
            tabulate(rows, ["case", "ns per unit or element", "RMS error"], tablefmt="github",
                     disable_numparse=True), ""]


def gaps(groups):
    """Where another implementation is more than 5 % faster than the library."""
    lines = []
    for (kind, mix), cases in sorted(groups.items(), key=lambda item: (item[0][0], item[0][1] or "")):
        for (impl, size), c in sorted(cases.items()):
            subject = cases.get((SUBJECT, size))
            if impl != SUBJECT and subject and size > 0 and c.seconds * 1.05 < subject.seconds:
                where = f"{kind}" + (f" `{mix}`" if mix else "")
                lines.append(f"- {where}, size {size:,}: `{impl}` takes {time(c)}, the library {time(subject)} "
                             f"({subject.seconds / c.seconds:.2f}×).")
    return (["**Gaps**: where another implementation is more than 5 % faster than the library", ""]
            + lines + [""]) if lines else []


def chart(groups, impls, outdir):
    """One data file per kind and mix measured at several sizes (size, then each
    implementation's input bytes per second), drawn by throughput.gp."""
    png = os.path.join(outdir, "throughput.png")
    with tempfile.TemporaryDirectory() as datadir:
        for (kind, mix), cases in groups.items():
            sizes = sorted({size for (_, size) in cases if size > 0})
            if len(sizes) < 2:
                continue
            present = [i for i in impls if any((i, s) in cases for s in sizes)]
            with open(os.path.join(datadir, kind + (f"-{mix}" if mix else "") + ".dat"), "w", encoding="utf-8") as f:
                f.write("size " + " ".join(present) + "\n")
                for size in sizes:
                    values = [cases[(i, size)].run.get("bytes_per_second", "?") if (i, size) in cases else "?"
                              for i in present]
                    f.write(f"{size} " + " ".join(str(v) for v in values) + "\n")
        subprocess.run(["gnuplot", "-e", f"datadir='{datadir}'; output='{png}'",
                        os.path.join(HERE, "throughput.gp")], check=True)
    return png


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("results")
    parser.add_argument("outdir")
    args = parser.parse_args()

    context, cases, fits = load(args.results)
    impls = implementations(cases)
    groups = group(cases)
    os.makedirs(args.outdir, exist_ok=True)
    png = chart(groups, impls, args.outdir)

    report = ["# Benchmark results", "", machine_line(context, cases), "", "![Throughput against size](throughput.png)",
              ""]
    report += subject_against_baseline(groups)
    for kind, mix in sorted(groups, key=lambda key: (key[0], key[1] or "")):
        report += table(kind, mix, groups[(kind, mix)], impls)
    report += fit_table(fits) + gaps(groups)
    results = os.path.join(args.outdir, "results.md")
    with open(results, "w", encoding="utf-8") as f:
        f.write("\n".join(report))
    print(f"report: {results} and {png} written")


if __name__ == "__main__":
    main()
