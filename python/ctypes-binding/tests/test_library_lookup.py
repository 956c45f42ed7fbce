# SPDX-License-Identifier: MIT
"""Where the module finds the library: OSTRAND_LIBRARY, beside the module, the loader's path.

Each case imports a copy of the module in a fresh interpreter, in a folder of
its own, and asks which library it loaded.
"""

import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

import ostrand

MODULE = pathlib.Path(ostrand.__file__).resolve()
LIBRARY = pathlib.Path(ostrand.LIBRARY_PATH).resolve()
# The name the loader knows the library by on this platform.
LOADER_NAME = ostrand._library_file_names()[0]
PROBE = "import ostrand; print(ostrand.LIBRARY_PATH); print(hex(ostrand.city_hash64(b'')))"


@unittest.skipUnless(LIBRARY.is_file(), "the library was loaded by name, not from a file")
class LibraryLookupTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = pathlib.Path(folder.name)
        (self.folder / "ostrand.py").write_bytes(MODULE.read_bytes())

    def run_probe(self, environment):
        env = {
            key: value
            for key, value in os.environ.items()
            if key not in ("OSTRAND_LIBRARY", "LD_LIBRARY_PATH", "DYLD_LIBRARY_PATH")
        }
        env.update(environment, PYTHONPATH=str(self.folder), PYTHONDONTWRITEBYTECODE="1")
        return subprocess.run(
            [sys.executable, "-c", PROBE], cwd=self.folder, env=env, capture_output=True, text=True
        )

    def link_library(self, folder):
        folder.mkdir(exist_ok=True)
        (folder / LOADER_NAME).symlink_to(LIBRARY)
        return folder / LOADER_NAME

    def assert_loads(self, completed, expected_path):
        self.assertEqual(completed.returncode, 0, completed.stderr)
        self.assertEqual(completed.stdout.split(), [str(expected_path), "0x9ae16a3b2f90404f"])

    def test_the_environment_variable_comes_first(self):
        (self.folder / LOADER_NAME).write_bytes(b"not a library")
        completed = self.run_probe({"OSTRAND_LIBRARY": str(LIBRARY)})
        self.assert_loads(completed, LIBRARY)

    def test_beside_the_module(self):
        beside = self.link_library(self.folder)
        self.assert_loads(self.run_probe({}), beside)

    @unittest.skipUnless(sys.platform.startswith("linux"), "LD_LIBRARY_PATH is the loader's path")
    def test_on_the_loaders_path(self):
        libraries = self.link_library(self.folder / "libraries").parent
        completed = self.run_probe({"LD_LIBRARY_PATH": str(libraries)})
        self.assert_loads(completed, LOADER_NAME)

    def test_failures_name_the_environment_variable(self):
        for environment in ({}, {"OSTRAND_LIBRARY": str(self.folder / "missing")}):
            with self.subTest(environment=environment):
                completed = self.run_probe(environment)
                self.assertNotEqual(completed.returncode, 0)
                self.assertIn("ImportError", completed.stderr)
                self.assertIn("OSTRAND_LIBRARY", completed.stderr)


if __name__ == "__main__":
    unittest.main()
