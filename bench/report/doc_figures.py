#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the benchmark figures that the documentation quotes, from the reports.

A figure in a page of docs/ (or the README) stands between two markers on one
line, and GitHub shows only the figure:

    takes <!-- figure database.vs_hashtext -->0.9<!-- /figure --> times the time

FIGURES below says, for each name, which report it comes from: a table, found
as the first one under the section heading that has the column named; the
row, by its first cell; the column, by its heading; then the format that
prints it.  The row may also be a figure derived from the table's cells:

    Ratio(over, under)        the cell of row `over` divided by that of row
                              `under`, in the column named ("XXH3 runs 3.1
                              times as fast": its GB/s over CityHash64's)
    Rows(first, last)         every row from `first` to `last`; the format
                              gets their least and greatest value as `min`
                              and `max` ("1.15 to 2 times": "{min:.3g} to
                              {max:.2g}"); with inverse=True, of the cells'
                              reciprocals (a column of A × B read as B × A)

A column whose heading the table repeats is named (heading, N), the Nth of
them from the left.  A cell holds one number, perhaps bold and followed by
"×" (anything else, a unit or several figures, is refused).

bench/run.sh writes the marked figures anew once its suites have run
(--write); the test bench.doc_figures (--check) fails when a marked figure is
not what its report says, or a marker names no figure, or a marker begins a
line (where Markdown takes it for the start of a block of HTML, which ends
the paragraph there and shows the rest of the line as raw text), or the
prose of a page (anything outside its fenced code blocks) has a ratio
("1.7 times", "0.8×") typed by hand, unless the clause it stands in names the date of the
older report it quotes ("on the Zen 5 machine of 2026-12-24, ... 1.6 times").

Usage:
    doc_figures.py [--reports DIR] [--check | --write] [FILE...]
        (default DIR docs/benchmarks; default FILEs README.md and docs/*.md)
"""

import argparse
import glob
import os
import re
import sys
from typing import NamedTuple


class Ratio(NamedTuple):
    over: str
    under: str


class Rows(NamedTuple):
    first: str
    last: str
    inverse: bool = False


# The headings of the main report's tables that these read.
_SUMMARY_GBPS = "256 KiB, GB/s"
_SUMMARY_VS_XXH64 = "256 KiB × `XXH64`"

# name: (report, section heading, row, column heading, format)
FIGURES = {
    "batch.avx2_mixed": ("batch.md", "Speed over the loop, in short",
                         "CityHash64, 1 to 64 B, 65,536 keys", "avx2 × loop", "{:.2g}"),
    "batch.avx2_mixed_8m": ("batch.md", "Speed over the loop, in short",
                            "CityHash64, 1 to 64 B, 8,388,608 keys", "avx2 × loop", "{:.2g}"),
    "batch.avx2_mixed_vs_xxh3": ("batch.md", "Speed over the loop, in short",
                                 "CityHash64, 1 to 64 B, 65,536 keys", "avx2 × XXH3 loop", "{:.2g}"),
    "batch.avx2_rows8": ("batch.md", "Speed over the loop, in short",
                         "CityHash64, 8 B rows, 65,536 keys", "avx2 × loop", "{:.2g}"),
    "batch.scalar_mixed": ("batch.md", "Speed over the loop, in short",
                           "CityHash64, 1 to 64 B, 65,536 keys", "scalar × loop", "{:.2g}"),
    "batch.scalar_mixed_8m": ("batch.md", "Speed over the loop, in short",
                              "CityHash64, 1 to 64 B, 8,388,608 keys", "scalar × loop", "{:.2g}"),
    "batch.scalar_one_length": ("batch.md", "Speed over the loop, in short",
                                "CityHash64, 8 B by pointer, 65,536 keys", "scalar × loop", "{:.2g}"),
    "batch.scalar_rows8": ("batch.md", "Speed over the loop, in short",
                           "CityHash64, 8 B rows, 65,536 keys", "scalar × loop", "{:.2g}"),
    "core.city128_bulk_vs_xxh64": ("report.md", "Summary",
                                   "inline `CityHash128`, 256 KiB throughput, × `XXH64`",
                                   "measured", "{:.2g}"),
    "core.city128_library_vs_inline": ("report.md", "Summary",
                                       Ratio("CityHash128 library", "CityHash128 inline"),
                                       _SUMMARY_GBPS, "{:.2g}"),
    "core.city32_bulk_vs_xxh32": ("report.md", "Summary",
                                  "inline `CityHash32`, 256 KiB throughput, × `XXH32`",
                                  "measured", "{:.2g}"),
    "core.city32_bulk_vs_xxh64": ("report.md", "Summary", "CityHash32 inline", _SUMMARY_VS_XXH64,
                                  "{:.2g}"),
    "core.city32_library_vs_inline": ("report.md", "Summary",
                                      Ratio("CityHash32 library", "CityHash32 inline"),
                                      _SUMMARY_GBPS, "{:.2g}"),
    "core.city32_modular_vs_inline": ("report.md", "Summary",
                                      Ratio("CityHash32 modular", "CityHash32 inline"),
                                      _SUMMARY_GBPS, "{:.2g}"),
    "core.city64_bulk_gbps": ("report.md", "Summary", "CityHash64 inline", _SUMMARY_GBPS, "{:.2g}"),
    "core.city64_bulk_vs_xxh64": ("report.md", "Summary",
                                  "inline `CityHash64`, 256 KiB throughput, × `XXH64`",
                                  "measured", "{:.2g}"),
    "core.city64_library_vs_inline": ("report.md", "Summary",
                                      Ratio("CityHash64 library", "CityHash64 inline"),
                                      _SUMMARY_GBPS, "{:.2g}"),
    "core.city64_memory_vs_xxh64": ("report.md", "Summary", "64 MiB", ("× XXH64", 2), "{:.3g}"),
    "core.city64_modular_vs_inline": ("report.md", "Summary",
                                      Ratio("CityHash64 modular", "CityHash64 inline"),
                                      _SUMMARY_GBPS, "{:.2g}"),
    "core.city64_short_vs_xxh64": ("report.md", "Summary", Rows("0 B", "64 B"), ("× XXH64", 1),
                                   "{min:.3g} to {max:.2g}"),
    "core.city64_tiny_vs_xxh3": ("report.md", "Summary", Rows("1 B", "4 B"),
                                 ("× XXH3_64bits (archive, SSE2)", 1), "{min:.2g} to {max:.3g}"),
    "core.xxh3_archive_bulk_gbps": ("report.md", "Summary", "XXH3_64bits (archive, SSE2)",
                                    _SUMMARY_GBPS, "{:.2g}"),
    "core.xxh3_avx2_bulk_gbps": ("report.md", "Summary", "XXH3_64bits (header, AVX2)",
                                 _SUMMARY_GBPS, "{:.2g}"),
    "core.xxh3_avx2_vs_city64_bulk": ("report.md", "Summary",
                                      Ratio("XXH3_64bits (header, AVX2)", "CityHash64 inline"),
                                      _SUMMARY_GBPS, "{:.2g}"),
    "core.xxh3_sse2_vs_city64_bulk": ("report.md", "Summary",
                                      Ratio("XXH3_64bits (header, SSE2)", "CityHash64 inline"),
                                      _SUMMARY_GBPS, "{:.2g}"),
    "core.xxh3_vs_city64_33_to_144": ("report.md", "Summary", Rows("33 B", "144 B", inverse=True),
                                      ("× XXH3_64bits (archive, SSE2)", 1), "{min:.2g} to {max:.2g}"),
    "core.xxh3_vs_city64_8_to_32": ("report.md", "Summary", Rows("8 B", "32 B", inverse=True),
                                    ("× XXH3_64bits (archive, SSE2)", 1), "{min:.2g} to {max:.2g}"),
    "core.xxh64_bulk_gbps": ("report.md", "Summary", "XXH64", _SUMMARY_GBPS, "{:.2g}"),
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
    "ostrandsum.cached_peak_mib": ("ostrandsum.md", "One 2 GiB file in the page cache",
                                  "`ostrandsum -a 64`", "Peak RSS (MiB)", "{:.0f}"),
    "ostrandsum.cached_vs_memory": ("ostrandsum.md", "One 2 GiB file in the page cache",
                                   "`ostrandsum -a 64`", "× in-memory CityHash64", "{:.2g}"),
    "ostrandsum.cached_vs_xxhsum": ("ostrandsum.md", "One 2 GiB file in the page cache",
                                   "`ostrandsum -a 64`", "× xxhsum -H64", "{:.2g}"),
    "ostrandsum.fifos_peak_mib": ("ostrandsum.md", "Peak memory of ostrandsum",
                                  "120 FIFOs of 17 MB at -j40", "Peak RSS (MiB)", "{:.0f}"),
    "ostrandsum.file_list_peak_mib": ("ostrandsum.md", "Peak memory of ostrandsum",
                                      "a list of 30 cached files of 2 GiB", "Peak RSS (MiB)",
                                      "{:.0f}"),
    "ostrandsum.files_cpu_vs_j1": ("ostrandsum.md", "Goals",
                                   "100,000 files: processor time of the default jobs ≤ 1.2 × `-j1`'s",
                                   "This run", "{:.3g}"),
    "ostrandsum.files_vs_xxhsum": ("ostrandsum.md", "100,000 files of 1 to 4 KiB",
                                  "`ostrandsum -a 64`", "× xxhsum -H64", "{:.3g}"),
    "ostrandsum.pipe_5gib_peak_mib": ("ostrandsum.md", "Peak memory of ostrandsum",
                                      "5 GiB through a pipe", "Peak RSS (MiB)", "{:.0f}"),
    "ostrandsum.pipe_vs_xxhsum": ("ostrandsum.md", "1 GiB through a pipe (from `cat` of a cached file)",
                                 "`ostrandsum -a 64`", "× xxhsum -H64", "{:.2g}"),
    "python.call_16_bytes_ns": ("python.md", "Per call, short inputs (ns)",
                                "`ostrand.city_hash64`", "16 B bytes", "{:.0f}"),
    "python.ctypes_call_ns": ("python.md", "Per call, short inputs (ns)",
                              "`ctypes module city_hash64`", "16 B bytes", "{:.0f}"),
    "python.dask_4_workers_speedup": ("batch.md", "Dask", "4", "speed-up", "{:.1f}"),
    "python.ids_10m_new_ms": ("batch.md", "Ten million uint64 ids from numpy",
                              "`city_hash64_many(ids)`", "median, ms", "{:.0f}"),
    "python.ids_10m_out_ms": ("batch.md", "Ten million uint64 ids from numpy",
                              "the same into a result array given (`out=`)", "median, ms", "{:.0f}"),
    "python.list_1m_loop_ms": ("batch.md", "A million keys of 5 to 20 B from a list",
                               "a loop of `ostrand.city_hash64`, bytes", "median, ms", "{:.0f}"),
    "python.list_1m_ms": ("batch.md", "A million keys of 5 to 20 B from a list",
                          "`city_hash64_many(keys)`, bytes", "median, ms", "{:.1f}"),
    "python.list_1m_str_ms": ("batch.md", "A million keys of 5 to 20 B from a list",
                              '`city_hash64_many(keys, encoding="utf-8")`, str', "median, ms",
                              "{:.1f}"),
    "python.list_1m_xxh3_ms": ("batch.md", "A million keys of 5 to 20 B from a list",
                               "a loop of `xxhash.xxh3_64_intdigest`, bytes", "median, ms",
                               "{:.0f}"),
    "python.list_alone_ms": ("python.md", "Threads hashing at once", "alone",
                             "list: ms per call", "{:.1f}"),
    "python.list_beside_a_thread_ms": ("python.md", "Threads hashing at once", "1",
                                       "list: ms per call", "{:.1f}"),
    "python.one_key_vs_loop": ("batch.md", "Lists of every count against their loops", "1",
                               "64-bit ×", "{:.2f}"),
    "python.threads_2_lists": ("python.md", "Threads hashing at once", "2",
                               "list: keys per second × one thread", "{:.1f}"),
    "python.threads_4_ids": ("python.md", "Threads hashing at once", "4",
                             "ids: keys per second × one thread", "{:.1f}"),
    "python.threads_4_lists": ("python.md", "Threads hashing at once", "4",
                               "list: keys per second × one thread", "{:.1f}"),
    "python.xxh64_call_16_bytes_ns": ("python.md", "Per call, short inputs (ns)",
                                      "`xxhash.xxh64_intdigest`", "16 B bytes", "{:.0f}"),
}

MARKER = re.compile(r"<!-- figure (\S+) -->(.*?)<!-- /figure -->")
# One number, perhaps bold, perhaps followed by "×": "1.73×", "**1.20×**", "26.8", "354,797".
CELL_NUMBER = re.compile(r"\*{0,2}(-?[0-9,]*\.?[0-9]+) ?×?\*{0,2}")
# A ratio in prose, "1.7 times" or "0.75 ×", not part of a longer number or a name.
RATIO_TEXT = re.compile(r"(?<![\w.,])[0-9]+(?:\.[0-9]+)?\s*(?:times\b|×)")
# The date of an older report that a clause quotes from.
REPORT_DATE = re.compile(r"\b[0-9]{4}-[0-9]{2}-[0-9]{2}\b")


def section_tables(report_text, section):
    """The tables under the heading `section`, up to the next heading, each a
    list of rows of cells (its header first, without the |---| line)."""
    lines = report_text.split("\n")
    try:
        start = next(i for i, line in enumerate(lines)
                     if line.startswith("#") and line.lstrip("#").strip() == section)
    except StopIteration:
        raise KeyError(f"no section '{section}'") from None
    tables, table = [], None
    for line in lines[start + 1:]:
        if line.startswith("#"):
            break
        if not line.startswith("|"):
            table = None
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if table is None:
            table = [cells]
            tables.append(table)
        elif not all(set(c) <= set("-:") for c in cells):
            table.append(cells)
    return tables


def column_index(header, column):
    """The place of `column` (a heading, or (heading, N)) in `header`; None if absent."""
    heading, nth = column if isinstance(column, tuple) else (column, None)
    places = [i for i, cell in enumerate(header) if cell == heading]
    if not places:
        return None
    if nth is None:
        if len(places) > 1:
            raise KeyError(f"the table has {len(places)} columns '{heading}': name one as "
                           f"('{heading}', N)")
        return places[0]
    if not 1 <= nth <= len(places):
        raise KeyError(f"the table has no column {nth} called '{heading}'")
    return places[nth - 1]


def cell_number(cell):
    match = CELL_NUMBER.fullmatch(cell)
    if not match:
        raise ValueError(f"the cell '{cell}' is not one number")
    return float(match.group(1).replace(",", ""))


def figure(name, reports):
    """The figure `name` as its report gives it, formatted; raises KeyError,
    OSError, ValueError or ArithmeticError."""
    report, section, row, column, form = FIGURES[name]
    with open(os.path.join(reports, report), encoding="utf-8") as f:
        text = f.read()
    for table in section_tables(text, section):
        col = column_index(table[0], column)
        if col is not None:
            break
    else:
        raise KeyError(f"no table under '{section}' has the column {column}")
    values = {cells[0]: cells[col] for cells in table[1:] if len(cells) > col}
    firsts = [cells[0] for cells in table[1:]]

    def value(row_name):
        if row_name not in values:
            raise KeyError(f"no row '{row_name}' under '{section}' with the column {column}")
        return cell_number(values[row_name])

    if isinstance(row, Ratio):
        return form.format(value(row.over) / value(row.under))
    if isinstance(row, Rows):
        value(row.first), value(row.last)
        chosen = firsts[firsts.index(row.first):firsts.index(row.last) + 1]
        if not chosen:
            raise KeyError(f"row '{row.last}' comes before '{row.first}' under '{section}'")
        numbers = [value(r) for r in chosen]
        if row.inverse:
            numbers = [1 / n for n in numbers]
        return form.format(min=min(numbers), max=max(numbers))
    return form.format(value(row))


def without_code_blocks(text):
    """`text` with the lines of its fenced code blocks emptied, so that line
    numbers stay and a command's output is not read as prose."""
    lines, fenced = text.split("\n"), False
    for i, line in enumerate(lines):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            lines[i] = ""
        elif fenced:
            lines[i] = ""
    return "\n".join(lines)


def typed_ratios(text):
    """The ratios typed by hand in the prose of `text`, as (line, ratio), but
    for those whose clause names the date of the older report it quotes: a
    ratio a page states is a marked figure, or a quotation of a dated report."""
    found = []
    offset = 0
    text = without_code_blocks(text)
    for paragraph in re.split(r"(\n[ \t]*\n)", text):
        bare = MARKER.sub("FIGURE", paragraph)
        first_line = text.count("\n", 0, offset) + 1
        for m in RATIO_TEXT.finditer(bare):
            clause = re.split(r"[.;]\s|[()]", bare[:m.start()])[-1]
            if not REPORT_DATE.search(clause):
                found.append((first_line + bare.count("\n", 0, m.start()),
                              " ".join(m.group(0).split())))
        offset += len(paragraph)
    return found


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
            except (KeyError, OSError, ValueError, ArithmeticError) as fault:
                faults.append(f"{path}: figure '{name}': {fault}")
                return m.group(0)
            if value != m.group(2) and not args.write:
                faults.append(f"{path}: figure '{name}' reads {m.group(2)}, its report says {value}"
                              " (--write writes it)")
            return f"<!-- figure {name} -->{value}<!-- /figure -->"

        written = MARKER.sub(replace, text)
        if not args.write:
            for number, line in enumerate(text.split("\n"), 1):
                if MARKER.match(line.lstrip()):
                    faults.append(f"{path}:{number}: a marker begins the line, which ends the"
                                  " paragraph before it: begin the line with a word")
            for line, ratio in typed_ratios(text):
                faults.append(f"{path}:{line}: '{ratio}' is typed by hand beside figures from the"
                              " reports: give it a figure of FIGURES, or name the date of the"
                              " older report it quotes in its clause")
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
