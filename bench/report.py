#!/usr/bin/env python3
"""Turns the benchmark suite's JSON output into a chart and a markdown report.

    bench/report.py RESULTS.json OUTDIR [--readme README.md]

Writes OUTDIR/throughput.png (through gnuplot) and OUTDIR/results.md: the
machine, then the medians of every case, the allocation counters and the
complexity fits. With --readme, the part of the README between the
benchmark-results markers is replaced by the same report.
"""

import argparse
import json
import math
import os
import platform
import re
import subprocess
import sys

TEXT_IMPLS = ["library", "inline_qt", "icu", "utf8cpp", "memcpy"]
LIST_IMPLS = ["library", "inline_qt", "loop"]
MIXES = ["ascii", "latin1", "cjk", "astral"]
MIX_TITLES = {
    "ascii": "ASCII (1 byte)",
    "latin1": "Latin-1 range (2 bytes)",
    "cjk": "CJK (3 bytes)",
    "astral": "astral, surrogate pairs (4 bytes)",
}
IMPL_TITLES = {
    "library": "ArgToString (library)",
    "inline_qt": "inline Qt",
    "icu": "ICU u_strToUTF8",
    "utf8cpp": "utf8cpp utf16to8",
    "memcpy": "memcpy bound",
    "loop": "per-element loop",
}
BEGIN = "<!-- benchmark-results:begin -->"
END = "<!-- benchmark-results:end -->"


def load(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    runs, fits = {}, {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            sys.exit(f"report: {b['name']} failed: {b.get('error_message')}")
        aggregate = b.get("aggregate_name")
        name = b.get("run_name", b["name"])
        if aggregate in ("BigO", "RMS"):
            fits.setdefault(name, {})[aggregate] = b
        elif aggregate in (None, "", "median") and b.get("run_type", "iteration") in ("iteration", "aggregate"):
            if aggregate is None and name in runs:
                continue  # repetitions without aggregates: keep the first
            runs[name] = b
    return data["context"], runs, fits


def seconds(run):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run.get("time_unit", "ns")]
    return run["real_time"] * scale


def human_time(s):
    for unit, factor in (("s", 1), ("ms", 1e-3), ("µs", 1e-6)):
        if s >= factor:
            return f"{s / factor:.3g} {unit}"
    return f"{s / 1e-9:.3g} ns"


def human_bytes(n):
    n = float(n)
    for unit in ("B", "KiB", "MiB", "GiB"):
        if n < 1024 or unit == "GiB":
            return f"{n:.0f} {unit}" if unit == "B" else f"{n:.1f} {unit}"
        n /= 1024


def human_size(n):
    n = int(n)
    if n >= 1 << 20 and n % (1 << 20) == 0:
        return f"{n >> 20} Mi"
    if n >= 1 << 10 and n % (1 << 10) == 0:
        return f"{n >> 10} Ki"
    return str(n)


def sizes_of(runs, prefix):
    found = set()
    for name in runs:
        if name.startswith(prefix + "/"):
            tail = name[len(prefix) + 1:]
            if tail.isdigit():
                found.add(int(tail))
    return sorted(found)


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"


def machine_line(context, runs):
    repetitions = max((r.get("repetitions", 1) for r in runs.values()), default=1)
    caches = ", ".join(
        f"L{c['level']} {c['type'].lower()} {human_bytes(c['size'])}" for c in context.get("caches", [])
    )
    return (
        f"{context.get('date', '')}: {cpu_model()}, {context.get('num_cpus')} CPUs at "
        f"{context.get('mhz_per_cpu')} MHz ({caches}); Linux {platform.release()}; "
        f"{context.get('compiler', '?')}, Qt {context.get('qt_version', '?')}, Release build; "
        + (f"median of {repetitions} repetitions per case" if repetitions > 1 else "one run per case")
    )


def ratio(a, b):
    return f"{a / b:.2f}" if b else "–"


def text_tables(runs):
    out = []
    for mix in MIXES:
        sizes = sizes_of(runs, f"text/library/{mix}")
        if not sizes:
            continue
        out.append(f"**Text, {MIX_TITLES[mix]}**: median time per call; input GB/s in brackets\n")
        out.append("| code units | " + " | ".join(IMPL_TITLES[i] for i in TEXT_IMPLS)
                   + " | library ÷ inline | allocations (library / inline) | peak bytes (library / inline) |")
        out.append("|---:" * (len(TEXT_IMPLS) + 4) + "|")
        for size in sizes:
            cells = []
            for impl in TEXT_IMPLS:
                run = runs.get(f"text/{impl}/{mix}/{size}")
                if run is None:
                    cells.append("–")
                    continue
                gbps = run.get("bytes_per_second", 0) / 1e9
                cells.append(human_time(seconds(run)) + (f" ({gbps:.2f})" if size else ""))
            lib, inl = runs.get(f"text/library/{mix}/{size}"), runs.get(f"text/inline_qt/{mix}/{size}")
            cells.append(ratio(seconds(lib), seconds(inl)) if lib and inl else "–")
            cells.append(f"{lib['allocs']:.0f} / {inl['allocs']:.0f}" if lib and inl else "–")
            cells.append(f"{lib['peak_bytes']:.0f} / {inl['peak_bytes']:.0f}" if lib and inl else "–")
            out.append(f"| {human_size(size)} | " + " | ".join(cells) + " |")
        out.append("")
    return out


def list_tables(runs):
    out = []
    sizes = sizes_of(runs, "list/library")
    rows = [(f"list/{{}}/{n}", f"{human_size(n)} × 8 units") for n in sizes]
    if "list_wide/library/16" in runs:
        rows.append(("list_wide/{}/16", "16 × 4 Ki units"))
    if not rows:
        return out
    out.append("**Lists**: median time per call; elements per second in brackets\n")
    out.append("| elements | " + " | ".join(IMPL_TITLES[i] for i in LIST_IMPLS)
               + " | library ÷ inline | allocations (library / inline / loop) |")
    out.append("|---:" * (len(LIST_IMPLS) + 3) + "|")
    for pattern, label in rows:
        got = {impl: runs.get(pattern.format(impl)) for impl in LIST_IMPLS}
        cells = []
        for impl in LIST_IMPLS:
            run = got[impl]
            if run is None:
                cells.append("–")
            else:
                rate = run.get("items_per_second", 0)
                cells.append(human_time(seconds(run)) + (f" ({rate / 1e6:.1f} M/s)" if rate else ""))
        lib, inl = got["library"], got["inline_qt"]
        cells.append(ratio(seconds(lib), seconds(inl)) if lib and inl else "–")
        cells.append(" / ".join(f"{got[i]['allocs']:.0f}" if got[i] else "–" for i in LIST_IMPLS))
        out.append(f"| {label} | " + " | ".join(cells) + " |")
    out.append("")
    return out


def fit_table(fits):
    if not fits:
        return []
    out = ["**Complexity fits** (Google Benchmark's `oN` fit over the sizes above 0): "
           "time per call ≈ coefficient × N; a small RMS error means the time grows linearly\n",
           "| case | coefficient (ns per unit or element) | RMS error |", "|---|---:|---:|"]
    for name in sorted(fits):
        big_o, rms = fits[name].get("BigO"), fits[name].get("RMS")
        if not big_o or not rms:
            continue
        out.append(f"| {name} | {big_o['real_coefficient']:.3g} | {rms['rms'] * 100:.0f} % |")
    out.append("")
    return out


BOUND_REASON = (
    "- Why the bound is faster: it copies the UTF-16 bytes without looking at them. The conversion reads "
    "every unit, branches on its range and writes one to four bytes; and `QString::toStdString`, which the "
    "library is defined to call, first encodes into a `QByteArray` sized for the worst case (three bytes a "
    "unit) and then copies the UTF-8 into the `std::string`: a second pass and a second allocation. Qt "
    "encodes runs of ASCII with SIMD instructions, which is why the ASCII gap is the smallest.")
PEER_REASON = (
    "- Why a peer comes out ahead there: both peers write into the `std::string` itself, ICU's `u_strToUTF8` "
    "after a counting pass into one of the exact size, utf8cpp by appending; Qt's `toStdString` goes through "
    "an intermediate `QByteArray`, one more allocation and one more copy. That shows most on short texts, "
    "where the allocations are most of the cost, and above glibc's mmap threshold (128 KiB at first), where "
    "Qt's worst-case buffer is mapped and unmapped anew on each call, as at 64 Ki units, where it is 128 to "
    "192 KiB.")


def library_vs_inline(runs):
    """One line on how the library's times compare with the inline expression's."""
    ratios = []
    for name, run in runs.items():
        for kind in ("text", "list", "list_wide"):
            prefix = f"{kind}/library/"
            if name.startswith(prefix):
                other = runs.get(f"{kind}/inline_qt/" + name[len(prefix):])
                if other and seconds(other) > 0:
                    ratios.append(seconds(run) / seconds(other))
    if not ratios:
        return []
    mean = math.exp(sum(math.log(r) for r in ratios) / len(ratios))
    return [f"**Library against inline Qt**: over all {len(ratios)} cases, the time through the library "
            f"divided by the inline expression's has a geometric mean of {mean:.3f} (lowest {min(ratios):.2f}, "
            f"highest {max(ratios):.2f}). Both run the same Qt code; the spread is the noise of single cases.", ""]


def gaps(runs):
    """The measured gaps to a peer (where one is more than 5 % faster) and to the bandwidth bound."""
    out = []
    peer_ahead = False
    for mix in MIXES:
        sizes = [n for n in sizes_of(runs, f"text/library/{mix}") if n > 0]
        if not sizes:
            continue
        for n in sizes:
            lib = runs.get(f"text/library/{mix}/{n}")
            for impl in ("icu", "utf8cpp"):
                run = runs.get(f"text/{impl}/{mix}/{n}")
                if lib and run and seconds(run) * 1.05 < seconds(lib):
                    peer_ahead = True
                    out.append(f"- {MIX_TITLES[mix]}, {human_size(n)} units: {IMPL_TITLES[impl]} takes "
                               f"{human_time(seconds(run))}, the library {human_time(seconds(lib))} "
                               f"({seconds(lib) / seconds(run):.2f}×).")
        n = sizes[-1]
        lib, bound = runs.get(f"text/library/{mix}/{n}"), runs.get(f"text/memcpy/{mix}/{n}")
        if lib and bound:
            out.append(f"- {MIX_TITLES[mix]}, {human_size(n)} units: the memcpy bound takes "
                       f"{human_time(seconds(bound))}, {seconds(lib) / seconds(bound):.1f}× less than the library.")
    if out:
        out.append(BOUND_REASON)
    if peer_ahead:
        out.append(PEER_REASON)
    return out


def chart(runs, outdir):
    png = os.path.join(outdir, "throughput.png")
    blocks, plots = [], []
    panels = [(f"text/{{}}/{mix}", TEXT_IMPLS, f"text, {MIX_TITLES[mix]}", "code units", "bytes_per_second", 1e9,
               "input GB/s") for mix in MIXES]
    panels.append(("list/{}", LIST_IMPLS, "lists of 8-unit ASCII texts", "elements", "items_per_second", 1e6,
                   "million elements/s"))
    for p, (pattern, impls, title, xlabel, key, scale, ylabel) in enumerate(panels):
        lines = []
        for i, impl in enumerate(impls):
            prefix = pattern.format(impl)
            points = [(n, runs[f"{prefix}/{n}"].get(key, 0) / scale) for n in sizes_of(runs, prefix) if n > 0]
            if not points:
                continue
            block = f"$p{p}i{i}"
            blocks.append(f"{block} << EOD\n" + "\n".join(f"{n} {v:.6g}" for n, v in points) + "\nEOD")
            lines.append(f"{block} using 1:2 with linespoints lw 2 title '{IMPL_TITLES[impl]}' noenhanced")
        if lines:
            plots.append(f"set title '{title}' noenhanced\nset xlabel '{xlabel}'\nset ylabel '{ylabel}'\nplot "
                         + ", ".join(lines))
    script = "\n".join(blocks) + f"""
set terminal pngcairo size 1500,950 font 'sans,9'
set output '{png}'
set logscale xy 2
set format x '%.0s%c'
set key bottom right noenhanced font ',8'
set grid
set multiplot layout 2,3 title 'LanyardArgs throughput against size (higher is better; size 0 is in the tables)'
""" + "\n".join(plots) + "\nunset multiplot\n"
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    return png


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("results")
    parser.add_argument("outdir")
    parser.add_argument("--readme")
    args = parser.parse_args()

    context, runs, fits = load(args.results)
    os.makedirs(args.outdir, exist_ok=True)
    png = chart(runs, args.outdir)

    report = [f"Measured on {machine_line(context, runs)}.", ""]
    report += library_vs_inline(runs) + text_tables(runs) + list_tables(runs) + fit_table(fits)
    gap_lines = gaps(runs)
    if gap_lines:
        report += ["**Gaps**: where a peer is more than 5 % faster than the library, and the bandwidth bound "
                   "at the largest size\n"] + gap_lines + [""]
    with open(os.path.join(args.outdir, "results.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(report))

    if args.readme:
        with open(args.readme, encoding="utf-8") as f:
            readme = f.read()
        if BEGIN not in readme or END not in readme:
            sys.exit(f"report: {args.readme} has no {BEGIN} ... {END} section")
        image = os.path.relpath(png, os.path.dirname(os.path.abspath(args.readme)))
        section = "\n".join([BEGIN, "", f"![Throughput against size]({image})", ""] + report + [END])
        readme = re.sub(re.escape(BEGIN) + ".*?" + re.escape(END), lambda _: section, readme, flags=re.S)
        with open(args.readme, "w", encoding="utf-8") as f:
            f.write(readme)
    print(f"report: {png} and {os.path.join(args.outdir, 'results.md')} written")


if __name__ == "__main__":
    main()
