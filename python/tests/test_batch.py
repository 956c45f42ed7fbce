# SPDX-License-Identifier: MIT
"""The compiled package's batch functions (city_hash32_many, city_hash64_many,
city_hash128_many), the seed keyword of city_hash64 and city_hash128, and the
pandas helper: every result is the single call's, on every code path; the
keys that are taken and refused; the GIL given away while the keys are hashed,
with the keys kept alive."""

import array
import codecs
import os
import random
import subprocess
import sys
import threading
import unittest

import numpy

import ostrand
from gil_ticker import GilTickerTest

MASK64 = (1 << 64) - 1


def random_keys(seed, count, longest=300):
    rng = random.Random(seed)
    return [rng.randbytes(rng.choice([rng.randrange(65), rng.randrange(longest + 1)])) for _ in range(count)]


def low_high(value):
    return [value & MASK64, value >> 64]


class BatchResultsTest(unittest.TestCase):
    def assert_single_results(self, keys, as_bytes=None, seed=None, **options):
        """Each function's result for keys equals the single call's for the
        bytes of each key (as_bytes: those bytes, when keys are not bytes)."""
        as_bytes = as_bytes if as_bytes is not None else [bytes(k) for k in keys]
        hashes32 = ostrand.city_hash32_many(keys, **options)
        hashes64 = ostrand.city_hash64_many(keys, seed, **options)
        hashes128 = ostrand.city_hash128_many(keys, **options)
        self.assertEqual((hashes32.typecode, hashes64.typecode, hashes128.typecode), ("I", "Q", "Q"))
        self.assertEqual(list(hashes32), [ostrand.city_hash32(k) for k in as_bytes])
        single64 = (
            [ostrand.city_hash64(k) for k in as_bytes]
            if seed is None
            else [ostrand.city_hash64_with_seed(k, seed) for k in as_bytes]
        )
        self.assertEqual(list(hashes64), single64)
        self.assertEqual(list(hashes128), [w for k in as_bytes for w in low_high(ostrand.city_hash128(k))])

    def test_sequences_of_bytes_like_keys(self):
        keys = random_keys(1, 700)
        self.assert_single_results(keys)
        self.assert_single_results(tuple(keys), seed=MASK64)
        self.assert_single_results([bytearray(k) for k in keys[:50]])
        self.assert_single_results([memoryview(k) for k in keys[:50]], seed=0)
        self.assert_single_results([numpy.frombuffer(k, dtype=numpy.uint8) for k in keys[:50]])
        # Any mix, any iterable, no keys.
        mixed = [keys[0], bytearray(keys[1]), memoryview(keys[2])[1:], b"", array.array("B", b"ab")]
        self.assert_single_results(mixed)
        self.assertEqual(
            list(ostrand.city_hash64_many(iter(mixed))), [ostrand.city_hash64(k) for k in mixed]
        )
        self.assert_single_results([])

    def test_text_keys_with_an_encoding(self):
        texts = ["", "a", "hello, world", "Grüße", "日本語のテキスト" * 5, "x" * 200]
        self.assert_single_results(texts, [t.encode() for t in texts], encoding="utf-8")
        latin = ["", "Grüße", "plain"]
        self.assert_single_results(latin, [t.encode("latin-1") for t in latin], encoding="latin-1")
        mixed = ["text", b"bytes"]
        self.assert_single_results(mixed, [b"text", b"bytes"], seed=7, encoding="utf-8")

    def test_fixed_width_rows(self):
        ids = numpy.array([0, 1, 2**63, MASK64, 1234567], dtype=numpy.uint64)
        self.assert_single_results(ids, [i.tobytes() for i in ids])
        self.assertEqual(
            list(ostrand.city_hash64_many(ids)), [ostrand.city_hash64(int(i).to_bytes(8, "little")) for i in ids]
        )
        words = array.array("I", [5, 6, 7])
        self.assert_single_results(words, [w.to_bytes(4, "little") for w in words])
        data = bytes(range(60))
        for width in (1, 3, 5, 20, 60):
            rows = [data[i : i + width] for i in range(0, 60, width)]
            with self.subTest(width=width):
                self.assert_single_results(data, rows, width=width)
                self.assert_single_results(memoryview(data), rows, seed=3, width=width)
        # A two-dimensional array: rows of the width given.
        matrix = numpy.arange(24, dtype=numpy.uint8).reshape(4, 6)
        self.assert_single_results(matrix, [row.tobytes() for row in matrix], width=6)

    def test_results_are_numpy_arrays_without_a_copy(self):
        keys = random_keys(2, 40)
        hashes = ostrand.city_hash64_many(keys)
        view = numpy.frombuffer(hashes, dtype=numpy.uint64)
        hashes[0] = 1
        self.assertEqual(view[0], 1)
        pairs = numpy.frombuffer(ostrand.city_hash128_many(keys), dtype=numpy.uint64).reshape(-1, 2)
        self.assertEqual([int(pairs[3, 0]) | int(pairs[3, 1]) << 64], [ostrand.city_hash128(keys[3])])

    def test_results_into_a_given_buffer(self):
        keys = random_keys(4, 30)
        out = numpy.zeros(30, dtype=numpy.uint64)
        self.assertIs(ostrand.city_hash64_many(keys, 5, out=out), out)
        self.assertEqual(list(out), [ostrand.city_hash64_with_seed(k, 5) for k in keys])
        pairs = numpy.zeros((30, 2), dtype=numpy.uint64)
        ostrand.city_hash128_many(keys, out=pairs)
        self.assertEqual(int(pairs[7, 1]), ostrand.city_hash128(keys[7]) >> 64)
        words = array.array("I", bytes(4 * 30))
        ostrand.city_hash32_many(keys, out=words)
        self.assertEqual(list(words), [ostrand.city_hash32(k) for k in keys])
        for out, error in [
            (numpy.zeros(29, dtype=numpy.uint64), ValueError),
            (numpy.zeros(60, dtype=numpy.uint64)[::2], BufferError),
            (bytes(240), BufferError),
        ]:
            with self.assertRaises(error):
                ostrand.city_hash64_many(keys, out=out)

    def test_every_code_path(self):
        # The path is chosen once per process, so each runs in one of its own.
        script = (
            "import ostrand, random, sys\n"
            "rng = random.Random(5)\n"
            "keys = [rng.randbytes(rng.randrange(100)) for _ in range(500)]\n"
            "assert list(ostrand.city_hash64_many(keys)) == [ostrand.city_hash64(k) for k in keys]\n"
            "assert list(ostrand.city_hash32_many(keys)) == [ostrand.city_hash32(k) for k in keys]\n"
            "print(ostrand.batch_path())\n"
        )
        order = ["scalar", "avx2", "avx512"]
        for path in order:
            with self.subTest(path=path):
                env = dict(os.environ, OSTRAND_BATCH_PATH=path)
                result = subprocess.run(
                    [sys.executable, "-c", script], env=env, capture_output=True, text=True, check=True
                )
                used = result.stdout.strip()
                # The one asked for, or a slower one where the processor lacks it.
                self.assertIn(used, order[: order.index(path) + 1])
                if path == "scalar":
                    self.assertEqual(used, "scalar")


class BatchArgumentsTest(unittest.TestCase):
    def test_refused_keys(self):
        for call, error, message in [
            (lambda: ostrand.city_hash64_many(["text"]), TypeError, "encoding"),
            (lambda: ostrand.city_hash64_many([b"a", 5]), TypeError, "key 1 is a int"),
            (lambda: ostrand.city_hash64_many(5), TypeError, "sequence"),
            (lambda: ostrand.city_hash64_many(b"bytes"), TypeError, "width="),
            (lambda: ostrand.city_hash64_many(b"12345", width=2), ValueError, "whole number"),
            (lambda: ostrand.city_hash64_many(b"12", width=0), ValueError, "1 or more"),
            (lambda: ostrand.city_hash64_many([numpy.arange(8, dtype=numpy.uint8)[::2]]), BufferError, "C-contiguous"),
            (lambda: ostrand.city_hash64_many(numpy.arange(8, dtype=numpy.uint64)[::2]), BufferError, "C-contiguous"),
            (lambda: ostrand.city_hash64_many([b""], 2**64), ValueError, "2\\*\\*64"),
            (lambda: ostrand.city_hash64_many([b""], 1, 2), TypeError, "positional"),
            (lambda: ostrand.city_hash32_many([b""], 1), TypeError, "positional"),
            (lambda: ostrand.city_hash32_many([b""], seed=1), TypeError, "keyword argument 'seed'"),
            (lambda: ostrand.city_hash64_many([b""], 1, seed=1), TypeError, "multiple values"),
            (lambda: ostrand.city_hash64_many(["é"], encoding="ascii"), UnicodeEncodeError, "ascii"),
        ]:
            with self.subTest(message):
                with self.assertRaisesRegex(error, message):
                    call()

    def register_encoding(self, name, encode):
        """A codec of that name for the test, whose encoder runs Python code."""

        def search(asked):
            return codecs.CodecInfo(encode, None, name=name) if asked == name else None

        codecs.register(search)
        self.addCleanup(codecs.unregister, search)

    def test_a_list_changed_by_an_encoding_is_refused(self):
        # The codec runs Python code in the middle of reading the keys.
        keys = ["a", "b", "c"]

        def encode(text, errors="strict"):
            keys.append("grown")
            return text.encode(), len(text)

        self.register_encoding("ostrand_test_growing", encode)
        with self.assertRaisesRegex(RuntimeError, "changed size"):
            ostrand.city_hash64_many(keys, encoding="ostrand_test_growing")

    def test_keys_dropped_by_an_encoding_are_hashed_as_they_were(self):
        # Each call of the codec drops the list's references to the keys read
        # before it, and fresh keys of the same size may take their memory:
        # the results are those of the keys as they were when read.
        rng = random.Random(8)
        keys = [rng.randbytes(12) for _ in range(50)] + ["first"]
        keys += [rng.randbytes(12) for _ in range(50)] + ["second"]
        keys += [rng.randbytes(12) for _ in range(50)]
        as_bytes = [k.encode() if isinstance(k, str) else k for k in keys]
        expected = {
            ostrand.city_hash64_many: [ostrand.city_hash64(k) for k in as_bytes],
            ostrand.city_hash32_many: [ostrand.city_hash32(k) for k in as_bytes],
        }
        del as_bytes
        calls = []
        fresh = []

        def encode(text, errors="strict"):
            start = 0 if not calls else 51
            calls.append(text)
            for i in range(start, start + 50):
                keys[i] = b""
            fresh.extend(bytes([0xA5]) * 12 for _ in range(200))
            return text.encode(), len(text)

        self.register_encoding("ostrand_test_dropping", encode)
        for function, hashes in expected.items():
            with self.subTest(function.__name__):
                result = function(keys, encoding="ostrand_test_dropping")
                self.assertEqual(calls, ["first", "second"])
                self.assertEqual(list(result), hashes)
            # Keys for the next function, again the list's only references.
            calls.clear()
            rng = random.Random(8)
            for i in (*range(50), *range(51, 101), *range(102, 152)):
                keys[i] = rng.randbytes(12)

    def test_every_reference_taken_is_given_back(self):
        # Keys of every kind over several tables, hashed alone and beside
        # another thread (when each key of a list is held), to the end and
        # up to a refused key; no key's reference count may change.
        keys = []
        for i in range(9000):
            kind = i % 5
            if kind == 0:
                keys.append(bytearray(b"array %d" % i))
            elif kind == 1:
                keys.append("text %d é" % i)
            elif kind == 2:
                keys.append(memoryview(b"view %d" % i))
            else:
                keys.append(b"bytes %d" % i)
        refused = keys[:6000] + [5] + keys[6000:]
        counts = [sys.getrefcount(k) for k in keys]
        stop = threading.Event()
        for company in (False, True):
            other = threading.Thread(target=stop.wait) if company else None
            if other:
                other.start()
            try:
                for encoding in ("utf-8", "latin-1"):
                    with self.subTest(company=company, encoding=encoding):
                        ostrand.city_hash64_many(keys, encoding=encoding)
                        ostrand.city_hash128_many(tuple(keys), encoding=encoding)
                        with self.assertRaisesRegex(TypeError, "key 6000 is a int"):
                            ostrand.city_hash32_many(refused, encoding=encoding)
                        self.assertEqual([sys.getrefcount(k) for k in keys], counts)
            finally:
                stop.set()
                if other:
                    other.join()

    def test_seed_keyword_of_the_single_functions(self):
        for data in (b"", b"hello", bytes(range(200))):
            self.assertEqual(ostrand.city_hash64(data, seed=42), ostrand.city_hash64_with_seed(data, 42))
            self.assertEqual(ostrand.city_hash64(data, seed=None), ostrand.city_hash64(data))
            seed128 = 1 << 64 | 2
            self.assertEqual(ostrand.city_hash128(data, seed=seed128), ostrand.city_hash128_with_seed(data, seed128))
            self.assertEqual(ostrand.city_hash128(data, seed=None), ostrand.city_hash128(data))
        with self.assertRaisesRegex(TypeError, "keyword"):
            ostrand.city_hash32(b"", seed=1)
        with self.assertRaisesRegex(ValueError, "2\\*\\*64"):
            ostrand.city_hash64(b"", seed=-1)
        with self.assertRaisesRegex(TypeError, "keyword argument 'salt'"):
            ostrand.city_hash64(b"", salt=1)


class BatchGilTest(GilTickerTest):
    """As the single functions' GIL test (gil_ticker.py)."""

    def test_hashing_releases_the_gil(self):
        keys = random_keys(3, 20000, longest=64)
        ids = numpy.arange(200000, dtype=numpy.uint64)
        for name, call in [
            ("list", lambda: ostrand.city_hash64_many(keys)),
            ("rows", lambda: ostrand.city_hash64_many(ids)),
            ("32", lambda: ostrand.city_hash32_many(keys)),
            ("128", lambda: ostrand.city_hash128_many(keys)),
        ]:
            with self.subTest(name):
                self.assertGreater(self.ticks_until_one(call), 0)

    def test_a_list_changed_while_hashed_keeps_its_keys(self):
        # The other thread empties the list (dropping its references to the
        # keys) while the GIL is away; the keys must stay alive and hashed.
        expected = None
        keys = []
        cleared_during_a_hash = False

        def refill_and_clear():
            keys.clear()

        for _ in range(50):
            # Fewer keys than the module takes at a time (4096): the list is
            # read once, then hashed while the other thread empties it.
            keys[:] = [bytes([i % 256]) * (i % 70) + b"k" for i in range(4000)]
            if expected is None:
                expected = [ostrand.city_hash64(k) for k in keys]
            self.on_tick = refill_and_clear
            before = self.ticks
            result = ostrand.city_hash64_many(keys)
            self.on_tick = None
            self.assertEqual(list(result), expected)
            if self.ticks != before:
                cleared_during_a_hash = True
                break
        self.assertTrue(cleared_during_a_hash)


class BatchThreadsTest(unittest.TestCase):
    def test_threads_hashing_lists_at_once_get_one_threads_results(self):
        # Lists of every kind of key, some shared by all threads, some a
        # thread's own, large enough that each call hashes several tables.
        rng = random.Random(9)
        shared = random_keys(10, 9000, longest=80)
        texts = ["%x-é" % rng.getrandbits(40) if i % 3 else "t%d" % i for i in range(5000)]
        mixed = [bytearray(k) if i % 5 == 0 else k for i, k in enumerate(random_keys(11, 5000))]
        calls = [
            lambda: ostrand.city_hash64_many(shared),
            lambda: ostrand.city_hash64_many(shared, 99),
            lambda: ostrand.city_hash32_many(shared),
            lambda: ostrand.city_hash128_many(shared),
            lambda: ostrand.city_hash64_many(texts, encoding="utf-8"),
            lambda: ostrand.city_hash64_many(mixed),
            lambda: ostrand.city_hash64_many(tuple(shared)),
        ]
        expected = [list(call()) for call in calls]
        self.assertEqual(expected[0][:3], [ostrand.city_hash64(k) for k in shared[:3]])
        failures = []

        def work(offset):
            for round_ in range(6):
                for i in range(len(calls)):
                    index = (i + offset + round_) % len(calls)
                    if list(calls[index]()) != expected[index]:
                        failures.append((offset, index))

        threads = [threading.Thread(target=work, args=(n,)) for n in range(6)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(failures, [])


class SeriesHelperTest(unittest.TestCase):
    def test_a_series_of_text_or_bytes(self):
        try:
            import pandas
        except ImportError:
            self.skipTest("pandas is not installed")
        texts = pandas.Series(["a", "bb", "Grüße", ""], index=[10, 11, 12, 13], name="key")
        hashes = ostrand.city_hash64_series(texts)
        self.assertEqual(hashes.dtype, numpy.uint64)
        self.assertEqual(list(hashes.index), [10, 11, 12, 13])
        self.assertEqual(hashes.name, "key")
        self.assertEqual([int(h) for h in hashes], [ostrand.city_hash64(t.encode()) for t in texts])
        raw = pandas.Series([b"x", b"yy"])
        self.assertEqual(
            [int(h) for h in ostrand.city_hash64_series(raw, seed=5)],
            [ostrand.city_hash64_with_seed(b, 5) for b in raw],
        )


    def test_missing_values_hash_to_pandas_missing_value(self):
        try:
            import pandas
        except ImportError:
            self.skipTest("pandas is not installed")
        missing = ostrand.MISSING_HASH
        self.assertEqual(missing, 2**64 - 1)
        nan = float("nan")
        cases = [
            ("object", pandas.Series(["a", None, nan, pandas.NA, "Grüße"], dtype=object)),
            ("string", pandas.Series(["a", None, pandas.NA, "", "b"], dtype="string")),
            ("bytes", pandas.Series([b"x", None, nan, b"", pandas.NA], dtype=object)),
            ("all missing", pandas.Series([None, nan, pandas.NA], dtype=object)),
        ]
        for name, series in cases:
            with self.subTest(column=name):
                expected = []
                for value in series.tolist():
                    if pandas.isna(value):
                        expected.append(missing)
                    elif isinstance(value, str):
                        expected.append(ostrand.city_hash64_with_seed(value.encode(), 7))
                    else:
                        expected.append(ostrand.city_hash64_with_seed(value, 7))
                hashes = ostrand.city_hash64_series(series, 7)
                self.assertEqual(hashes.dtype, numpy.uint64)
                self.assertEqual([int(h) for h in hashes], expected)
                # pandas' own row hashing gives missing values the same value.
                pandas_hashes = pandas.util.hash_pandas_object(series, index=False)
                self.assertEqual(
                    [int(h) == missing for h in pandas_hashes], [h == missing for h in expected]
                )

    def test_integer_columns_hash_each_value_as_eight_bytes(self):
        try:
            import pandas
        except ImportError:
            self.skipTest("pandas is not installed")
        values = [0, 1, -1, 127, -128]
        for dtype in ["int8", "int16", "int32", "int64", "Int8", "Int64"]:
            with self.subTest(dtype=dtype):
                hashes = ostrand.city_hash64_series(pandas.Series(values, dtype=dtype))
                self.assertEqual(
                    [int(h) for h in hashes],
                    [ostrand.city_hash64(v.to_bytes(8, "little", signed=True)) for v in values],
                )
        unsigned = [0, 1, 255, 2**64 - 1]
        for dtype in ["uint64", "UInt64"]:
            with self.subTest(dtype=dtype):
                column = pandas.Series(numpy.array(unsigned, dtype=numpy.uint64), dtype=dtype)
                hashes = ostrand.city_hash64_series(column)
                self.assertEqual(
                    [int(h) for h in hashes],
                    [ostrand.city_hash64(v.to_bytes(8, "little")) for v in unsigned],
                )
        nullable = pandas.Series([5, None, 6], dtype="Int32", index=[3, 1, 2], name="id")
        hashes = ostrand.city_hash64_series(nullable, seed=3)
        self.assertEqual(list(hashes.index), [3, 1, 2])
        self.assertEqual(hashes.name, "id")
        self.assertEqual(
            [int(h) for h in hashes],
            [
                ostrand.city_hash64_with_seed((5).to_bytes(8, "little"), 3),
                ostrand.MISSING_HASH,
                ostrand.city_hash64_with_seed((6).to_bytes(8, "little"), 3),
            ],
        )

    def test_other_values_are_refused(self):
        try:
            import pandas
        except ImportError:
            self.skipTest("pandas is not installed")
        for series in [pandas.Series([1.5, 2.5]), pandas.Series([True, False]),
                       pandas.Series(["a", 3], dtype=object)]:
            with self.subTest(dtype=str(series.dtype)):
                with self.assertRaises(TypeError):
                    ostrand.city_hash64_series(series)


if __name__ == "__main__":
    unittest.main()
