# SPDX-License-Identifier: MIT
"""The Python batch functions against loops of one call per key: ostrand's
city_hash64 and python3-xxhash's xxh3_64_intdigest over a list of 1,000,000
keys of 5 to 20 bytes, city_hash64_many over the same list, and
city_hash64_many over a numpy array of 10,000,000 uint64 ids (with and
without a result buffer given), and what making a new array.array of that
size costs by itself (its memory's first touch, page by page).

Medians of interleaved rounds, in milliseconds; Markdown rows on stdout.
"""

import argparse
import array
import random
import statistics
import time

import numpy
import xxhash

import ostrand


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=15)
    arguments = parser.parse_args()
    rng = random.Random(21)
    keys = [rng.randbytes(rng.randint(5, 20)) for _ in range(1_000_000)]
    ids = numpy.arange(10_000_000, dtype=numpy.uint64) * numpy.uint64(0x9E3779B97F4A7C15)
    out = numpy.empty(len(ids), dtype=numpy.uint64)
    xxh3 = xxhash.xxh3_64_intdigest
    city = ostrand.city_hash64
    many = ostrand.city_hash64_many
    cases = {
        "1,000,000 keys of 5-20 B from a list: city_hash64_many": lambda: many(keys),
        "the same: a loop of ostrand.city_hash64": lambda: [city(k) for k in keys],
        "the same: a loop of xxhash.xxh3_64_intdigest": lambda: [xxh3(k) for k in keys],
        "10,000,000 uint64 ids from numpy: city_hash64_many": lambda: many(ids),
        "the same, into a result array given (out=)": lambda: many(ids, out=out),
        "making an array.array of 10,000,000 items alone": lambda: array.array("Q", [0]) * len(ids),
    }
    assert list(many(keys[:1000])) == [city(k) for k in keys[:1000]]
    samples = {name: [] for name in cases}
    for _ in range(arguments.rounds):
        for name, call in cases.items():
            start = time.perf_counter()
            call()
            samples[name].append(time.perf_counter() - start)
    print(f"Code path: {ostrand.batch_path()}")
    print()
    print("| case | median, ms |")
    print("|---|---|")
    for name, values in samples.items():
        print(f"| {name} | {statistics.median(values) * 1000:.1f} |")


if __name__ == "__main__":
    main()
