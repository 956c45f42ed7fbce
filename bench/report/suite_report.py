"""The Markdown sections made from one run of the benchmark suite: the goals,
the clock and cycle figures, the back-ends' ratios to the inline one, and one
table per function and mode.

Usage: suite_report.py SUITE_JSON [--windows WINDOWS_TSV]
Writes Markdown to standard output.
"""

import argparse
import sys
from typing import Dict, List, Optional

from results import (BACKENDS, FUNCTIONS, LENGTHS, Figure, SuiteRun, gb_per_s, length_label,
                     load_suite, load_windows, speed_ratio)

BULK = 256 << 10
SMALL_KEYS = [n for n in LENGTHS if n <= 64]
RATIO_LENGTHS = [16, 64, 256, 4 << 10, 256 << 10, 64 << 20]


def xxh3_for(function: str) -> str:
    return "XXH3_128bits" if function.startswith("CityHash128") else "XXH3_64bits"


def peers_for(function: str) -> List[str]:
    peers = ["XXH64", xxh3_for(function)]
    return ["XXH32"] + peers if function == "CityHash32" else peers


def fmt_ratio(value: Optional[float]) -> str:
    return "–" if value is None else f"{value:.2f}×"


def verdict(measured: float, target: float, at_least: bool = True) -> str:
    margin = measured / target - 1.0 if at_least else target / measured - 1.0
    return f"met (+{margin * 100:.0f}%)" if margin >= 0 else f"**missed** ({margin * 100:.0f}%)"


def ratio(run: SuiteRun, mode: str, function: str, implementation: str, length: int,
          peer: str, peer_implementation: str = "xxhash") -> Optional[float]:
    subject = run.get(mode, function, implementation, length)
    reference = run.get(mode, peer, peer_implementation, length)
    if subject is None or reference is None:
        return None
    return speed_ratio(subject, reference)


def goals(run: SuiteRun, windows: Optional[Dict]) -> List[str]:
    out = ["## Goals", "",
           "Ratios are speed ratios measured in this one run (> 1: the subject is faster), "
           "from medians of the repetitions.", "",
           "| goal | measured | target | verdict |", "|---|---|---|---|"]
    for function, peer, target in (("CityHash64", "XXH64", 1.5), ("CityHash128", "XXH64", 1.5),
                                   ("CityHash32", "XXH32", 0.8)):
        value = ratio(run, "throughput", function, "inline", BULK, peer)
        if value is not None:
            out.append(f"| inline `{function}`, 256 KiB throughput, × `{peer}` | "
                       f"{value:.2f}× | ≥ {target}× | {verdict(value, target)} |")
    small = [(n, ratio(run, "latency", "CityHash64", "inline", n, "XXH64")) for n in SMALL_KEYS]
    small = [(n, r) for n, r in small if r is not None]
    if small:
        worst_length, worst = min(small, key=lambda item: item[1])
        out.append(f"| inline `CityHash64` latency ≤ `XXH64`'s at every length 0–64 B "
                   f"(worst length: {worst_length} B) | {worst:.2f}× | ≥ 1.00× | "
                   f"{verdict(worst, 1.0)} |")
    if windows:
        subject = windows.get(("throughput", "CityHash64", "inline", BULK))
        reference = windows.get(("throughput", "XXH64", "xxhash", BULK))
        if subject and reference:
            value = speed_ratio(subject, reference)
            out.append(f"| i686 under Wine: inline `CityHash64`, 256 KiB throughput, × `XXH64` "
                       f"(same compiler and flags) | {value:.2f}× | ≥ 1.3× | "
                       f"{verdict(value, 1.3)} |")
    out += ["", "Small keys, latency mode (ns per call; ratio > 1: `CityHash64` is quicker):", "",
            "| length | inline `CityHash64` | `XXH64` | ratio | `XXH3_64bits` |",
            "|---|---|---|---|---|"]
    for n in SMALL_KEYS:
        city = run.get("latency", "CityHash64", "inline", n)
        xxh = run.get("latency", "XXH64", "xxhash", n)
        xxh3 = run.get("latency", "XXH3_64bits", "xxhash", n)
        if city and xxh and xxh3:
            out.append(f"| {n} | {city.ns_per_call:.2f} | {xxh.ns_per_call:.2f} | "
                       f"{fmt_ratio(speed_ratio(city, xxh))} | {xxh3.ns_per_call:.2f} |")
    return out + [""]


def cycles(run: SuiteRun) -> List[str]:
    tsc_hz = run.tsc_hz()
    per_tick = run.core_per_tick()
    if not tsc_hz or not per_tick:
        return []
    out = ["## Cycles", "",
           f"No core cycle counter can be read on this machine (`perf stat -e cycles` reports "
           f"*not supported*), so cycles are counted with the time-stamp counter, which ticks at "
           f"a fixed {tsc_hz / 1e9:.3f} GHz. A chain of dependent one-cycle additions, timed "
           f"among the benchmarks (median of its repetitions), ran {per_tick:.3f} core cycles "
           f"per tick, so the core clocked about {tsc_hz * per_tick / 1e9:.2f} GHz during the "
           f"run; core cycles below are TSC ticks × {per_tick:.3f}, an estimate as good as "
           f"the clock was steady.", "",
           "256 KiB in cache, throughput mode:", "",
           "| subject | GB/s | TSC ticks/byte | core cycles/byte | core cycles per block |",
           "|---|---|---|---|---|"]
    subjects = [(f, b) for f in ("CityHash64", "CityHash128", "CityHash32") for b in BACKENDS]
    subjects += [(p, "xxhash") for p in ("XXH64", "XXH3_64bits", "XXH3_128bits", "XXH32")]
    block_bytes = {"CityHash64": 64, "CityHash128": 128, "CityHash32": 20, "XXH64": 32,
                   "XXH32": 16, "XXH3_64bits": 64, "XXH3_128bits": 64}
    for function, implementation in subjects:
        figure = run.get("throughput", function, implementation, BULK)
        if figure is None or figure.tsc_per_call is None:
            continue
        per_byte = figure.tsc_per_call / BULK
        block = block_bytes[function]
        out.append(f"| `{function}` {implementation} | {gb_per_s(BULK, figure):.2f} | "
                   f"{per_byte:.3f} | {per_byte * per_tick:.3f} | "
                   f"{per_byte * per_tick * block:.1f} per {block} B |")
    return out + [""]


def backend_ratios(run: SuiteRun) -> List[str]:
    out = ["## Modular and library back-ends against the inline one", "",
           "Throughput mode, speed relative to the inline back-end (< 1: slower).", "",
           "| function | back-end | " + " | ".join(length_label(n) for n in RATIO_LENGTHS) + " |",
           "|---|---|" + "---|" * len(RATIO_LENGTHS)]
    for function in FUNCTIONS:
        for backend in ("modular", "library"):
            cells = [fmt_ratio(ratio(run, "throughput", function, backend, n, function, "inline"))
                     for n in RATIO_LENGTHS]
            out.append(f"| `{function}` | {backend} | " + " | ".join(cells) + " |")
    return out + [""]


def cell(run: SuiteRun, mode: str, function: str, implementation: str, length: int,
         peers: List[str]) -> str:
    figure = run.get(mode, function, implementation, length)
    if figure is None:
        return "–"
    if mode == "throughput" and length > 0:
        speed = f"{gb_per_s(length, figure):.2f}"
    else:
        speed = f"{figure.ns_per_call:.2f} ns"
    ratios = [fmt_ratio(ratio(run, mode, function, implementation, length, p)) for p in peers]
    return " · ".join([speed] + ratios)


def function_table(run: SuiteRun, function: str, mode: str) -> List[str]:
    peers = peers_for(function)
    unit = "GB/s" if mode == "throughput" else "ns/call"
    ratio_names = " · ".join(f"×{p}" for p in peers)
    out = [f"### `{function}`, {mode}", "",
           f"Each back-end: {unit} · {ratio_names}"
           + (" (length 0: ns per call)" if mode == "throughput" else "") + ".", "",
           "| length | " + " | ".join(BACKENDS) + " | " + " | ".join(peers) + " |",
           "|---|" + "---|" * (len(BACKENDS) + len(peers))]
    for n in LENGTHS:
        cells = [cell(run, mode, function, b, n, peers) for b in BACKENDS]
        for p in peers:
            figure = run.get(mode, p, "xxhash", n)
            if figure is None:
                cells.append("–")
            elif mode == "throughput" and n > 0:
                cells.append(f"{gb_per_s(n, figure):.2f}")
            else:
                cells.append(f"{figure.ns_per_call:.2f} ns")
        out.append(f"| {length_label(n)} | " + " | ".join(cells) + " |")
    return out + [""]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("suite_json")
    parser.add_argument("--windows")
    args = parser.parse_args()
    run = load_suite(args.suite_json)
    windows = load_windows(args.windows) if args.windows else None
    lines = goals(run, windows) + cycles(run) + backend_ratios(run)
    lines += ["## Every function and length", "",
              "Throughput: independent calls on the same input. Latency: each call's input "
              "address depends on the previous result. GB/s are 10⁹ bytes per second; each ratio "
              "is the back-end's speed over the peer's (> 1: faster).", ""]
    for function in FUNCTIONS:
        for mode in ("throughput", "latency"):
            lines += function_table(run, function, mode)
    sys.stdout.write("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
