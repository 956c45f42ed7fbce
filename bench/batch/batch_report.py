# SPDX-License-Identifier: MIT
"""The batch benchmark's report section: reads ostrand-batch-bench's lines
(case, subject, core cycles per key) and writes Markdown tables of the cycles,
of the speed-ups over one CityHash64 call per key and over the inlined XXH3
loop, and the goals met or missed.

    batch_report.py CYCLES_TSV
"""

import sys

LOOP = "CityHash64 loop"
XXH3 = "XXH3_64bits loop (inlined)"
XXH64 = "XXH64 loop (inlined)"


def read(path):
    cycles = {}
    cases, subjects = [], []
    with open(path) as lines:
        for line in lines:
            if line.startswith("#") or not line.strip():
                continue
            case, subject, value = line.rstrip("\n").split("\t")
            cycles[case, subject] = float(value)
            if case not in cases:
                cases.append(case)
            if subject not in subjects:
                subjects.append(subject)
    return cycles, cases, subjects


def batch_figure(cycles, case, path):
    """The path's best shape for the case: fixed width where the keys have
    one width, pointers and lengths otherwise."""
    fixed = cycles.get((case, f"CityHash64ManyFixed, {path}"))
    return fixed if fixed is not None else cycles.get((case, f"CityHash64Many, {path}"))


def main():
    cycles, cases, subjects = read(sys.argv[1])
    print("Core cycles per key, medians (lower is better):")
    print()
    print("| subject | " + " | ".join(cases) + " |")
    print("|---|" + "---|" * len(cases))
    for subject in subjects:
        cells = [f"{cycles[c, subject]:.2f}" if (c, subject) in cycles else "" for c in cases]
        print(f"| {subject} | " + " | ".join(cells) + " |")
    paths = [p for p in ("scalar", "avx2", "avx512") if any(s.endswith(", " + p) for s in subjects)]
    print()
    print("Speed-up of the batch functions (fixed width where the keys have one")
    print("width, pointers and lengths for the mixed lengths) over one `CityHash64`")
    print("call per key, and over the inlined XXH3 loop:")
    print()
    print("| path | against | " + " | ".join(cases) + " |")
    print("|---|---|" + "---|" * len(cases))
    for path in paths:
        for peer in (LOOP, XXH3):
            cells = []
            for case in cases:
                figure = batch_figure(cycles, case, path)
                cells.append(f"{cycles[case, peer] / figure:.2f}" if figure else "")
            print(f"| {path} | {peer} | " + " | ".join(cells) + " |")
    print()
    print("Goals (ratios within this run):")
    print()

    def verdict(ratio, goal):
        return f"{ratio:.2f} ({'met' if ratio >= goal else 'missed'}; goal {goal})"

    if "avx512" in paths:
        for case, goal in (("1-64 B", 3.0), ("8 B", 4.0)):
            figure = batch_figure(cycles, case, "avx512")
            print(f"- AVX-512, {case}: {verdict(cycles[case, LOOP] / figure, goal)} times the "
                  f"one-call loop, {verdict(cycles[case, XXH3] / figure, 2.0)} times the XXH3 loop")
    short = [c for c in cases if c.endswith(" B") and "-" not in c and int(c.split()[0]) <= 64]
    worst = min(cycles[c, LOOP] / batch_figure(cycles, c, "scalar") for c in short)
    print(f"- scalar, {short[0]} to {short[-1]}: at least {verdict(worst, 1.3)} times the one-call loop")


if __name__ == "__main__":
    main()
