# SPDX-License-Identifier: MIT
"""What only the compiled package has: its version, its stubs, its argument
errors, and hashing without the GIL from 64 KiB on."""

import ast
import concurrent.futures
import inspect
import pathlib
import pickle
import unittest

import numpy

import ostrand
from gil_ticker import GilTickerTest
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
    def test_functions_are_the_packages(self):
        for name in ostrand.__all__:
            with self.subTest(name):
                function = getattr(ostrand, name)
                self.assertEqual(function.__module__, "ostrand")
                self.assertIs(pickle.loads(pickle.dumps(function)), function)

    def test_stubs_declare_what_the_module_has(self):
        tree = ast.parse(STUBS.read_text())
        kinds = inspect.Parameter
        declared = {
            node.name: [(a.arg, kinds.POSITIONAL_ONLY) for a in node.args.posonlyargs]
            + [(a.arg, kinds.POSITIONAL_OR_KEYWORD) for a in node.args.args]
            + [(a.arg, kinds.KEYWORD_ONLY) for a in node.args.kwonlyargs]
            for node in tree.body
            if isinstance(node, ast.FunctionDef)
        }
        classes = [node.name for node in tree.body if isinstance(node, ast.ClassDef)]
        self.assertEqual(sorted([*declared, *classes]), sorted(ostrand.__all__))
        for name, parameters in declared.items():
            with self.subTest(name):
                signature = inspect.signature(getattr(ostrand, name))
                self.assertEqual([(p.name, p.kind) for p in signature.parameters.values()],
                                 parameters)
        self.assertTrue((STUBS.parent / "py.typed").is_file())

    def test_argument_errors(self):
        for call, message in [
            (lambda: ostrand.city_hash64(), "exactly 1 argument"),
            (lambda: ostrand.city_hash64(b"", 1), "exactly 1 argument"),
            (lambda: ostrand.city_hash64_with_seeds(b"", 1), "exactly 3 arguments"),
            (lambda: ostrand.city_hash64(data=b""), "keyword"),
            (lambda: ostrand.city_hash64_with_seed(b"", seed=1), "keyword"),
        ]:
            with self.subTest(message):
                with self.assertRaisesRegex(TypeError, message):
                    call()


class GilTest(GilTickerTest):
    def ticks_during(self, function, data, calls):
        """The other thread's ticks during `calls` calls of function(data)."""
        before = self.ticks
        for _ in range(calls):
            function(data)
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
                        self.assertGreater(self.ticks_until_one(lambda: function(data)), 0)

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
        ticks = self.ticks_until_one(lambda: ostrand.city_hash64(data))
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
