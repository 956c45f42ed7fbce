# SPDX-License-Identifier: MIT
"""doc_figures.py on a small report and page of its own: the cells and the
figures derived from them, the refusals, and the ratios typed by hand."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "report"))
import doc_figures  # noqa: E402  (found through the line above)
from doc_figures import Ratio, Rows  # noqa: E402

# Two tables under one heading, the second with a repeated heading, as the
# main report's summary has them.
REPORT = """# Report

## Summary

| target | measured |
|---|---|
| bulk × `XXH64` | 1.73× |

| length | latency, ns | × XXH64 | throughput, GB/s | × XXH64 |
|---|---|---|---|---|
| 0 B | 3.13 ns | **1.20×** | 2.82 ns | **1.44×** |
| 8 B | 8.43 ns | **1.15×** | 2.33 | **1.45×** |
| 64 B | 14.26 ns | **2.00×** | 8.31 | **1.74×** |
| 1 KiB | 77.12 ns | 0.50× | 14.64 | **1.66×** |

| subject | GB/s |
|---|---:|
| A | 50.38 |
| B | 16.11 |
| mixed | 11.85 · 1.35× |

## Other

| subject | GB/s |
|---|---|
| A | 1 |
"""

FIGURES = {
    "t.bulk": ("r.md", "Summary", "bulk × `XXH64`", "measured", "{:.2g}"),
    "t.range": ("r.md", "Summary", Rows("0 B", "64 B"), ("× XXH64", 1), "{min:.3g} to {max:.2g}"),
    "t.range_throughput": ("r.md", "Summary", Rows("8 B", "1 KiB"), ("× XXH64", 2),
                           "{min:.3g} to {max:.3g}"),
    "t.inverse": ("r.md", "Summary", Rows("64 B", "1 KiB", inverse=True), ("× XXH64", 1),
                  "{min:.2g} to {max:.2g}"),
    "t.ratio": ("r.md", "Summary", Ratio("A", "B"), "GB/s", "{:.2g}"),
    "t.ambiguous": ("r.md", "Summary", "8 B", "× XXH64", "{:.2g}"),
    "t.no_such_second": ("r.md", "Summary", "8 B", ("× XXH64", 3), "{:.2g}"),
    "t.backwards": ("r.md", "Summary", Rows("64 B", "0 B"), ("× XXH64", 1), "{min} {max}"),
    "t.mixed_cell": ("r.md", "Summary", "mixed", "GB/s", "{:.2g}"),
    "t.unit_cell": ("r.md", "Summary", "8 B", "latency, ns", "{:.2g}"),
    "t.no_row": ("r.md", "Summary", "16 B", ("× XXH64", 1), "{:.2g}"),
}


class Figures(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(self.dir.name, "r.md"), "w", encoding="utf-8") as f:
            f.write(REPORT)
        self.saved = doc_figures.FIGURES
        doc_figures.FIGURES = FIGURES

    def tearDown(self):
        doc_figures.FIGURES = self.saved
        self.dir.cleanup()

    def test_cells_ratios_and_ranges(self):
        for name, expected in [("t.bulk", "1.7"), ("t.range", "1.15 to 2"),
                               ("t.range_throughput", "1.45 to 1.74"),
                               ("t.inverse", "0.5 to 2"), ("t.ratio", "3.1")]:
            with self.subTest(name):
                self.assertEqual(doc_figures.figure(name, self.dir.name), expected)

    def test_refusals(self):
        for name, words in [("t.ambiguous", "2 columns '× XXH64'"),
                            ("t.no_such_second", "no column 3"),
                            ("t.backwards", "comes before"),
                            ("t.mixed_cell", "not one number"),
                            ("t.unit_cell", "not one number"),
                            ("t.no_row", "no row '16 B'")]:
            with self.subTest(name):
                with self.assertRaises((KeyError, ValueError)) as caught:
                    doc_figures.figure(name, self.dir.name)
                self.assertIn(words, str(caught.exception))

    def test_every_figure_of_the_project_is_in_name_order(self):
        self.assertEqual(list(self.saved), sorted(self.saved))


class TypedRatios(unittest.TestCase):
    def test_only_unmarked_ratios_of_prose_outside_dated_clauses(self):
        page = "\n".join([
            "# Page",                                                             # 1
            "",
            "Runs <!-- figure t.bulk -->1.7<!-- /figure --> times as fast, and",  # 3
            "1.35 times from memory; 0.8× of the other; in",                      # 4
            "16 against 9.3 GB/s (on the machine of 2026-12-24, 1.1 times).",     # 5
            "The older one ran 1.6 times as fast (on another machine).",
            "",
            "A paragraph without markers: 12 times as fast.",                     # 8
            "",
            "```",
            "$ tool --speed",
            "3 times",
            "```",
        ])
        self.assertEqual(doc_figures.typed_ratios(page),
                         [(4, "1.35 times"), (4, "0.8×"), (6, "1.6 times"), (8, "12 times")])


class CommandLine(unittest.TestCase):
    def test_the_check_fails_on_a_stale_or_unknown_figure_and_the_writer_mends_it(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "database.md"), "w", encoding="utf-8") as f:
                f.write("## PostgreSQL\n\n| query | ÷ md5(k) |\n|---|---|\n"
                        "| `city_hash64(k)` | 0.25 |\n")
            page = os.path.join(folder, "page.md")
            with open(page, "w", encoding="utf-8") as f:
                f.write("Takes <!-- figure database.vs_md5 -->0.13<!-- /figure --> times.\n")
            tool = [sys.executable, doc_figures.__file__, "--reports", folder]
            check = subprocess.run(tool + ["--check", page], capture_output=True, text=True)
            self.assertEqual(check.returncode, 1)
            self.assertIn("reads 0.13, its report says 0.25", check.stderr)
            subprocess.run(tool + ["--write", page], check=True, capture_output=True)
            with open(page, encoding="utf-8") as f:
                self.assertIn("-->0.25<!--", f.read())
            self.assertEqual(subprocess.run(tool + ["--check", page]).returncode, 0)
            with open(page, "a", encoding="utf-8") as f:
                f.write("\nSee <!-- figure database.nosuch -->1<!-- /figure -->.\n"
                        "\nIt takes\n  <!-- figure database.vs_md5 -->0.25<!-- /figure --> times.\n")
            check = subprocess.run(tool + ["--check", page], capture_output=True, text=True)
            self.assertIn("no figure is called 'database.nosuch'", check.stderr)
            self.assertIn("page.md:6: a marker begins the line", check.stderr)
            self.assertEqual(check.stderr.count("\n"), 2, check.stderr)


if __name__ == "__main__":
    unittest.main()
