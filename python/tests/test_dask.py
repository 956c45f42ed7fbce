# SPDX-License-Identifier: MIT
"""Hashing a column of a Dask DataFrame with map_partitions on a cluster of
worker processes (a LocalCluster the test starts itself) gives what one
process gives: for str and bytes columns, for partitions made on the workers,
with and without a seed, and for columns with missing values and of integers."""

import unittest

import ostrand

try:
    import dask.dataframe
    import distributed
    import pandas
except ImportError:  # pragma: no cover - the project installs them
    dask = None


def make_partition(number):
    """One partition of keys, made where it is computed (as a cluster's
    workers read the partitions where they lie)."""
    import random

    import pandas

    rng = random.Random(number)
    keys = [f"user-{number}-{rng.randrange(10**9)}" * rng.randrange(1, 4) for _ in range(500)]
    return pandas.DataFrame({"key": keys})


@unittest.skipIf(dask is None, "dask, distributed or pandas is not installed")
class DaskColumnTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cluster = distributed.LocalCluster(
            n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None
        )
        cls.client = distributed.Client(cls.cluster)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()

    def test_a_column_of_text_and_of_bytes(self):
        texts = [f"key {i} " + "é" * (i % 7) for i in range(2000)]
        frame = pandas.DataFrame({"text": texts, "raw": [t.encode() for t in texts]})
        distributed_frame = dask.dataframe.from_pandas(frame, npartitions=6)
        hashed = distributed_frame.assign(
            text_hash=distributed_frame["text"].map_partitions(
                ostrand.city_hash64_series, meta=("text_hash", "uint64")
            ),
            raw_hash=distributed_frame["raw"].map_partitions(
                ostrand.city_hash64_series, 99, meta=("raw_hash", "uint64")
            ),
        ).compute()
        self.assertEqual(list(hashed.index), list(frame.index))
        self.assertEqual(list(hashed["text_hash"]), [ostrand.city_hash64(t.encode()) for t in texts])
        self.assertEqual(
            list(hashed["raw_hash"]), [ostrand.city_hash64_with_seed(t.encode(), 99) for t in texts]
        )

    def test_partitions_made_on_the_workers(self):
        distributed_frame = dask.dataframe.from_map(make_partition, range(4))
        hashes = (
            distributed_frame["key"]
            .map_partitions(ostrand.city_hash64_series, meta=("key", "uint64"))
            .compute()
        )
        keys = pandas.concat([make_partition(n) for n in range(4)])["key"]
        self.assertEqual(list(hashes), [ostrand.city_hash64(k.encode()) for k in keys])


    def test_columns_with_missing_values_and_integers(self):
        keys = [None if i % 5 == 0 else f"k{i}" for i in range(300)]
        ids = pandas.array([None if i % 7 == 0 else i * 1000 for i in range(300)], dtype="Int64")
        frame = pandas.DataFrame({"key": keys, "id": ids})
        distributed_frame = dask.dataframe.from_pandas(frame, npartitions=3)
        hashed = distributed_frame.assign(
            key_hash=distributed_frame["key"].map_partitions(
                ostrand.city_hash64_series, meta=("key_hash", "uint64")
            ),
            id_hash=distributed_frame["id"].map_partitions(
                ostrand.city_hash64_series, meta=("id_hash", "uint64")
            ),
        ).compute()
        self.assertEqual(
            list(hashed["key_hash"]),
            [ostrand.MISSING_HASH if k is None else ostrand.city_hash64(k.encode()) for k in keys],
        )
        self.assertEqual(
            list(hashed["id_hash"]),
            [
                ostrand.MISSING_HASH
                if i % 7 == 0
                else ostrand.city_hash64((i * 1000).to_bytes(8, "little"))
                for i in range(300)
            ],
        )


if __name__ == "__main__":
    unittest.main()
