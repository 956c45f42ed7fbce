# SPDX-License-Identifier: MIT
"""The Python batch functions against loops of one call per key.

A million keys of 5 to 20 bytes from a list (bytes, and ASCII str with
encoding="utf-8"): city_hash64_many against loops of ostrand.city_hash64 and
python3-xxhash's xxh3_64_intdigest.  Ten million uint64 ids from numpy:
city_hash64_many with and without a result buffer given, and what making a
new array.array of that size costs by itself (its memory's first touch, page
by page).  Then lists of 1 to 1,000,000 keys: each of city_hash32_many,
city_hash64_many and city_hash128_many against its own loop of single calls
(`[ostrand.city_hash64(k) for k in keys]`), so that no count is left where
the batch form loses to the loop.

Medians of interleaved rounds; Markdown on stdout, one table per section,
the numpy ids last, so that the new array's cost alone is the last row.
"""

import argparse
import array
import random
import statistics
import time

import numpy
import xxhash

import ostrand

COUNTS = (1, 10, 100, 1_000, 10_000, 100_000, 1_000_000)
# How long one sample of a small count lasts at least: the calls are
# repeated until then, so that the clock's resolution does not count.
SAMPLE_SECONDS = 0.002


def timed(call, repeats):
    start = time.perf_counter()
    for _ in range(repeats):
        call()
    return (time.perf_counter() - start) / repeats


def repeats_for(call):
    """How many calls make one sample of SAMPLE_SECONDS or more."""
    repeats = 1
    while timed(call, repeats) * repeats < SAMPLE_SECONDS:
        repeats *= 2
    return repeats


def medians(cases, rounds):
    """{name: median seconds per call}, every case timed once per round."""
    plan = {name: (call, repeats_for(call)) for name, call in cases.items()}
    samples = {name: [] for name in cases}
    for _ in range(rounds):
        for name, (call, repeats) in plan.items():
            samples[name].append(timed(call, repeats))
    return {name: statistics.median(values) for name, values in samples.items()}


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=15)
    arguments = parser.parse_args()
    rng = random.Random(21)
    keys = [rng.randbytes(rng.randint(5, 20)) for _ in range(1_000_000)]
    texts = [key.hex()[: len(key)] for key in keys]
    ids = numpy.arange(10_000_000, dtype=numpy.uint64) * numpy.uint64(0x9E3779B97F4A7C15)
    out = numpy.empty(len(ids), dtype=numpy.uint64)
    xxh3 = xxhash.xxh3_64_intdigest
    city = ostrand.city_hash64
    many = ostrand.city_hash64_many
    assert list(many(keys[:1000])) == [city(k) for k in keys[:1000]]
    assert list(many(texts[:1000], encoding="utf-8")) == [city(t.encode()) for t in texts[:1000]]

    big = medians(
        {
            "`city_hash64_many(keys)`, bytes": lambda: many(keys),
            '`city_hash64_many(keys, encoding="utf-8")`, str': lambda: many(texts, encoding="utf-8"),
            "a loop of `ostrand.city_hash64`, bytes": lambda: [city(k) for k in keys],
            "a loop of `xxhash.xxh3_64_intdigest`, bytes": lambda: [xxh3(k) for k in keys],
        },
        arguments.rounds,
    )
    numpy_cases = medians(
        {
            "`city_hash64_many(ids)`": lambda: many(ids),
            "the same into a result array given (`out=`)": lambda: many(ids, out=out),
            "making an `array.array` of 10,000,000 items alone": lambda: array.array("Q", [0])
            * len(ids),
        },
        arguments.rounds,
    )
    functions = {
        "32": (ostrand.city_hash32_many, ostrand.city_hash32),
        "64": (ostrand.city_hash64_many, ostrand.city_hash64),
        "128": (ostrand.city_hash128_many, ostrand.city_hash128),
    }
    sweep = {}
    for count in COUNTS:
        chosen = keys[:count]
        cases = {}
        for bits, (batch, single) in functions.items():
            cases[bits, "batch"] = lambda batch=batch: batch(chosen)
            cases[bits, "loop"] = lambda single=single: [single(k) for k in chosen]
        # Fewer rounds for the largest lists, whose loops take 0.1 s each.
        sweep[count] = medians(cases, arguments.rounds if count < 100_000 else min(arguments.rounds, 5))

    print(f"Code path: {ostrand.batch_path()}")
    print()
    print("### A million keys of 5 to 20 B from a list")
    print()
    print(table(["case", "median, ms"], [[name, f"{s * 1e3:.1f}"] for name, s in big.items()]))
    print()
    print("### Lists of every count against their loops")
    print()
    print("Keys of 5 to 20 B; nanoseconds per key of the batch function and of")
    print("the loop of single calls of the same function, and the loop's time")
    print("over the batch function's (above 1: the batch function is faster).")
    print()
    header = ["keys"]
    for bits in functions:
        header += [f"{bits}-bit batch ns", f"{bits}-bit loop ns", f"{bits}-bit ×"]
    rows = []
    for count, results in sweep.items():
        row = [f"{count:,}"]
        for bits in functions:
            batch, loop = results[bits, "batch"], results[bits, "loop"]
            row += [f"{batch / count * 1e9:.1f}", f"{loop / count * 1e9:.1f}", f"{loop / batch:.2f}"]
        rows.append(row)
    print(table(header, rows))
    slowest = min(results[bits, "loop"] / results[bits, "batch"]
                  for results in sweep.values() for bits in functions)
    print()
    print(f"The batch functions' slowest cell: {slowest:.2f} × the speed of their loop.")
    print()
    print("### Ten million uint64 ids from numpy")
    print()
    print(table(["case", "median, ms"], [[name, f"{s * 1e3:.1f}"] for name, s in numpy_cases.items()]))


if __name__ == "__main__":
    main()
