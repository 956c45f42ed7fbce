# SPDX-License-Identifier: MIT
"""Loading the figures that the report is made from.

Suite figures come from Google Benchmark's JSON output of one or more runs
(batches) of the suite, each with repetitions; the median over every
repetition of every batch is taken, per benchmark and per counter.
Windows figures come from the tab-separated lines of the Windows timing loop.
Every figure is keyed by (mode, function, implementation, length).
"""

import json
import statistics
from dataclasses import dataclass
from typing import Callable, Dict, Iterable, List, Optional, Tuple

Key = Tuple[str, str, str, int]

LENGTHS = [0, 1, 3, 4, 8, 12, 16, 17, 24, 32, 33, 48, 64, 65, 96, 127, 128, 144,
           255, 256, 1 << 10, 4 << 10, 64 << 10, 256 << 10, 1 << 20, 64 << 20]
BACKENDS = ["inline", "modular", "library"]
FUNCTIONS = ["CityHash32", "CityHash64", "CityHash64WithSeed", "CityHash64WithSeeds",
             "CityHash128", "CityHash128WithSeed"]
# The archive's build of the peers, then XXH3 from the header for a vector unit.
ARCHIVE = "xxhash"
VECTOR_BUILDS = ["xxhash-sse2", "xxhash-avx2", "xxhash-avx512"]
VECTOR_UNITS = {"xxhash-sse2": "SSE2", "xxhash-avx2": "AVX2", "xxhash-avx512": "AVX-512"}


@dataclass
class Figure:
    ns_per_call: float
    tsc_per_call: Optional[float] = None
    core_cycles_per_tick: Optional[float] = None


@dataclass
class SuiteRun:
    figures: Dict[Key, Figure]
    context: Dict[str, object]

    def get(self, mode: str, function: str, implementation: str, length: int) -> Optional[Figure]:
        return self.figures.get((mode, function, implementation, length))

    def tsc_hz(self) -> Optional[float]:
        value = self.context.get("tsc_ticks_per_second")
        return float(value) if value else None

    def core_per_tick(self) -> Optional[float]:
        """The clock sample taken among the benchmarks, else the one taken at start-up."""
        sample = self.figures.get(("clock", "add_chain", "core", 0))
        if sample and sample.core_cycles_per_tick:
            return sample.core_cycles_per_tick
        value = self.context.get("core_cycles_per_tsc_tick")
        return float(value) if value else None


_NS_PER_UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def _median(values: List[float]) -> Optional[float]:
    return statistics.median(values) if values else None


def load_suite(paths: Iterable[str]) -> SuiteRun:
    """Every repetition of every file; the median per benchmark and counter."""
    times: Dict[Key, List[float]] = {}
    tsc: Dict[Key, List[float]] = {}
    clock: Dict[Key, List[float]] = {}
    contexts: List[Dict[str, object]] = []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        contexts.append(data.get("context", {}))
        for entry in data["benchmarks"]:
            if entry.get("run_type") == "aggregate":
                continue
            mode, function, implementation, length = entry["run_name"].split("/")
            key = (mode, function, implementation, int(length))
            times.setdefault(key, []).append(
                entry["cpu_time"] * _NS_PER_UNIT[entry["time_unit"]])
            if "tsc_per_call" in entry:
                tsc.setdefault(key, []).append(entry["tsc_per_call"])
            if "core_cycles_per_tick" in entry:
                clock.setdefault(key, []).append(entry["core_cycles_per_tick"])
    figures = {key: Figure(ns_per_call=statistics.median(values),
                           tsc_per_call=_median(tsc.get(key, [])),
                           core_cycles_per_tick=_median(clock.get(key, [])))
               for key, values in times.items()}
    context: Dict[str, object] = dict(contexts[0]) if contexts else {}
    for name in ("tsc_ticks_per_second", "core_cycles_per_tsc_tick"):
        values = [float(c[name]) for c in contexts if c.get(name)]
        if values:
            context[name] = statistics.median(values)
    return SuiteRun(figures=figures, context=context)


def load_windows(path: str) -> Dict[Key, Figure]:
    figures: Dict[Key, Figure] = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            mode, function, implementation, length, ns, _rate = line.split("\t")
            figures[(mode, function, implementation, int(length))] = Figure(ns_per_call=float(ns))
    return figures


def gb_per_s(length: int, figure: Figure) -> float:
    """Decimal gigabytes per second (1e9 bytes)."""
    return length / figure.ns_per_call


def speed_ratio(subject: Figure, reference: Figure) -> float:
    """How many times faster the subject is than the reference (> 1: faster)."""
    return reference.ns_per_call / subject.ns_per_call


def implementations(run: SuiteRun, function: str) -> List[str]:
    """The builds of a peer in this run: the archive first, then each vector build."""
    present = {key[2] for key in run.figures if key[1] == function}
    return [i for i in [ARCHIVE] + VECTOR_BUILDS if i in present]


def archive_and_widest(run: SuiteRun, function: str) -> List[str]:
    """The archive and the header build for the widest vector unit in the run."""
    builds = implementations(run, function)
    return builds[:1] + builds[1:][-1:]


def subject_label(function: str, implementation: str) -> str:
    """A subject's name in tables and legends."""
    if implementation in ("inline", "modular", "library"):
        return f"{function} {implementation}"
    if function.startswith("XXH3_"):
        if implementation == ARCHIVE:
            return f"{function} (archive, SSE2)"
        return f"{function} (header, {VECTOR_UNITS.get(implementation, implementation)})"
    return function


def time_label(ns: float) -> str:
    """A time per call in the unit that keeps it short."""
    if ns >= 1e6:
        return f"{ns / 1e6:.2f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.2f} µs"
    return f"{ns:.2f} ns"


def length_label(length: int) -> str:
    if length >= 1 << 20 and length % (1 << 20) == 0:
        return f"{length >> 20} MiB"
    if length >= 1 << 10 and length % (1 << 10) == 0:
        return f"{length >> 10} KiB"
    return f"{length} B"


def subject_table(subjects: List[Tuple[str, str]], lengths: List[int],
                  cell: Callable[[str, str, int], Optional[str]]) -> List[str]:
    """A Markdown table of the Windows timing loop's figures: a row per subject,
    a column per length, each cell what `cell` makes of it ("–" for None)."""
    rows = ["| subject | " + " | ".join(length_label(n) for n in lengths) + " |",
            "|---|" + "---|" * len(lengths)]
    for function, implementation in subjects:
        cells = [cell(function, implementation, n) or "–" for n in lengths]
        name = f"`{function}`" + ("" if implementation == "xxhash" else f" {implementation}")
        rows.append(f"| {name} | " + " | ".join(cells) + " |")
    return rows


def aligned(rows: List[List[str]]) -> List[str]:
    """Plain-text columns: the first left-aligned, the others right-aligned."""
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    return ["  ".join(cell.ljust(widths[i]) if i == 0 else cell.rjust(widths[i])
                      for i, cell in enumerate(row)).rstrip() for row in rows]
