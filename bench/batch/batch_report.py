# SPDX-License-Identifier: MIT
"""The batch benchmark's report section: reads ostrand-batch-bench's sweep
(function, shape, layout, lengths, count, subject, ns per key), plots ns per
key against the count with gnuplot, and writes Markdown: the cells the goals
name, the worst cell of every function, shape and path against the loop of
single calls, and the goals met, missed or not measurable on this processor.

    batch_report.py SWEEP_TSV PLOT_PNG WORK_DIR
"""

import os
import subprocess
import sys

LOOP = "loop"
NOISE = (
    "Where the batch function runs the loop of single calls in order (every",
    "32- and 128-bit cell, fewer than 256 keys but the first run of one path,",
    "keys above 64 B), it makes the same calls as the loop, and its ratios",
    "there scatter around 1.0 by the noise of this shared machine (see its",
    "load average above) and by where the benchmark's own loop falls in its",
    "code: a cell below 1.0 in one sweep may measure 1.0 when timed again",
    "alone. At 1 and 10 keys the call's fixed cost shows: one key is the",
    "single-key function's case.",
)
XXH3 = "XXH3 loop"
ENTRY = "C entry point"
PATHS = ("scalar", "avx2", "avx512")


def read(path):
    cells = {}
    with open(path) as lines:
        for line in lines:
            if line.startswith("#") or not line.strip():
                continue
            function, shape, layout, lengths, count, subject, ns = line.rstrip("\n").split("\t")
            cells.setdefault((function, shape, layout, lengths, int(count)), {})[subject] = float(ns)
    return cells


def paths_in(cells):
    subjects = {s for v in cells.values() for s in v}
    return [p for p in PATHS if f"batch {p}" in subjects]


def plot(cells, paths, png, work):
    panels = [
        ("CityHash64", "pointers", "contiguous", "1-64 B"),
        ("CityHash64", "pointers", "one per 64 B", "1-64 B"),
        ("CityHash64", "offsets32", "contiguous", "1-64 B"),
        ("CityHash64", "pointers", "contiguous", "8 B"),
        ("CityHash32", "pointers", "contiguous", "1-64 B"),
        ("CityHash128", "pointers", "contiguous", "1-64 B"),
    ]
    subjects = [LOOP, XXH3] + [f"batch {p}" for p in paths]
    script = [
        "set terminal pngcairo size 1500,900 font ',10'",
        f"set output '{png}'",
        "set multiplot layout 2,3",
        "set logscale x",
        "set format x '10^{%L}'",
        "set xlabel 'keys per call'",
        "set ylabel 'ns per key'",
        "set key top right",
        "set grid",
        "set yrange [0:*]",
    ]
    for n, (function, shape, layout, lengths) in enumerate(panels):
        data = os.path.join(work, f"panel{n}.dat")
        counts = sorted(c for (f, s, lay, ln, c) in cells if (f, s, lay, ln) == (function, shape, layout, lengths))
        with open(data, "w") as out:
            for count in counts:
                row = cells[function, shape, layout, lengths, count]
                out.write(f"{count} " + " ".join(f"{row.get(s, float('nan')):.3f}" for s in subjects) + "\n")
        script.append(f"set title '{function}, {shape}, {layout}, {lengths}'")
        series = [f"'{data}' using 1:{i + 2} with linespoints title '{s}'" for i, s in enumerate(subjects)]
        script.append("plot " + ", ".join(series))
    script.append("unset multiplot")
    subprocess.run(["gnuplot"], input="\n".join(script) + "\n", text=True, check=True)


def speeds(row, paths, form):
    """Each path's figures of a row, by form (b: its ns, loop and xxh3: its
    speed over those loops), joined as table cells."""
    return " | ".join(form.format(b=row[f"batch {p}"], loop=row[LOOP] / row[f"batch {p}"],
                                  xxh3=row[XXH3] / row[f"batch {p}"]) for p in paths)


def ratio(row, path):
    batch = row.get(f"batch {path}")
    return row[LOOP] / batch if batch else None


def main():
    cells = read(sys.argv[1])
    png, work = sys.argv[2], sys.argv[3]
    paths = paths_in(cells)
    plot(cells, paths, png, work)
    functions = sorted({k[0] for k in cells}, key=["CityHash32", "CityHash64", "CityHash64WithSeed", "CityHash128"].index)
    shapes = ["pointers", "fixed", "offsets32", "offsets64"]
    counts = sorted({k[4] for k in cells})
    print(f"![ns per key against the count]({os.path.basename(png)})")
    print()
    print(f"The sweep: {len(cells)} cells, each timed for the loop of single calls, the")
    print("XXH3 loop and the batch function on every path this processor runs:")
    print(f"functions {', '.join(functions)}; shapes {', '.join(shapes)}; keys")
    print("contiguous (every shape) or one at the start of every 64 B (pointers);")
    print("lengths 4, 8, 16, 64, 256 B and 1 to 64 B at random; counts")
    print(f"{', '.join(f'{c:,}' for c in counts)} (the largest that fit in 1 GiB of keys and")
    print("results: 10,000,000 keys up to 16 B and of 1 to 64 B contiguous, 8,388,608")
    print("of 64 B and one per 64 B, 1,048,576 of 256 B).")
    print()

    print("### The cells of the goals: CityHash64, 1 to 64 B")
    print()
    print("| shape | layout | keys | loop ns | XXH3 loop ns | " + " | ".join(f"batch {p} ns (× loop, × XXH3)" for p in paths) + " |")
    print("|---|---|---|---|---|" + "---|" * len(paths))
    for shape, layout in (("pointers", "contiguous"), ("pointers", "one per 64 B"), ("offsets32", "contiguous"), ("offsets64", "contiguous")):
        for count in (65536, 1048576, 8388608, 10000000):
            row = cells.get(("CityHash64", shape, layout, "1-64 B", count))
            if row is None:
                continue
            figures = speeds(row, paths, "{b:.2f} ({loop:.2f}×, {xxh3:.2f}×)")
            print(f"| {shape} | {layout} | {count:,} | {row[LOOP]:.2f} | {row[XXH3]:.2f} | {figures} |")
    print()

    # Rows that the documentation quotes (bench/report/doc_figures.py):
    # their first cells must stay as they are.
    quoted = [
        ("CityHash64, 1 to 64 B, 65,536 keys", ("CityHash64", "pointers", "contiguous", "1-64 B", 65536)),
        ("CityHash64, 1 to 64 B, 1,048,576 keys", ("CityHash64", "pointers", "contiguous", "1-64 B", 1048576)),
        ("CityHash64, 1 to 64 B, 8,388,608 keys", ("CityHash64", "pointers", "contiguous", "1-64 B", 8388608)),
        ("CityHash64, 1 to 64 B, one per 64 B, 8,388,608 keys",
         ("CityHash64", "pointers", "one per 64 B", "1-64 B", 8388608)),
        ("CityHash64, 8 B rows, 65,536 keys", ("CityHash64", "fixed", "contiguous", "8 B", 65536)),
        ("CityHash64, 8 B by pointer, 65,536 keys", ("CityHash64", "pointers", "contiguous", "8 B", 65536)),
    ]
    print("### Speed over the loop, in short")
    print()
    print("CityHash64 through pointers and lengths unless said otherwise, keys")
    print("contiguous unless said otherwise; the batch function's speed as a multiple")
    print("of the loop of single calls' and of the XXH3 loop's:")
    print()
    print("| case | loop ns | " + " | ".join(f"{p} × loop | {p} × XXH3 loop" for p in paths) + " |")
    print("|---|---|" + "---|---|" * len(paths))
    for name, key in quoted:
        row = cells.get(key)
        if row is not None:
            print(f"| {name} | {row[LOOP]:.2f} | {speeds(row, paths, '{loop:.2f} | {xxh3:.2f}')} |")
    print()

    print("### Batch against the loop of single calls, every cell")
    print()
    print("The slowest cell (lowest speed of the batch function over the loop) of")
    print("every function, shape and path, and how many of its cells fall below 1.0")
    print("and below 0.97 (the spread of repeated runs of the same cell on this busy")
    print("machine is a few per cent); then the slowest from 1,000 keys up, where")
    print("the call's own fixed cost (a few nanoseconds: the table, the shape) no")
    print("longer counts:")
    print()
    print("| function | shape | path | cells | below 1.0 | below 0.97 | slowest | its cell | slowest from 1,000 keys | its cell |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    below_total = 0
    below_noise = 0
    total = 0
    for f in functions:
        for s in shapes:
            for p in paths:
                rs = [(ratio(v, p), k) for k, v in cells.items() if k[0] == f and k[1] == s and ratio(v, p)]
                if not rs:
                    continue
                worst = min(rs)
                below = sum(1 for r, _ in rs if r < 1.0)
                noise = sum(1 for r, _ in rs if r < 0.97)
                below_total += below
                below_noise += noise
                total += len(rs)
                _, _, layout, lengths, count = worst[1]
                many = min(((r, k) for r, k in rs if k[4] >= 1000), default=worst)
                _, _, many_layout, many_lengths, many_count = many[1]
                print(f"| {f} | {s} | {p} | {len(rs)} | {below} | {noise} | {worst[0]:.2f} | "
                      f"{layout}, {lengths}, {count:,} keys | {many[0]:.2f} | "
                      f"{many_layout}, {many_lengths}, {many_count:,} keys |")
    print()
    print(f"In all, {below_total} of {total} cells below 1.0, {below_noise} below 0.97.")
    print()
    for line in NOISE:
        print(line)
    print()

    print("### The C entry points as users call them")
    print()
    print("The tables above time each path's table of entry points inside the")
    print("library, which the benchmark calls directly to compare the paths: no")
    print("user calls it. Users call the functions of `CityHashBatch.h`")
    print("(`CityHash64Many` and the others), which hash fewer than 16 keys in order")
    print("at their entry, before any table, and hand the rest to the path in use.")
    print("Those calls, against the loop of single calls, at the counts where the")
    print("call's own cost shows (median and slowest over every function, shape,")
    print("layout and length mix):")
    print()
    print("| keys | cells | below 1.0 | below 0.97 | median × loop | slowest × loop | its cell |")
    print("|---|---|---|---|---|---|---|")
    for count in (c for c in counts if c <= 100):
        rs = [(v[LOOP] / v[ENTRY], k) for k, v in cells.items() if k[4] == count and v.get(ENTRY)]
        if not rs:
            continue
        rs.sort()
        below = sum(1 for r, _ in rs if r < 1.0)
        noise = sum(1 for r, _ in rs if r < 0.97)
        f, s, layout, lengths, _ = rs[0][1]
        print(f"| {count:,} | {len(rs)} | {below} | {noise} | {rs[len(rs) // 2][0]:.2f} | {rs[0][0]:.2f} | "
              f"{f}, {s}, {layout}, {lengths} |")
    print()

    print("### Goals on this processor")
    print()
    mixed = [("contiguous", "pointers", 2.0, 1.3), ("one per 64 B", "pointers", 1.5, 1.3)]
    for layout, shape, goal512, goal in mixed:
        for count in (1048576, 8388608):
            row = cells.get(("CityHash64", shape, layout, "1-64 B", count))
            if row is None:
                continue
            for p in paths:
                if p == "avx512":
                    continue
                r = row[LOOP] / row[f"batch {p}"]
                print(f"- {p}, {count:,} keys of 1 to 64 B, {layout}: {r:.2f}× the loop "
                      f"({'met' if r >= goal else 'missed'}; goal {goal}×)")
    if "avx512" not in paths:
        print("- AVX-512 (in the caches ≥ 3× the loop and ≥ 2× the XXH3 loop; out of them")
        print("  ≥ 2× contiguous and ≥ 1.5× one per 64 B): not measurable here, this")
        print("  processor has no AVX-512; its kernels are tested here over SIMDe's")
        print("  emulation, which says nothing of their speed.")
    print(f"- never below 1.0× the loop: {below_total} of {total} cells below 1.0, "
          f"{below_noise} below 0.97 ({'met' if below_total == 0 else 'missed'}; see the table above).")


if __name__ == "__main__":
    main()
