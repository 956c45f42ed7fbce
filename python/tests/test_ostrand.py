# SPDX-License-Identifier: MIT
"""What every Python module ostrand offers, the compiled package and the ctypes
module alike: the published vectors, the bytes-like inputs and seeds that it
takes and refuses, and agreement with the C back-ends and the shared library.

OSTRAND_HASH_CLI names the helper program that prints the results of the
inline and the modular back-end and of the library (hash/tests/cli/hash_cli.cpp);
without it the comparison with them is skipped.
"""

import array
import doctest
import json
import mmap
import os
import pathlib
import random
import subprocess
import sys
import tempfile
import unittest

import numpy

import ostrand

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPOSITORY / "vectors"))
from published_vectors import MASK64, VECTOR_FILE, generate_buffer  # noqa: E402


def pair(halves):
    """A 128-bit int from the file's [low, high]."""
    low, high = (int(half, 16) for half in halves)
    return high << 64 | low


def all_six(data, seed0, seed1):
    """The six results for data, with the seeds that hash_cli uses."""
    return (
        ostrand.city_hash32(data),
        ostrand.city_hash64(data),
        ostrand.city_hash64_with_seed(data, seed0),
        ostrand.city_hash64_with_seeds(data, seed0, seed1),
        ostrand.city_hash128(data),
        ostrand.city_hash128_with_seed(data, seed1 << 64 | seed0),
    )


# The functions as functions of data alone, by name.
FUNCTIONS_OF_DATA = {
    "city_hash32": ostrand.city_hash32,
    "city_hash64": ostrand.city_hash64,
    "city_hash64_with_seed": lambda data: ostrand.city_hash64_with_seed(data, 1),
    "city_hash64_with_seeds": lambda data: ostrand.city_hash64_with_seeds(data, 1, 2),
    "city_hash128": ostrand.city_hash128,
    "city_hash128_with_seed": lambda data: ostrand.city_hash128_with_seed(data, 1 << 64),
}


class PublishedVectorsTest(unittest.TestCase):
    """Every row of the vector file whose slice lies in the buffer's first part.

    The row over the whole 1 MiB buffer is left out: generating the buffer in
    Python takes a second and checks nothing that the other rows do not.
    """

    @classmethod
    def setUpClass(cls):
        vectors = json.loads(VECTOR_FILE.read_text())
        description = vectors["buffer"]
        cls.rows = [row for row in vectors["rows"] if row["length"] < description["size"]]
        end = max(row["offset"] + row["length"] for row in cls.rows)
        cls.buffer = memoryview(generate_buffer(description, end))
        cls.first_bytes = description["first_bytes"]

    def test_buffer_starts_as_described(self):
        self.assertEqual(self.buffer[:8].hex(), self.first_bytes)

    def test_every_row(self):
        self.assertEqual(len(self.rows), 299)
        for row in self.rows:
            with self.subTest(offset=row["offset"], length=row["length"]):
                data = self.buffer[row["offset"] : row["offset"] + row["length"]]
                seeds = row["seeds"]
                seed0, seed1 = (int(seed, 16) for seed in seeds["CityHash64WithSeeds"])
                actual = {
                    "CityHash32": ostrand.city_hash32(data),
                    "CityHash64": ostrand.city_hash64(data),
                    "CityHash64WithSeed": ostrand.city_hash64_with_seed(
                        data, int(seeds["CityHash64WithSeed"], 16)
                    ),
                    "CityHash64WithSeeds": ostrand.city_hash64_with_seeds(data, seed0, seed1),
                    "CityHash128": ostrand.city_hash128(data),
                    "CityHash128WithSeed": ostrand.city_hash128_with_seed(
                        data, pair(seeds["CityHash128WithSeed"])
                    ),
                }
                expected = {
                    name: pair(row[name]) if name.startswith("CityHash128") else int(row[name], 16)
                    for name in actual
                }
                self.assertEqual(actual, expected)


class InputsTest(unittest.TestCase):
    """Every bytes-like form of the same bytes hashes alike; wrong inputs are refused."""

    DATA = bytes(range(256)) * 3 + b"tail"
    SEED0, SEED1 = 0x0123456789ABCDEF, 0xFEDCBA9876543210

    def test_bytes_like_forms(self):
        words = self.DATA[: len(self.DATA) // 4 * 4]
        rows = self.DATA[: len(self.DATA) // 16 * 16]
        forms = [
            ("bytearray", bytearray(self.DATA), self.DATA),
            ("memoryview of bytes", memoryview(self.DATA), self.DATA),
            ("read-only slice", memoryview(b"xyz" + self.DATA + b"!")[3:-1], self.DATA),
            ("writable slice", memoryview(bytearray(b"x" + self.DATA))[1:], self.DATA),
            ("array of bytes", array.array("B", self.DATA), self.DATA),
            ("array of words, read as their bytes", array.array("I", words), words),
            ("numpy bytes", numpy.frombuffer(self.DATA, dtype=numpy.uint8), self.DATA),
            ("numpy rows of words", numpy.frombuffer(rows, dtype="<u4").reshape(-1, 4), rows),
            ("numpy copy", numpy.array(list(self.DATA), dtype=numpy.uint8), self.DATA),
            ("bytes subclass", type("Key", (bytes,), {})(self.DATA), self.DATA),
            ("bytearray subclass", type("Row", (bytearray,), {})(self.DATA), self.DATA),
        ]
        for name, data, same_as in forms:
            with self.subTest(name):
                self.assertEqual(
                    all_six(data, self.SEED0, self.SEED1), all_six(same_as, self.SEED0, self.SEED1)
                )

    def test_memory_mapped_file(self):
        with tempfile.TemporaryFile() as file:
            file.write(self.DATA)
            file.flush()
            with mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
                self.assertEqual(
                    all_six(mapped, self.SEED0, self.SEED1), all_six(self.DATA, self.SEED0, self.SEED1)
                )

    def test_empty_inputs(self):
        expected = all_six(b"", self.SEED0, self.SEED1)
        for data in (bytearray(), memoryview(b"abc")[3:], array.array("B"), numpy.zeros(0)):
            with self.subTest(type(data).__name__):
                self.assertEqual(all_six(data, self.SEED0, self.SEED1), expected)

    def test_refused_data(self):
        released = memoryview(b"abc")
        released.release()
        for data, error in [
            ("abc", TypeError),
            (None, TypeError),
            (12, TypeError),
            ([1, 2], TypeError),
            (memoryview(b"abcdef")[::2], BufferError),
            (memoryview(bytes(300_000))[::-1], BufferError),
            (released, ValueError),
        ]:
            for name, function in FUNCTIONS_OF_DATA.items():
                with self.subTest(data=data, function=name):
                    with self.assertRaises(error):
                        function(data)

    def test_seeds_at_their_limits(self):
        # Each seed form against the same seed as a plain int: the largest
        # seeds are taken whole, integer-like objects by their value.
        data = self.DATA[:40]
        for seed, same_as in [
            (0, 0),
            (MASK64, MASK64),
            (True, 1),
            (numpy.uint64(MASK64), MASK64),
            (numpy.int8(7), 7),
        ]:
            with self.subTest(seed=seed):
                self.assertEqual(
                    ostrand.city_hash64_with_seed(data, seed),
                    ostrand.city_hash64_with_seed(data, same_as),
                )
                self.assertEqual(
                    ostrand.city_hash64_with_seeds(data, seed, seed),
                    ostrand.city_hash64_with_seeds(data, same_as, same_as),
                )
        # The 128-bit seed's halves at their limits, taken and kept apart
        # (their values against the C library: NativeBackendsTest).
        seeds128 = [0, 1, MASK64, 1 << 64, MASK64 << 64, (1 << 128) - 1]
        results = {ostrand.city_hash128_with_seed(data, seed) for seed in seeds128}
        self.assertEqual(len(results), len(seeds128))
        self.assertEqual(
            ostrand.city_hash128_with_seed(data, numpy.uint64(MASK64)),
            ostrand.city_hash128_with_seed(data, MASK64),
        )

    def test_seed_range(self):
        # Nothing beyond the limits is cut down to size.
        for function, arguments, error in [
            (ostrand.city_hash64_with_seed, (b"a", -1), ValueError),
            (ostrand.city_hash64_with_seed, (b"a", 1 << 64), ValueError),
            (ostrand.city_hash64_with_seeds, (b"a", 0, 1 << 64), ValueError),
            (ostrand.city_hash64_with_seeds, (b"a", -1, 0), ValueError),
            (ostrand.city_hash128_with_seed, (b"a", 1 << 128), ValueError),
            (ostrand.city_hash128_with_seed, (b"a", -1), ValueError),
            (ostrand.city_hash128_with_seed, (b"a", -(1 << 64)), ValueError),
            (ostrand.city_hash64_with_seed, (b"a", 1.0), TypeError),
            (ostrand.city_hash64_with_seed, (b"a", "1"), TypeError),
            (ostrand.city_hash128_with_seed, (b"a", None), TypeError),
        ]:
            with self.subTest(function=function.__name__, seeds=arguments[1:]):
                with self.assertRaises(error):
                    function(*arguments)


class SameInterfaceTest(unittest.TestCase):
    """What the two modules say alike: the version, and the errors' types and words."""

    def test_version_is_the_projects(self):
        self.assertEqual(ostrand.__version__, os.environ["OSTRAND_VERSION"])

    def test_non_contiguous_data(self):
        matrix = numpy.arange(64, dtype=numpy.uint8).reshape(8, 8)
        for name, data in [
            ("every other element", matrix.ravel()[::2]),
            ("a column", matrix[:, 0]),
            ("Fortran order", numpy.asfortranarray(matrix)),
            ("a reversed view", memoryview(b"abcdef")[::-1]),
        ]:
            for function_name, function in FUNCTIONS_OF_DATA.items():
                with self.subTest(name, function=function_name):
                    with self.assertRaisesRegex(BufferError, "^data must be C-contiguous"):
                        function(data)
        self.assertEqual(ostrand.city_hash64(matrix[2:4]), ostrand.city_hash64(bytes(range(16, 32))))

    def test_error_messages(self):
        huge = 10**5000  # more digits than str() converts by default
        for call, error, message in [
            (lambda: ostrand.city_hash64("text"), TypeError, "encode it first"),
            (lambda: ostrand.city_hash64_with_seed(b"", 1 << 64), ValueError, "not 18446744073709551616$"),
            (lambda: ostrand.city_hash64_with_seed(b"", huge), ValueError, "2\\*\\*64 - 1, not an int of"),
            (lambda: ostrand.city_hash64_with_seeds(b"", 0, -huge), ValueError, "2\\*\\*64 - 1, not an int of"),
            (lambda: ostrand.city_hash128_with_seed(b"", huge), ValueError, "2\\*\\*128 - 1, not an int of"),
        ]:
            with self.subTest(message):
                with self.assertRaisesRegex(error, message) as raised:
                    call()
                self.assertNotIn("_ostrand", str(raised.exception))


@unittest.skipUnless(os.environ.get("OSTRAND_HASH_CLI"), "OSTRAND_HASH_CLI is not set")
class NativeBackendsTest(unittest.TestCase):
    """Random inputs and seeds: the module gives what the inline and the modular
    back-end and the shared library give."""

    BACKENDS = ["inline", "modular", "library"]

    def test_random_cases(self):
        generator = random.Random(20240611)
        # Every short length, some longer ones, and the lengths about the
        # point from which the GIL is released.
        lengths = list(range(301)) + [generator.randrange(301, 5000) for _ in range(40)]
        lengths += [65535, 65536, 100_003]
        backing = bytes(generator.getrandbits(8) for _ in range(max(lengths) + 16))
        limits = [0, MASK64]
        forms = [bytes, bytearray, memoryview]
        cases = []
        for index, length in enumerate(lengths):
            offset = generator.randrange(16)
            data = forms[index % len(forms)](backing[offset : offset + length])
            if index % 5 == 0:
                # The seeds' limits, in their four pairings.
                pairing = index // 5 % 4
                seed0, seed1 = limits[pairing // 2], limits[pairing % 2]
            else:
                seed0, seed1 = generator.getrandbits(64), generator.getrandbits(64)
            cases.append((data, seed0, seed1))
        request = "".join(f"{bytes(data).hex() or '-'} {s0:x} {s1:x}\n" for data, s0, s1 in cases)
        completed = subprocess.run(
            [os.environ["OSTRAND_HASH_CLI"]],
            input=request,
            capture_output=True,
            text=True,
            check=True,
        )
        lines = completed.stdout.splitlines()
        count = len(self.BACKENDS)
        self.assertEqual(len(lines), count * len(cases))
        for index, (data, seed0, seed1) in enumerate(cases):
            h32, h64, h64s, h64ss, h128, h128s = all_six(data, seed0, seed1)
            mine = [h32, h64, h64s, h64ss, h128 & MASK64, h128 >> 64, h128s & MASK64, h128s >> 64]
            backends = []
            for line in lines[count * index : count * (index + 1)]:
                backend, *values = line.split()
                backends.append(backend)
                with self.subTest(backend=backend, length=len(data), form=type(data).__name__):
                    self.assertEqual(mine, [int(value, 16) for value in values])
            self.assertEqual(backends, self.BACKENDS)


def load_tests(loader, tests, pattern):
    """The examples of the documentation run with the tests: the module's, and
    those of the compiled functions, which are the package's own."""
    tests.addTests(doctest.DocTestSuite(ostrand, extraglobs={"ostrand": ostrand}))
    return tests


if __name__ == "__main__":
    unittest.main()
