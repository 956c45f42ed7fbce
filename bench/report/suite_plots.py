# SPDX-License-Identifier: MIT
"""Plots made with gnuplot from the benchmark suite's figures: throughput
against input length for the 64-bit, the 128-bit and the 32-bit functions,
and small-key latency for the 64-bit functions.

Usage: suite_plots.py OUT_DIR WORK_DIR SUITE_JSON...
Writes the PNGs into OUT_DIR, the data and gnuplot scripts they are made from
into WORK_DIR, and prints one Markdown image line per plot.

Every subject keeps one colour, line style and point shape in every plot (the
arrangements of CityHash by arrangement, the peers by build), and the legend
sits outside the data.
"""

import argparse
import os
import subprocess
import sys
from typing import Dict, List, Tuple

from results import (ARCHIVE, LENGTHS, SuiteRun, archive_and_widest, gb_per_s, load_suite,
                     subject_label)

Series = Tuple[str, str]  # function, implementation

# Line style per subject: colour (a palette that stays apart for the common
# forms of colour blindness), dash type and point type.  The number is the
# gnuplot line style, fixed per subject.
STYLES: Dict[str, Tuple[int, str, int, int]] = {
    "inline": (1, "#0072b2", 1, 7),
    "modular": (2, "#56b4e9", 2, 5),
    "library": (3, "#009e73", 4, 9),
    "XXH32": (4, "#cc79a7", 1, 11),
    "XXH64": (5, "#d55e00", 1, 13),
    "XXH3 " + ARCHIVE: (6, "#e69f00", 2, 6),
    "XXH3 xxhash-sse2": (7, "#cc6677", 1, 12),
    "XXH3 xxhash-avx2": (8, "#7f4f00", 1, 15),
    "XXH3 xxhash-avx512": (9, "#000000", 1, 14),
}


def style_of(function: str, implementation: str) -> int:
    if implementation in ("inline", "modular", "library"):
        return STYLES[implementation][0]
    if function.startswith("XXH3_"):
        return STYLES["XXH3 " + implementation][0]
    return STYLES[function][0]


HEADER = "".join(
    f"set style line {n} linecolor rgb '{colour}' dashtype {dash} pointtype {point} "
    f"pointsize 1.1 linewidth 2\n" for n, colour, dash, point in STYLES.values()) + """\
set grid linecolor rgb '#d0d0d0'
set border linecolor rgb '#606060'
set key outside right top vertical Left reverse noautotitle box linecolor rgb '#a0a0a0' spacing 1.3
"""

LENGTH_TICS = ("set xtics ('1' 1, '4' 4, '16' 16, '64' 64, '256' 256, '1K' 1024, '4K' 4096, "
               "'16K' 16384, '64K' 65536, '256K' 262144, '1M' 1048576, '4M' 4194304, "
               "'16M' 16777216, '64M' 67108864)")


def with_peers(run: SuiteRun, function: str, peers: List[str]) -> List[Series]:
    """The three arrangements of one function, then each peer: XXH3 as the archive
    has it and built for the widest vector unit of the run."""
    series = [(function, b) for b in ("inline", "modular", "library")]
    for peer in peers:
        builds = archive_and_widest(run, peer) if peer.startswith("XXH3_") else [ARCHIVE]
        series += [(peer, i) for i in builds]
    return series


def throughput_plots(run: SuiteRun) -> List[Tuple[str, str, List[Series]]]:
    return [
        ("throughput-64", "64-bit functions",
         with_peers(run, "CityHash64", ["XXH64", "XXH3_64bits"])),
        ("throughput-128", "128-bit functions",
         with_peers(run, "CityHash128", ["XXH64", "XXH3_128bits"])),
        ("throughput-32", "32-bit functions", with_peers(run, "CityHash32", ["XXH32", "XXH64"])),
    ]


def write_series(run: SuiteRun, data_dir: str, name: str, series: Series, mode: str,
                 lengths: Tuple[int, int] = (1, 64 << 20)) -> str:
    """One subject's figures at the lengths from lengths[0] to lengths[1]: GB/s in
    throughput mode, ns per call in latency mode."""
    function, implementation = series
    path = f"{name}-{function}-{implementation}.dat"
    with open(os.path.join(data_dir, path), "w", encoding="utf-8") as f:
        for n in LENGTHS:
            figure = run.get(mode, function, implementation, n)
            if figure is None or not lengths[0] <= n <= lengths[1]:
                continue
            if mode == "throughput":
                f.write(f"{n} {gb_per_s(n, figure):.4f}\n")
            else:
                f.write(f"{n} {figure.ns_per_call:.4f}\n")
    return path


def plot_command(files: List[str], series: List[Series], titled: bool = True) -> str:
    lines = []
    for path, (function, implementation) in zip(files, series):
        title = f"title '{subject_label(function, implementation)}'" if titled else "notitle"
        lines.append(f"'{path}' using 1:2 with linespoints "
                     f"linestyle {style_of(function, implementation)} {title}")
    return "plot " + ", \\\n     ".join(lines) + "\n"


def make_plot(script: str, data_dir: str, name: str) -> None:
    gp = f"{name}.gp"
    with open(os.path.join(data_dir, gp), "w", encoding="utf-8") as f:
        f.write(script)
    subprocess.run(["gnuplot", gp], check=True, cwd=data_dir)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out_dir")
    parser.add_argument("work_dir")
    parser.add_argument("suite_json", nargs="+")
    args = parser.parse_args()
    run = load_suite(args.suite_json)
    data_dir = args.work_dir
    os.makedirs(data_dir, exist_ok=True)
    images = []
    for name, title, series in throughput_plots(run):
        files = [write_series(run, data_dir, name, s, "throughput") for s in series]
        png = os.path.abspath(os.path.join(args.out_dir, f"{name}.png"))
        make_plot(f"""set terminal pngcairo noenhanced size 1200,620 font ",11"
set output '{png}'
{HEADER}set title 'Throughput, {title}: independent calls, median of repetitions (higher is better)'
set logscale x 2
set xrange [0.8:{80 << 20}]
{LENGTH_TICS}
set yrange [0:*]
set xlabel 'input length (bytes, log scale; K = 1024, M = 1024 K)'
set ylabel 'throughput (GB/s, 10^9 bytes per second)'
{plot_command(files, series)}""", data_dir, name)
        images.append((f"Throughput, {title}", f"{name}.png"))

    name = "latency-small-64"
    series = with_peers(run, "CityHash64", ["XXH64", "XXH3_64bits"])
    short = [write_series(run, data_dir, f"{name}-short", s, "latency", (0, 32)) for s in series]
    longer = [write_series(run, data_dir, f"{name}-long", s, "latency", (32, 256)) for s in series]
    png = os.path.abspath(os.path.join(args.out_dir, f"{name}.png"))
    # Two panels, 0 to 32 bytes and 32 to 256 bytes, so that the shortest keys
    # are not squeezed against the axis; one legend for both, to the right.
    make_plot(f"""set terminal pngcairo noenhanced size 1280,620 font ",11"
set output '{png}'
{HEADER}set multiplot title 'Latency, 64-bit functions, small keys: each call waits for the one before, median of repetitions (lower is better)'
set tmargin at screen 0.88
set bmargin at screen 0.12
set yrange [0:*]
set ylabel 'time per call (ns)'
set xlabel 'input length (bytes)'
set key at screen 0.785, 0.88 left top
set lmargin at screen 0.06
set rmargin at screen 0.37
set title '0 to 32 bytes'
set xrange [-1:33]
set xtics 0, 4, 32
{plot_command(short, series)}
unset key
set lmargin at screen 0.43
set rmargin at screen 0.77
set title '32 to 256 bytes'
set xrange [28:264]
set xtics 32, 32, 256
{plot_command(longer, series, titled=False)}
unset multiplot
""", data_dir, name)
    images.append(("Latency, 64-bit functions, small keys", f"{name}.png"))
    for title, png in images:
        print(f"![{title}]({png})\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
