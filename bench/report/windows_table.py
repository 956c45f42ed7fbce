# SPDX-License-Identifier: MIT
"""The i686 Windows figures: the Windows timing loop's output as Markdown.

Usage: windows_table.py WINDOWS_TSV [--compiler TEXT] [--flags TEXT]
Writes a Markdown section to standard output.
"""

import argparse
import sys

from typing import Optional

from results import gb_per_s, load_windows, speed_ratio, subject_table

SUBJECTS = [("CityHash64", "inline"), ("CityHash64", "modular"), ("CityHash128", "inline"),
            ("CityHash128", "modular"), ("CityHash32", "inline"), ("CityHash32", "modular"),
            ("XXH64", "xxhash"), ("XXH3_64bits", "xxhash"), ("XXH3_128bits", "xxhash"),
            ("XXH32", "xxhash")]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("windows_tsv")
    parser.add_argument("--compiler", default="")
    parser.add_argument("--flags", default="")
    args = parser.parse_args()
    figures = load_windows(args.windows_tsv)
    lengths = sorted({key[3] for key in figures})
    out = ["## i686 Windows, under Wine", "",
           "Google Benchmark has no MinGW build in the distribution and its sources come in no "
           "binary package, so these figures come from the suite's own timing loop "
           "(`bench/windows`): QueryPerformanceCounter, the call count doubled until one "
           "repetition lasts 10 ms, then 15 repetitions taken round all subjects in turn, and "
           "the median of each. xxHash is compiled from its header in the same build, with the "
           "same compiler and flags, and called out of line like the back-ends."]
    if args.compiler:
        out += ["", f"Compiler: {args.compiler}; flags: `{args.flags}`."]
    for mode in ("throughput", "latency"):
        def cell(function: str, implementation: str, n: int, mode: str = mode) -> Optional[str]:
            figure = figures.get((mode, function, implementation, n))
            reference = figures.get((mode, "XXH64", "xxhash", n))
            if figure is None or reference is None:
                return None
            return f"{gb_per_s(n, figure):.2f} · {speed_ratio(figure, reference):.2f}×"

        out += ["", f"{mode.capitalize()} mode, GB/s · ×XXH64:", ""]
        out += subject_table(SUBJECTS, lengths, cell)
    print("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
