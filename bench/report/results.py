"""Loading the figures that the report is made from.

Suite figures come from Google Benchmark's JSON output, run with repetitions
and only the aggregates reported; the median of each benchmark is taken.
Windows figures come from the tab-separated lines of the Windows timing loop.
Every figure is keyed by (mode, function, implementation, length).
"""

import json
from dataclasses import dataclass
from typing import Dict, Optional, Tuple

Key = Tuple[str, str, str, int]

LENGTHS = [0, 1, 3, 4, 8, 12, 16, 17, 24, 32, 33, 48, 64, 65, 96, 127, 128, 144,
           255, 256, 1 << 10, 4 << 10, 64 << 10, 256 << 10, 1 << 20, 64 << 20]
BACKENDS = ["inline", "modular", "library"]
FUNCTIONS = ["CityHash32", "CityHash64", "CityHash64WithSeed", "CityHash64WithSeeds",
             "CityHash128", "CityHash128WithSeed"]
PEERS = ["XXH32", "XXH64", "XXH3_64bits", "XXH3_128bits"]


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


def load_suite(path: str) -> SuiteRun:
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    figures: Dict[Key, Figure] = {}
    for entry in data["benchmarks"]:
        if entry.get("run_type") == "aggregate" and entry.get("aggregate_name") != "median":
            continue
        mode, function, implementation, length = entry["run_name"].split("/")
        ns = entry["cpu_time"] * _NS_PER_UNIT[entry["time_unit"]]
        figures[(mode, function, implementation, int(length))] = Figure(
            ns_per_call=ns, tsc_per_call=entry.get("tsc_per_call"),
            core_cycles_per_tick=entry.get("core_cycles_per_tick"))
    return SuiteRun(figures=figures, context=data.get("context", {}))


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


def length_label(length: int) -> str:
    if length >= 1 << 20 and length % (1 << 20) == 0:
        return f"{length >> 20} MiB"
    if length >= 1 << 10 and length % (1 << 10) == 0:
        return f"{length >> 10} KiB"
    return f"{length} B"
