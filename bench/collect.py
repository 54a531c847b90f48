#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

"""Gathers the Google Benchmark runs of each Qt into one compact file.

    bench/collect.py RAW_DIR OUT_DIR

RAW_DIR holds what bench/run.sh had Google Benchmark write: BUILD.PART.json,
several parts per build (rounds of the library and the inline expression,
then the peers). For each BUILD this writes OUT_DIR/BUILD.json:

    {"qt_version": "5.15.8",
     "runs": [the context of each part, with its "part"],
     "cases": {"text/library/ascii/8": {"cpu_ns": [one per repetition],
                                        "bytes_per_call": 16, "allocs": 1, "peak_bytes": 56}}}

which is what bench/report.py reads and what bench/results/ keeps: every
repetition's CPU time per call, without Google Benchmark's own aggregates
and per-repetition counters, which repeat the same numbers.
"""

import argparse
import glob
import json
import os
import re
import sys
from collections import defaultdict

NANOSECONDS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def collect(paths):
    runs, cases = [], {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            try:
                data = json.load(f)
            except json.JSONDecodeError as error:
                sys.exit(f"collect: {path} is not whole JSON ({error}): a run cut short")
        context = dict(data["context"])
        context["part"] = os.path.basename(path).split(".")[1]
        runs.append(context)
        for run in data["benchmarks"]:
            if run.get("error_occurred"):
                sys.exit(f"collect: {run['name']} failed in {path}: {run.get('error_message')}")
            if run.get("run_type", "iteration") != "iteration":
                continue  # Google Benchmark's aggregates; the report makes its own
            seconds = run["cpu_time"] * NANOSECONDS[run["time_unit"]] * 1e-9
            case = cases.setdefault(run["run_name"], {
                "cpu_ns": [],
                # bytes_per_second is a rate over the repetition's CPU time.
                "bytes_per_call": round(run.get("bytes_per_second", 0.0) * seconds),
                "allocs": run.get("allocs"),
                "peak_bytes": run.get("peak_bytes"),
            })
            case["cpu_ns"].append(float(f"{run['cpu_time'] * NANOSECONDS[run['time_unit']]:.6g}"))
    qt_versions = {r.get("qt_version") for r in runs}
    if len(qt_versions) != 1:
        sys.exit(f"collect: the parts {', '.join(r['part'] for r in runs)} ran against Qt {sorted(qt_versions)}")
    runs.sort(key=lambda run: run["date"])
    return {"qt_version": qt_versions.pop(), "runs": runs, "cases": dict(sorted(cases.items()))}


def write(doc, f):
    """JSON with one line per run and per case."""
    f.write("{\n" + f' "qt_version": {json.dumps(doc["qt_version"])},\n')
    f.write(' "runs": [\n  ' + ",\n  ".join(json.dumps(run) for run in doc["runs"]) + "\n ],\n")
    f.write(' "cases": {\n  ' + ",\n  ".join(f"{json.dumps(name)}: {json.dumps(case)}"
                                          for name, case in doc["cases"].items()) + "\n }\n}\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("raw")
    parser.add_argument("out")
    args = parser.parse_args()

    parts = defaultdict(list)
    for path in sorted(glob.glob(os.path.join(args.raw, "*.*.json"))):
        match = re.fullmatch(r"([a-z0-9_-]+)\.[a-z0-9-]+\.json", os.path.basename(path))
        if match:
            parts[match.group(1)].append(path)
    if not parts:
        sys.exit(f"collect: no BUILD.PART.json in {args.raw}")
    os.makedirs(args.out, exist_ok=True)
    for build, paths in sorted(parts.items()):
        target = os.path.join(args.out, f"{build}.json")
        with open(target, "w", encoding="utf-8") as f:
            write(collect(paths), f)
        print(f"collect: {target} from {len(paths)} runs", file=sys.stderr)


if __name__ == "__main__":
    main()
