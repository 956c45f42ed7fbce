# SPDX-License-Identifier: MIT
"""What only the compiled package has: its version, its stubs, its argument
errors, and hashing without the GIL from 64 KiB on."""

import ast
import concurrent.futures
import inspect
import os
import pathlib
import sys
import threading
import time
import unittest

import numpy

import ostrand
from test_ostrand import FUNCTIONS_OF_DATA as FUNCTIONS

REPOSITORY = pathlib.Path(__file__).resolve().parents[2]
STUBS = REPOSITORY / "python" / "src" / "ostrand" / "__init__.pyi"
RELEASES_GIL_FROM = 64 * 1024
# The input forms of the GIL tests: read in place, through a view, and
# through the buffer protocol.
FORMS = {
    "bytes": bytes,
    "bytearray": bytearray,
    "memoryview": memoryview,
    "numpy": lambda data: numpy.frombuffer(data, dtype=numpy.uint8),
}


class PackageTest(unittest.TestCase):
    def test_version_is_the_projects(self):
        self.assertEqual(ostrand.__version__, os.environ["OSTRAND_VERSION"])

    def test_stubs_declare_what_the_module_has(self):
        tree = ast.parse(STUBS.read_text())
        declared = {
            node.name: [argument.arg for argument in node.args.posonlyargs]
            for node in tree.body
            if isinstance(node, ast.FunctionDef)
        }
        self.assertEqual(sorted(declared), sorted(ostrand.__all__))
        for name, parameters in declared.items():
            with self.subTest(name):
                signature = inspect.signature(getattr(ostrand, name))
                self.assertEqual(list(signature.parameters), parameters)
                self.assertTrue(
                    all(p.kind is p.POSITIONAL_ONLY for p in signature.parameters.values())
                )
        self.assertTrue((STUBS.parent / "py.typed").is_file())

    def test_argument_errors(self):
        for call, message in [
            (lambda: ostrand.city_hash64("text"), "encode"),
            (lambda: ostrand.city_hash64(), "exactly 1 argument"),
            (lambda: ostrand.city_hash64(b"", 1), "exactly 1 argument"),
            (lambda: ostrand.city_hash64_with_seeds(b"", 1), "exactly 3 arguments"),
            (lambda: ostrand.city_hash64(data=b""), "keyword"),
            (lambda: ostrand.city_hash64_with_seed(b"", seed=1), "keyword"),
        ]:
            with self.subTest(message):
                with self.assertRaisesRegex(TypeError, message):
                    call()

    def test_non_contiguous_arrays(self):
        matrix = numpy.arange(64, dtype=numpy.uint8).reshape(8, 8)
        for name, data in [
            ("every other element", matrix.ravel()[::2]),
            ("a column", matrix[:, 0]),
            ("Fortran order", numpy.asfortranarray(matrix)),
        ]:
            with self.subTest(name):
                with self.assertRaisesRegex(BufferError, "C-contiguous"):
                    ostrand.city_hash64(data)
        self.assertEqual(ostrand.city_hash64(matrix[2:4]), ostrand.city_hash64(bytes(range(16, 32))))


class GilTest(unittest.TestCase):
    """The GIL changes hands here only when its holder gives it away, so the
    ticks of a second thread advance during a hash call only when the call
    releases the GIL: by result, not by time."""

    def setUp(self):
        interval = sys.getswitchinterval()
        sys.setswitchinterval(1000)
        self.addCleanup(sys.setswitchinterval, interval)
        self.ticks = 0
        self.on_tick = None
        self.outcomes = []
        stop = threading.Event()

        def tick():
            while not stop.is_set():
                self.ticks += 1
                if self.on_tick:
                    self.outcomes.append(self.on_tick())
                time.sleep(0.0001)  # gives the GIL away, then waits for it

        ticker = threading.Thread(target=tick)
        ticker.start()
        self.addCleanup(ticker.join)
        self.addCleanup(stop.set)
        # The ticker is waiting for the GIL before anything is measured.
        time.sleep(0.01)
        self.allowance_end = time.monotonic() + 20

    def ticks_during(self, function, data, calls):
        """The other thread's ticks during `calls` calls of function(data)."""
        before = self.ticks
        for _ in range(calls):
            function(data)
        return self.ticks - before

    def ticks_until_one(self, function, data):
        """The other thread's ticks during calls of function(data) that go on
        until it has ticked.  On a busy machine it may take a while to be
        scheduled at the right moment, so there are a few hundred calls, and
        more until the test's time allowance is spent: a bound on the
        attempts, not a timing."""
        before = self.ticks
        calls = 0
        while self.ticks == before and (calls < 300 or time.monotonic() < self.allowance_end):
            function(data)
            calls += 1
        return self.ticks - before

    def test_short_inputs_keep_the_gil(self):
        for form_name, form in FORMS.items():
            data = form(bytes(RELEASES_GIL_FROM - 1))
            for name, function in FUNCTIONS.items():
                with self.subTest(name=name, form=form_name):
                    self.assertEqual(self.ticks_during(function, data, 200), 0)

    def test_long_inputs_release_it(self):
        # At the limit each call is short, so the other thread may need many
        # chances to take the GIL; one success shows the release.
        for size in (RELEASES_GIL_FROM, 1 << 20):
            for form_name, form in FORMS.items():
                data = form(bytes(size))
                for name, function in FUNCTIONS.items():
                    with self.subTest(size=size, name=name, form=form_name):
                        self.assertGreater(self.ticks_until_one(function, data), 0)

    def test_a_bytearray_keeps_its_memory_while_hashed(self):
        # The other thread runs only while a hash has given the GIL away, and
        # then it must not be able to move the bytearray's memory.
        data = bytearray(1 << 20)

        def append():
            try:
                data.append(0)
            except BufferError:
                return "refused"
            return "resized"

        self.on_tick = append
        ticks = self.ticks_until_one(ostrand.city_hash64, data)
        self.on_tick = None
        self.assertGreater(ticks, 0)
        self.assertEqual(set(self.outcomes), {"refused"})


class ParallelHashingTest(unittest.TestCase):
    def test_two_threads_on_one_large_buffer(self):
        # A bytearray, whose memory a resize could move, and views of it.
        buffer = bytearray(range(256)) * (16 << 10)
        views = [buffer, memoryview(buffer), memoryview(buffer)[1:], FORMS["numpy"](buffer)]
        expected = [[function(view) for function in FUNCTIONS.values()] for view in views]
        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            results = list(
                pool.map(lambda view: [function(view) for function in FUNCTIONS.values()], views * 4)
            )
        self.assertEqual(results, expected * 4)


if __name__ == "__main__":
    unittest.main()
