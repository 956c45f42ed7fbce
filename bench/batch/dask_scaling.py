# SPDX-License-Identifier: MIT
"""Dask scaling of column hashing: a DataFrame of PARTITIONS partitions of
KEYS str keys each, every partition made on the worker that holds it
(dask.dataframe.from_map, then persisted there, as a cluster reads the
partitions where they lie), hashed with map_partitions and
ostrand.city_hash64_series, the results kept on the workers (persisted).
Timed: the hashing alone, on LocalClusters of 1, 2 and 4 worker processes
of one thread each; medians of the rounds.  Markdown rows on stdout.
"""

import argparse
import statistics
import time

import dask.dataframe
import distributed

import ostrand


def make_partition(number, keys):
    """keys str keys of 8 to 40 characters, from the partition's number."""
    import random

    import pandas

    rng = random.Random(number)
    return pandas.DataFrame(
        {"key": [f"{rng.getrandbits(64):x}-{number}".ljust(rng.randrange(8, 41), "k") for _ in range(keys)]}
    )


def time_hashing(workers, partitions, keys, rounds):
    with distributed.LocalCluster(
        n_workers=workers,
        threads_per_worker=1,
        processes=True,
        dashboard_address=None,
        memory_limit=0,
    ) as cluster, distributed.Client(cluster) as client:
        frame = dask.dataframe.from_map(make_partition, range(partitions), keys=keys)
        frame = client.persist(frame)
        distributed.wait(frame)
        seconds = []
        for round_number in range(rounds):
            # A seed of its own per round, so that no round finds the last
            # one's results (same graph, same keys) and skips the work.
            start = time.perf_counter()
            hashes = client.persist(
                frame["key"].map_partitions(
                    ostrand.city_hash64_series, round_number, meta=("key", "uint64")
                )
            )
            distributed.wait(hashes)
            seconds.append(time.perf_counter() - start)
            client.cancel(hashes)
            del hashes
        return statistics.median(seconds)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--partitions", type=int, default=32)
    parser.add_argument("--keys", type=int, default=1_000_000)
    parser.add_argument("--rounds", type=int, default=7)
    arguments = parser.parse_args()
    total = arguments.partitions * arguments.keys
    print(
        f"{arguments.partitions} partitions of {arguments.keys:,} keys of 8 to 40 B "
        f"({total:,} keys); median of {arguments.rounds} rounds"
    )
    print()
    print("| worker processes | seconds | million keys per second | speed-up |")
    print("|---|---|---|---|")
    base = None
    for workers in (1, 2, 4):
        seconds = time_hashing(workers, arguments.partitions, arguments.keys, arguments.rounds)
        base = base or seconds
        print(f"| {workers} | {seconds:.3f} | {total / seconds / 1e6:.0f} | {base / seconds:.2f} |")


if __name__ == "__main__":
    main()
