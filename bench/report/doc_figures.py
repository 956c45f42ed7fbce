#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the benchmark figures that the documentation quotes, from the reports.

A figure in a page of docs/ (or the README) stands between two markers on one
line, and GitHub shows only the figure:

    takes <!-- figure database.vs_hashtext -->0.9<!-- /figure --> times the time

FIGURES below says, for each name, which report it comes from: a cell of a
table, found by the section heading above the table, the row's first cell and
the column's heading, then printed with a format.  bench/run.sh writes the
marked figures anew once its suites have run (--write); the test
bench.doc_figures (--check) fails when a marked figure is not what its report
says, or a marker names no figure, so that no page quotes a figure by hand.

Usage:
    doc_figures.py [--reports DIR] [--check | --write] [FILE...]
        (default DIR docs/benchmarks; default FILEs README.md and docs/*.md)
"""

import argparse
import glob
import os
import re
import sys

# name: (report, section heading, row's first cell, column heading, format)
FIGURES = {
    "database.vs_hashtext": ("database.md", "PostgreSQL", "`city_hash64(k)`",
                             "÷ hashtextextended(k, 0)", "{:.2g}"),
    "database.vs_md5": ("database.md", "PostgreSQL", "`city_hash64(k)`", "÷ md5(k)", "{:.2g}"),
    "javascript.call_16_bytes_ns": ("javascript.md", "One call: 16 bytes", "ostrand cityHash64(Uint8Array)",
                                    "ns per call", "{:.0f}"),
    "javascript.many_buffers_1000_vs_loop": ("javascript.md", "Many keys: the batch's speed over its loop's",
                                             "cityHash64Many(Buffers)", "1,000 keys", "{:.1f}"),
    "javascript.many_offsets_1000_vs_loop": ("javascript.md", "Many keys: the batch's speed over its loop's",
                                             "cityHash64ManyOffsets", "1,000 keys", "{:.1f}"),
    "javascript.many_strings_1000_vs_loop": ("javascript.md", "Many keys: the batch's speed over its loop's",
                                             "cityHash64Many(strings)", "1,000 keys", "{:.1f}"),
    "javascript.page_1gib_s": ("javascript.md", "The page: 1 GiB", "time (s)", "value", "{:.2f}"),
    "javascript.page_frame_gap_ms": ("javascript.md", "The page: 1 GiB", "longest gap between animation frames (ms)",
                                     "value", "{:.1f}"),
    "javascript.page_peak_mib": ("javascript.md", "The page: 1 GiB", "PSS at peak (MiB)", "value", "{:.0f}"),
    "javascript.page_rest_mib": ("javascript.md", "The page: 1 GiB", "PSS at rest (MiB)", "value", "{:.0f}"),
    "ostrandsum.cached_vs_memory": ("ostrandsum.md", "One 2 GiB file in the page cache",
                                   "`ostrandsum -a 64`", "× in-memory CityHash64", "{:.2g}"),
    "ostrandsum.cached_vs_xxhsum": ("ostrandsum.md", "One 2 GiB file in the page cache",
                                   "`ostrandsum -a 64`", "× xxhsum -H64", "{:.2g}"),
    "ostrandsum.cached_peak_mib": ("ostrandsum.md", "One 2 GiB file in the page cache",
                                  "`ostrandsum -a 64`", "Peak RSS (MiB)", "{:.0f}"),
    "ostrandsum.files_vs_xxhsum": ("ostrandsum.md", "100,000 files of 1 to 4 KiB",
                                  "`ostrandsum -a 64`", "× xxhsum -H64", "{:.3g}"),
    "ostrandsum.pipe_vs_xxhsum": ("ostrandsum.md", "1 GiB through a pipe (from `cat` of a cached file)",
                                 "`ostrandsum -a 64`", "× xxhsum -H64", "{:.2g}"),
    "python.call_16_bytes_ns": ("python.md", "Per call, short inputs (ns)",
                                "`ostrand.city_hash64`", "16 B bytes", "{:.0f}"),
}

MARKER = re.compile(r"<!-- figure (\S+) -->(.*?)<!-- /figure -->")


def table_cell(report_text, section, row, column):
    """The cell of the first table under the heading `section`; raises KeyError."""
    lines = report_text.split("\n")
    try:
        start = next(i for i, line in enumerate(lines)
                     if line.lstrip("#").strip() == section and line.startswith("#"))
    except StopIteration:
        raise KeyError(f"no section '{section}'") from None
    header = None
    for line in lines[start + 1:]:
        if line.startswith("#"):
            break
        if not line.startswith("|"):
            if header:
                break
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if header is None:
            header = cells
        elif cells[0] == row:
            if column not in header:
                raise KeyError(f"no column '{column}' under '{section}'")
            return cells[header.index(column)]
    raise KeyError(f"no row {row} under '{section}'")


def figure(name, reports):
    report, section, row, column, form = FIGURES[name]
    with open(os.path.join(reports, report), encoding="utf-8") as f:
        cell = table_cell(f.read(), section, row, column)
    return form.format(float(cell.replace(",", "")))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--reports", default="docs/benchmarks")
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--check", action="store_true")
    mode.add_argument("--write", action="store_true")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    files = args.files or ["README.md"] + sorted(glob.glob("docs/*.md"))
    faults, used = [], set()
    for path in files:
        with open(path, encoding="utf-8") as f:
            text = f.read()

        def replace(m, path=path):
            name = m.group(1)
            used.add(name)
            if name not in FIGURES:
                faults.append(f"{path}: no figure is called '{name}'")
                return m.group(0)
            try:
                value = figure(name, args.reports)
            except (KeyError, OSError, ValueError) as fault:
                faults.append(f"{path}: figure '{name}': {fault}")
                return m.group(0)
            if value != m.group(2) and not args.write:
                faults.append(f"{path}: figure '{name}' reads {m.group(2)}, its report says {value}")
            return f"<!-- figure {name} -->{value}<!-- /figure -->"

        written = MARKER.sub(replace, text)
        if args.write and written != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(written)
            print(f"doc_figures: wrote the figures of {path}")
    if not args.write and not args.files:
        for name in sorted(set(FIGURES) - used):
            faults.append(f"figure '{name}' is quoted nowhere")
    for fault in faults:
        print(fault, file=sys.stderr)
    if not faults and not args.write:
        print(f"doc_figures: {len(used)} figures as their reports say")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
