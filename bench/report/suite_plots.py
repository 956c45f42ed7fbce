"""Plots of throughput against input length, made with gnuplot from one run
of the benchmark suite: one PNG each for the 64-bit, the 128-bit and the
32-bit functions, and one of small-key latency for the 64-bit functions.

Usage: suite_plots.py SUITE_JSON OUT_DIR WORK_DIR
Writes the PNGs into OUT_DIR, the data and gnuplot scripts they are made from
into WORK_DIR, and prints one Markdown image line per plot.
"""

import argparse
import os
import subprocess
import sys
from typing import List, Tuple

from results import LENGTHS, SuiteRun, gb_per_s, load_suite

Series = Tuple[str, str, str]  # function, implementation, title

PLOTS = [
    ("throughput-64", "64-bit functions", [
        ("CityHash64", "inline", "CityHash64 inline"),
        ("CityHash64", "modular", "CityHash64 modular"),
        ("CityHash64", "library", "CityHash64 library"),
        ("CityHash64WithSeeds", "inline", "CityHash64WithSeeds inline"),
        ("XXH64", "xxhash", "XXH64"),
        ("XXH3_64bits", "xxhash", "XXH3_64bits"),
    ]),
    ("throughput-128", "128-bit functions", [
        ("CityHash128", "inline", "CityHash128 inline"),
        ("CityHash128", "modular", "CityHash128 modular"),
        ("CityHash128", "library", "CityHash128 library"),
        ("CityHash128WithSeed", "inline", "CityHash128WithSeed inline"),
        ("XXH3_128bits", "xxhash", "XXH3_128bits"),
        ("XXH64", "xxhash", "XXH64"),
    ]),
    ("throughput-32", "32-bit functions", [
        ("CityHash32", "inline", "CityHash32 inline"),
        ("CityHash32", "modular", "CityHash32 modular"),
        ("CityHash32", "library", "CityHash32 library"),
        ("XXH32", "xxhash", "XXH32"),
        ("XXH64", "xxhash", "XXH64"),
    ]),
]

LATENCY_PLOT = ("latency-small-64", "64-bit functions, small keys, latency mode", [
    ("CityHash64", "inline", "CityHash64 inline"),
    ("CityHash64", "modular", "CityHash64 modular"),
    ("CityHash64", "library", "CityHash64 library"),
    ("XXH64", "xxhash", "XXH64"),
    ("XXH3_64bits", "xxhash", "XXH3_64bits"),
])

STYLE = """set terminal pngcairo noenhanced size 1100,650 font ",11" linewidth 1.5
set grid
set key top left box opaque
set linetype 1 linecolor rgb '#1f4e9c' pointtype 7
set linetype 2 linecolor rgb '#5c9bd6' pointtype 5
set linetype 3 linecolor rgb '#8fb9e3' pointtype 9
set linetype 4 linecolor rgb '#1f4e9c' dashtype 2 pointtype 6
set linetype 5 linecolor rgb '#c0392b' pointtype 13
set linetype 6 linecolor rgb '#e67e22' pointtype 11
"""

LENGTH_TICS = ("set xtics ('1' 1, '4' 4, '16' 16, '64' 64, '256' 256, '1K' 1024, '4K' 4096, "
               "'16K' 16384, '64K' 65536, '256K' 262144, '1M' 1048576, '4M' 4194304, "
               "'16M' 16777216, '64M' 67108864)")


def write_series(run: SuiteRun, data_dir: str, name: str, series: Series, mode: str) -> str:
    function, implementation, _title = series
    path = f"{name}-{function}-{implementation}.dat"
    with open(os.path.join(data_dir, path), "w", encoding="utf-8") as f:
        for n in LENGTHS:
            figure = run.get(mode, function, implementation, n)
            if figure is None:
                continue
            if mode == "throughput" and n > 0:
                f.write(f"{n} {gb_per_s(n, figure):.4f}\n")
            elif mode == "latency" and n <= 256:
                f.write(f"{n} {figure.ns_per_call:.4f}\n")
    return path


def plot_lines(files: List[str], series: List[Series]) -> str:
    return ", \\\n     ".join(f"'{path}' using 1:2 with linespoints title '{title}'"
                              for path, (_f, _i, title) in zip(files, series))


def make_plot(script: str, data_dir: str, name: str) -> None:
    gp = f"{name}.gp"
    with open(os.path.join(data_dir, gp), "w", encoding="utf-8") as f:
        f.write(script)
    subprocess.run(["gnuplot", gp], check=True, cwd=data_dir)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("suite_json")
    parser.add_argument("out_dir")
    parser.add_argument("work_dir")
    args = parser.parse_args()
    run = load_suite(args.suite_json)
    data_dir = args.work_dir
    os.makedirs(data_dir, exist_ok=True)
    images = []
    for name, title, series in PLOTS:
        files = [write_series(run, data_dir, name, s, "throughput") for s in series]
        png = os.path.abspath(os.path.join(args.out_dir, f"{name}.png"))
        make_plot(STYLE + f"""set output '{png}'
set title 'Throughput, {title} (median of repetitions)'
set logscale x 2
set xrange [0.8:{80 << 20}]
{LENGTH_TICS}
set yrange [0:*]
set xlabel 'input length (bytes, log scale)'
set ylabel 'GB/s (10^9 bytes per second)'
plot {plot_lines(files, series)}
""", data_dir, name)
        images.append((f"Throughput, {title}", f"{name}.png"))
    name, title, series = LATENCY_PLOT
    files = [write_series(run, data_dir, name, s, "latency") for s in series]
    png = os.path.abspath(os.path.join(args.out_dir, f"{name}.png"))
    make_plot(STYLE + f"""set output '{png}'
set title 'Latency, {title} (median of repetitions)'
set xrange [0:256]
set xlabel 'input length (bytes)'
set ylabel 'ns per call'
plot {plot_lines(files, series)}
""", data_dir, name)
    images.append((f"Latency, {title}", f"{name}.png"))
    for title, png in images:
        print(f"![{title}]({png})\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
