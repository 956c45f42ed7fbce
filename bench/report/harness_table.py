# SPDX-License-Identifier: MIT
"""The harness programs' six averages side by side.

Usage: harness_table.py [--terminal] ROUND_DIR
ROUND_DIR holds the output of several rounds of the three programs, run on
one data folder, as <program>.<round>.txt.  For each program and function the
median over the rounds of the printed average is taken.  Writes a Markdown
section to standard output, or with --terminal the ratios as plain text.
"""

import argparse
import glob
import os
import re
import statistics
import sys
from typing import Dict, List

from results import aligned

PROGRAMS = ["hashbench-inline", "hashbench-modular", "hashbench-library"]
AVERAGES_HEADER = re.compile(r"^#1\.\.#\d+ Averedge time:")
TIME_LINE = re.compile(r"^(CityHash\w+):\s+([0-9]+[.,][0-9]+)\s*$")


def read_averages(path: str) -> Dict[str, float]:
    averages: Dict[str, float] = {}
    in_averages = False
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if AVERAGES_HEADER.match(line):
                in_averages = True
                continue
            match = TIME_LINE.match(line)
            if in_averages and match:
                averages[match.group(1)] = float(match.group(2).replace(",", "."))
    return averages


def terminal(functions: List[str], programs: List[str], medians: Dict[str, Dict[str, float]],
             count: int) -> str:
    """Each program's time over hashbench-inline's, per function, as plain text."""
    others = programs[1:]
    rows = [[f"harness programs, time / hashbench-inline's (median of {count})"]
            + [p.replace("hashbench-", "") for p in others]]
    for fn in functions:
        rows.append([fn] + [f"{medians[p][fn] / medians['hashbench-inline'][fn]:.2f}×"
                            for p in others])
    return "\n".join(aligned(rows))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("round_dir")
    parser.add_argument("--terminal", action="store_true")
    args = parser.parse_args()
    rounds: Dict[str, List[Dict[str, float]]] = {}
    for program in PROGRAMS:
        for path in sorted(glob.glob(os.path.join(args.round_dir, f"{program}.*.txt"))):
            averages = read_averages(path)
            if averages:
                rounds.setdefault(program, []).append(averages)
    if "hashbench-inline" not in rounds:
        if not args.terminal:
            print("## Harness programs\n\nThe harness programs were not built; no figures.\n")
        return 0
    functions = list(rounds["hashbench-inline"][0].keys())
    medians = {program: {fn: statistics.median(r[fn] for r in runs if fn in r)
                         for fn in functions}
               for program, runs in rounds.items()}
    programs = [p for p in PROGRAMS if p in medians]
    count = min(len(runs) for runs in rounds.values())
    if args.terminal:
        print(terminal(functions, programs, medians, count))
        return 0
    out = ["## Harness programs", "",
           f"The three programs' own performance test on one data folder (256 generated blocks "
           f"of 12 to 49151 bytes), run {count} times each, interleaved; each figure is the median "
           f"over the runs of the program's printed six-repetition average, in milliseconds. "
           f"The ratio is the program's time over `hashbench-inline`'s (> 1: slower).", "",
           "| function | " + " | ".join(f"`{p}` ms" for p in programs)
           + " | " + " | ".join(f"`{p}` / inline" for p in programs[1:]) + " |",
           "|---|" + "---|" * (2 * len(programs) - 1)]
    for fn in functions:
        times = [f"{medians[p][fn] * 1e3:.4f}" for p in programs]
        ratios = [f"{medians[p][fn] / medians['hashbench-inline'][fn]:.2f}×"
                  for p in programs[1:]]
        out.append(f"| `{fn}` | " + " | ".join(times + ratios) + " |")
    print("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
