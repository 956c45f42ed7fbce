# SPDX-License-Identifier: MIT
"""x64 against i686 Windows: the Windows timing loop's output of both builds as one Markdown table.

Usage: windows_arch_table.py I686_TSV X64_TSV
Writes a Markdown section to standard output: for the six functions of the
inline back-end and XXH64, per input length, how many times faster the x64
build hashes than the i686 build (throughput mode), with both builds' GB/s.
"""

import argparse
import sys

from typing import Optional

from results import gb_per_s, load_windows, speed_ratio, subject_table

SUBJECTS = [("CityHash32", "inline"), ("CityHash64", "inline"), ("CityHash64WithSeed", "inline"),
            ("CityHash64WithSeeds", "inline"), ("CityHash128", "inline"),
            ("CityHash128WithSeed", "inline"), ("XXH64", "xxhash")]
MODE = "throughput"


def table(i686: dict, x64: dict) -> list:
    lengths = sorted({key[3] for key in x64} & {key[3] for key in i686})

    def cell(function: str, implementation: str, n: int) -> Optional[str]:
        narrow = i686.get((MODE, function, implementation, n))
        wide = x64.get((MODE, function, implementation, n))
        if narrow is None or wide is None:
            return None
        return (f"{speed_ratio(wide, narrow):.2f}× "
                f"({gb_per_s(n, wide):.2f} / {gb_per_s(n, narrow):.2f})")

    return subject_table(SUBJECTS, lengths, cell)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("i686_tsv")
    parser.add_argument("x64_tsv")
    args = parser.parse_args()
    out = ["## x64 against i686 Windows, under Wine", "",
           "The same timing loop (`bench/windows`) built by the two MinGW-w64 compilers of one "
           "release with the same flags, x86_64-w64-mingw32 and i686-w64-mingw32, and run "
           "under 64-bit and 32-bit Wine. Each cell: how many times faster the x64 build "
           "hashes than the i686 build, then the GB/s of x64 / i686 (throughput mode, median "
           "of the repetitions).", ""]
    out += table(load_windows(args.i686_tsv), load_windows(args.x64_tsv))
    print("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
