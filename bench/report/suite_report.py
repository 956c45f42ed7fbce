# SPDX-License-Identifier: MIT
"""The Markdown sections made from the benchmark suite's figures, and the
summary printed on the terminal.

Usage: suite_report.py --section NAME [--windows WINDOWS_TSV] SUITE_JSON...
       suite_report.py --terminal [--windows WINDOWS_TSV] SUITE_JSON...
       suite_report.py --vector-units SUITE_JSON...
Sections: "summary" (the targets, the headline figures, where inline
CityHash64 is quicker than each peer), "details" (cycles, the other
arrangements against the inline one), "tables" (every function, length and
mode). --vector-units prints the vector units that the run's header builds of
XXH3 were compiled for, as "SSE2, AVX2". The suite's JSON files are the
batches of one run; every figure is the median over all their repetitions.
Writes to standard output.
"""

import argparse
import sys
from typing import Dict, List, Optional, Tuple

from results import (ARCHIVE, BACKENDS, FUNCTIONS, LENGTHS, VECTOR_UNITS, Figure, SuiteRun,
                     aligned, archive_and_widest, gb_per_s, implementations, length_label,
                     load_suite, load_windows, speed_ratio, subject_label, time_label)

BULK = 256 << 10
SMALL_KEYS = [n for n in LENGTHS if n <= 64]
RATIO_LENGTHS = [16, 64, 256, 4 << 10, 256 << 10, 64 << 20]

Peer = Tuple[str, str]  # function, implementation


def xxh3_for(function: str) -> str:
    return "XXH3_128bits" if function.startswith("CityHash128") else "XXH3_64bits"


def ratio_peers(function: str) -> List[Peer]:
    """The peers each back-end's figure is set against in the tables."""
    peers = [("XXH64", ARCHIVE), (xxh3_for(function), ARCHIVE)]
    return [("XXH32", ARCHIVE)] + peers if function == "CityHash32" else peers


def column_peers(run: SuiteRun, function: str) -> List[Peer]:
    """The peers shown beside the back-ends: every build of XXH3 in the run."""
    peers = [p for p in ratio_peers(function) if not p[0].startswith("XXH3_")]
    xxh3 = xxh3_for(function)
    return peers + [(xxh3, i) for i in implementations(run, xxh3)]


def fmt_ratio(value: Optional[float]) -> str:
    return "–" if value is None else f"{value:.2f}×"


def verdict(measured: float, target: float) -> str:
    margin = measured / target - 1.0
    return f"met (+{margin * 100:.0f}%)" if margin >= 0 else f"**below** ({margin * 100:.0f}%)"


def ratio(run: SuiteRun, mode: str, function: str, implementation: str, length: int,
          peer: str, peer_implementation: str = ARCHIVE) -> Optional[float]:
    subject = run.get(mode, function, implementation, length)
    reference = run.get(mode, peer, peer_implementation, length)
    if subject is None or reference is None:
        return None
    return speed_ratio(subject, reference)


# --- The targets ----------------------------------------------------------------------------

Goal = Tuple[str, float, float]  # what, measured, target


def goal_rows(run: SuiteRun, windows: Optional[Dict]) -> List[Goal]:
    rows: List[Goal] = []
    for function, peer, target in (("CityHash64", "XXH64", 1.5), ("CityHash128", "XXH64", 1.5),
                                   ("CityHash32", "XXH32", 0.8)):
        value = ratio(run, "throughput", function, "inline", BULK, peer)
        if value is not None:
            rows.append((f"inline {function}, 256 KiB throughput, × {peer}", value, target))
    small = [(n, ratio(run, "latency", "CityHash64", "inline", n, "XXH64")) for n in SMALL_KEYS]
    small = [(n, r) for n, r in small if r is not None]
    if small:
        worst_length, worst = min(small, key=lambda item: item[1])
        rows.append((f"inline CityHash64 latency, every length 0–64 B, × XXH64 "
                     f"(slowest: {worst_length} B)", worst, 1.0))
    if windows:
        subject = windows.get(("throughput", "CityHash64", "inline", BULK))
        reference = windows.get(("throughput", "XXH64", ARCHIVE, BULK))
        if subject and reference:
            rows.append(("i686 Windows (Wine): inline CityHash64, 256 KiB, × XXH64",
                         speed_ratio(subject, reference), 1.3))
    return rows


def code_names(text: str) -> str:
    """Puts the function names of a goal's text in code style."""
    words = []
    for word in text.split(" "):
        bare = word.strip(",()")
        if bare.startswith(("CityHash", "XXH")):
            word = word.replace(bare, f"`{bare}`")
        words.append(word)
    return " ".join(words)


# --- The headline figures -------------------------------------------------------------------

HEADLINE_COLUMNS = [("latency", 16, "16 B latency, ns"), ("latency", 64, "64 B latency, ns"),
                    ("throughput", 4 << 10, "4 KiB, GB/s"), ("throughput", BULK, "256 KiB, GB/s")]


def headline_subjects(run: SuiteRun, backends: List[str]) -> List[Peer]:
    subjects = [(f, b) for f in ("CityHash64", "CityHash128", "CityHash32") for b in backends]
    subjects += [("XXH32", ARCHIVE), ("XXH64", ARCHIVE)]
    for xxh3 in ("XXH3_64bits", "XXH3_128bits"):
        subjects += [(xxh3, i) for i in implementations(run, xxh3)]
    return [s for s in subjects if run.get("throughput", s[0], s[1], BULK)]


def headline_cells(run: SuiteRun, function: str, implementation: str) -> List[str]:
    cells = []
    for mode, length, _title in HEADLINE_COLUMNS:
        figure = run.get(mode, function, implementation, length)
        if figure is None:
            cells.append("–")
        elif mode == "latency":
            cells.append(f"{figure.ns_per_call:.1f}")
        else:
            cells.append(f"{gb_per_s(length, figure):.2f}")
    cells.append(fmt_ratio(ratio(run, "throughput", function, implementation, BULK, "XXH64")))
    return cells


def summary(run: SuiteRun, windows: Optional[Dict]) -> List[str]:
    out = ["## Summary", "",
           "The project's speed targets, as speed ratios measured in this run (> 1: the "
           "subject is faster):", "",
           "| target | measured | goal | verdict |", "|---|---|---|---|"]
    for what, measured, target in goal_rows(run, windows):
        out.append(f"| {code_names(what)} | {measured:.2f}× | ≥ {target:.2f}× | "
                   f"{verdict(measured, target)} |")
    out += ["", "The headline figures: the time from key to hash for small keys (latency "
            "mode, lower is better) and the rate over a buffer in cache (throughput mode, "
            "higher is better).", "",
            "| subject | " + " | ".join(t for _m, _n, t in HEADLINE_COLUMNS)
            + " | 256 KiB × `XXH64` |",
            "|---|" + "---|" * (len(HEADLINE_COLUMNS) + 1)]
    for function, implementation in headline_subjects(run, BACKENDS):
        out.append(f"| {subject_label(function, implementation)} | "
                   + " | ".join(headline_cells(run, function, implementation)) + " |")
    out += [""] + where_quicker(run)
    return out + [""]


def where_quicker(run: SuiteRun) -> List[str]:
    """Inline CityHash64 against XXH64 and XXH3 (the archive's and the widest
    build), at every length and in both modes."""
    peers = [("XXH64", ARCHIVE)] + [("XXH3_64bits", i)
                                     for i in archive_and_widest(run, "XXH3_64bits")]
    names = [subject_label(f, i) for f, i in peers]
    out = ["Inline `CityHash64` against the 64-bit peers, speed ratios per length "
           "(> 1: `CityHash64` is quicker):", "",
           "| length | latency, ns | " + " | ".join(f"× {n}" for n in names)
           + " | throughput, GB/s | " + " | ".join(f"× {n}" for n in names) + " |",
           "|---|" + "---|" * (2 * len(peers) + 2)]
    for n in LENGTHS:
        cells = []
        for mode in ("latency", "throughput"):
            figure = run.get(mode, "CityHash64", "inline", n)
            if figure is None:
                cells += ["–"] * (len(peers) + 1)
                continue
            cells.append(speed(mode, n, figure))
            for f, i in peers:
                value = ratio(run, mode, "CityHash64", "inline", n, f, i)
                cells.append(("**" + fmt_ratio(value) + "**") if quicker(value)
                             else fmt_ratio(value))
        out.append(f"| {length_label(n)} | " + " | ".join(cells) + " |")
    out += ["", "Bold: `CityHash64` is the quicker of the two (by 1 % or more). In short, the "
            "lengths at which inline `CityHash64` is the quicker:", "",
            "| against | latency mode | throughput mode |", "|---|---|---|"]
    for f, i in peers:
        cells = [quicker_lengths(run, mode, f, i) for mode in ("latency", "throughput")]
        out.append(f"| {subject_label(f, i)} | " + " | ".join(cells) + " |")
    return out + ["", "XXH3 hashes inputs above 240 bytes in 64-byte stripes with vector "
                  "instructions (16 bytes per instruction on SSE2, 32 on AVX2, 64 on AVX-512), "
                  "while `CityHash64` is a scalar design on 64-bit words, so the wider the "
                  "vector unit XXH3 is built for, the further ahead it is in bulk; "
                  "[analysis.md](analysis.md) explains where each wins."]


def quicker(value: Optional[float]) -> bool:
    """A speed ratio that shows the subject quicker, not a tie within rounding."""
    return value is not None and value >= 1.005


def quicker_lengths(run: SuiteRun, mode: str, peer: str, implementation: str) -> str:
    """The lengths at which inline CityHash64 is quicker than the peer."""
    return length_runs([n for n in LENGTHS if quicker(
        ratio(run, mode, "CityHash64", "inline", n, peer, implementation))])


def length_runs(lengths: List[int]) -> str:
    """Measured lengths as runs of neighbours in LENGTHS: "1–4 B, 256 B–64 MiB"."""
    if not lengths:
        return "none"
    if len(lengths) == len(LENGTHS):
        return "every length"
    runs: List[List[int]] = []
    for n in lengths:
        if runs and LENGTHS.index(n) == LENGTHS.index(runs[-1][-1]) + 1:
            runs[-1].append(n)
        else:
            runs.append([n])
    return ", ".join(length_label(r[0]) if len(r) == 1
                     else f"{length_label(r[0])} – {length_label(r[-1])}" for r in runs)


# --- Cycles and the arrangements ------------------------------------------------------------

BLOCK_BYTES = {"CityHash64": 64, "CityHash128": 128, "CityHash32": 20, "XXH64": 32,
               "XXH32": 16, "XXH3_64bits": 64, "XXH3_128bits": 64}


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
           "256 KiB in cache, throughput mode; a block is the bytes one step of the main "
           "loop consumes (a stripe of 64 bytes for XXH3):", "",
           "| subject | GB/s | TSC ticks/byte | core cycles/byte | core cycles per block |",
           "|---|---|---|---|---|"]
    subjects = [(f, b) for f in ("CityHash64", "CityHash128", "CityHash32") for b in BACKENDS]
    subjects += [(p, ARCHIVE) for p in ("XXH64", "XXH32")]
    for xxh3 in ("XXH3_64bits", "XXH3_128bits"):
        subjects += [(xxh3, i) for i in implementations(run, xxh3)]
    for function, implementation in subjects:
        figure = run.get("throughput", function, implementation, BULK)
        if figure is None or figure.tsc_per_call is None:
            continue
        per_byte = figure.tsc_per_call / BULK
        block = BLOCK_BYTES[function]
        out.append(f"| {subject_label(function, implementation)} | "
                   f"{gb_per_s(BULK, figure):.2f} | {per_byte:.3f} | {per_byte * per_tick:.3f} | "
                   f"{per_byte * per_tick * block:.1f} per {block} B |")
    return out + [""]


def backend_ratios(run: SuiteRun) -> List[str]:
    out = ["## The modular and library arrangements against the inline one", "",
           "Throughput mode, speed relative to the inline back-end (< 1: slower). These two "
           "arrangements exist to be compared with the inline one; see "
           "[benchmarks.md](../benchmarks.md).", "",
           "| function | back-end | " + " | ".join(length_label(n) for n in RATIO_LENGTHS) + " |",
           "|---|---|" + "---|" * len(RATIO_LENGTHS)]
    for function in FUNCTIONS:
        for backend in ("modular", "library"):
            cells = [fmt_ratio(ratio(run, "throughput", function, backend, n, function, "inline"))
                     for n in RATIO_LENGTHS]
            out.append(f"| `{function}` | {backend} | " + " | ".join(cells) + " |")
    return out + [""]


# --- Every function and length --------------------------------------------------------------

def speed(mode: str, length: int, figure: Figure) -> str:
    if mode == "throughput" and length > 0:
        return f"{gb_per_s(length, figure):.2f}"
    return time_label(figure.ns_per_call)


def function_table(run: SuiteRun, function: str, mode: str) -> List[str]:
    peers = ratio_peers(function)
    columns = column_peers(run, function)
    unit = "GB/s" if mode == "throughput" else "ns/call"
    ratio_names = " · ".join(f"× {subject_label(*p)}" for p in peers)
    out = [f"### `{function}`, {mode}", "",
           f"Each back-end: {unit} · {ratio_names}"
           + (" (length 0: ns per call)" if mode == "throughput" else "") + ".", "",
           "| length | " + " | ".join(BACKENDS) + " | "
           + " | ".join(subject_label(*p) for p in columns) + " |",
           "|---|" + "---|" * (len(BACKENDS) + len(columns))]
    for n in LENGTHS:
        cells = []
        for backend in BACKENDS:
            figure = run.get(mode, function, backend, n)
            if figure is None:
                cells.append("–")
                continue
            ratios = [fmt_ratio(ratio(run, mode, function, backend, n, *p)) for p in peers]
            cells.append(" · ".join([speed(mode, n, figure)] + ratios))
        for peer, implementation in columns:
            figure = run.get(mode, peer, implementation, n)
            cells.append("–" if figure is None else speed(mode, n, figure))
        out.append(f"| {length_label(n)} | " + " | ".join(cells) + " |")
    return out + [""]


def tables(run: SuiteRun) -> List[str]:
    lines = ["## Every function and length", "",
             "Throughput: independent calls on the same input. Latency: each call's input "
             "address depends on the previous result. GB/s are 10⁹ bytes per second; each ratio "
             "is the back-end's speed over the peer's (> 1: faster).", ""]
    for function in FUNCTIONS:
        for mode in ("throughput", "latency"):
            lines += function_table(run, function, mode)
    return lines


# --- The terminal ---------------------------------------------------------------------------

def terminal(run: SuiteRun, windows: Optional[Dict]) -> List[str]:
    """The targets, then the headline figures of the inline back-end and the peers."""
    rows = [["target", "measured", "goal", ""]]
    for what, measured, target in goal_rows(run, windows):
        rows.append([what, f"{measured:.2f}×", f"≥ {target:.2f}×",
                     "met" if measured >= target else "below"])
    out = aligned(rows) + [""]
    rows = [["subject"] + [t for _m, _n, t in HEADLINE_COLUMNS] + ["256 KiB × XXH64"]]
    for function, implementation in headline_subjects(run, ["inline"]):
        rows.append([subject_label(function, implementation)]
                    + headline_cells(run, function, implementation))
    out += aligned(rows) + [""]
    for build in archive_and_widest(run, "XXH3_64bits"):
        spans = [quicker_lengths(run, mode, "XXH3_64bits", build)
                 for mode in ("latency", "throughput")]
        out.append(f"inline CityHash64 quicker than {subject_label('XXH3_64bits', build)}: "
                   f"latency mode {spans[0]}; throughput mode {spans[1]}")
    return out


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("suite_json", nargs="+")
    choice = parser.add_mutually_exclusive_group(required=True)
    choice.add_argument("--section", choices=["summary", "details", "tables"])
    choice.add_argument("--terminal", action="store_true")
    choice.add_argument("--vector-units", action="store_true")
    parser.add_argument("--windows")
    args = parser.parse_args()
    run = load_suite(args.suite_json)
    windows = load_windows(args.windows) if args.windows else None
    if args.terminal:
        lines = terminal(run, windows)
    elif args.vector_units:
        lines = [", ".join(VECTOR_UNITS[i] for i in implementations(run, "XXH3_64bits")
                           if i != ARCHIVE)]
    elif args.section == "summary":
        lines = summary(run, windows)
    elif args.section == "details":
        lines = cycles(run) + backend_ratios(run)
    else:
        lines = tables(run)
    sys.stdout.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
