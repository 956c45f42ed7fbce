# SPDX-License-Identifier: MIT
"""Threads hashing lists at once: 1, 2, 4 and 8 threads, each hashing a list
of its own (1,000,000 keys of 5 to 20 bytes) with city_hash64_many, and the
same with a numpy array of 1,000,000 uint64 ids each, hashed wholly without
the GIL.  The figure is the keys hashed per second by all threads together
over one thread's, the median of interleaved rounds.  A Markdown section on
stdout, to be appended to the Python report.
"""

import argparse
import random
import statistics
import threading
import time

import numpy

import ostrand

THREADS = (1, 2, 4, 8)
KEYS = 1_000_000
CALLS = 6


def throughput(inputs, threads):
    """Calls per second of city_hash64_many over inputs[0..threads), CALLS
    calls per thread, all threads started together."""
    barrier = threading.Barrier(threads + 1)

    def work(keys):
        barrier.wait()
        for _ in range(CALLS):
            ostrand.city_hash64_many(keys)

    workers = [threading.Thread(target=work, args=(inputs[i],)) for i in range(threads)]
    for worker in workers:
        worker.start()
    barrier.wait()
    start = time.perf_counter()
    for worker in workers:
        worker.join()
    return threads * CALLS / (time.perf_counter() - start)


def alone(inputs):
    """Calls per second of city_hash64_many over inputs[0] in this thread,
    with no other thread running."""
    start = time.perf_counter()
    for _ in range(CALLS):
        ostrand.city_hash64_many(inputs[0])
    return CALLS / (time.perf_counter() - start)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=7)
    arguments = parser.parse_args()
    rng = random.Random(22)
    lists = [[rng.randbytes(rng.randint(5, 20)) for _ in range(KEYS)] for _ in range(THREADS[-1])]
    arrays = [numpy.arange(KEYS, dtype=numpy.uint64) + numpy.uint64(i * KEYS) for i in range(THREADS[-1])]
    samples = {(kind, n): [] for kind in ("list", "ids") for n in ("alone",) + THREADS}
    for _ in range(arguments.rounds):
        samples["list", "alone"].append(alone(lists))
        samples["ids", "alone"].append(alone(arrays))
        for n in THREADS:
            samples["list", n].append(throughput(lists, n))
            samples["ids", n].append(throughput(arrays, n))
    rate = {key: statistics.median(values) for key, values in samples.items()}
    print()
    print("## Threads hashing at once")
    print()
    print(f"Each of 1 to {THREADS[-1]} threads hashes {CALLS} times a list of its own of")
    print(f"{KEYS:,} keys of 5 to 20 B (`city_hash64_many(keys)`), or a numpy array of its")
    print(f"own of {KEYS:,} uint64 ids; medians of {arguments.rounds} interleaved rounds, on")
    print("processors that other work shares. A list's keys are collected with the GIL;")
    print("each table of them is hashed without it only while other threads run (the")
    print("main thread, waiting for the workers, is one: a lone worker hashes without it).")
    print("A call's time (ms per call) runs from its start to its end, while the other")
    print("threads' calls run too. The first row: the main thread's own calls, with no")
    print("other thread running, where a list's keys are hashed with the GIL held.")
    print()
    print("| threads | list: ms per call | list: keys per second × one thread | "
          "ids: ms per call | ids: keys per second × one thread |")
    print("|---|---|---|---|---|")
    print(f"| alone | {1e3 / rate['list', 'alone']:.1f} | | {1e3 / rate['ids', 'alone']:.1f} | |")
    for n in THREADS:
        print(f"| {n} | {1e3 / rate['list', n] * n:.1f} | {rate['list', n] / rate['list', 1]:.2f} | "
              f"{1e3 / rate['ids', n] * n:.1f} | {rate['ids', n] / rate['ids', 1]:.2f} |")


if __name__ == "__main__":
    main()
