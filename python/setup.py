# SPDX-License-Identifier: MIT
"""Builds the package ostrand: one compiled module, made from the inline
back-end's source and the module's own, with nothing to load at run time.

The hash core lives in the checkout's hash/ folder, beside this one.  An sdist
carries its own copy of the files needed (hash/) and the version (VERSION),
so that a wheel built from the sdist alone (python3 -m build) is the same.
"""

import re
import shutil
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.sdist import sdist

HERE = Path(__file__).resolve().parent
CHECKOUT = HERE.parent
# The hash core's files that the module is compiled from, relative to hash/.
HASH_CORE_FILES = ["include/CityHash.h", "primitives.hpp", "inline/CityHashInline.cpp"]
# The batch functions: their header and their code paths.
BATCH_SOURCES = [
    "batch/BatchDispatch.cpp",
    "batch/BatchScalar.cpp",
    "batch/BatchAvx2.cpp",
    "batch/BatchAvx512.cpp",
]
HASH_CORE_FILES += [
    "include/CityHashBatch.h",
    "batch/BatchTable.hpp",
    "batch/BatchTargets.hpp",
    "batch/BatchKernels.inc",
] + BATCH_SOURCES


def hash_core_dir():
    """The sdist's own copy of the hash core, else the checkout's, relative to
    this folder (setuptools takes no absolute source paths)."""
    for folder in (Path("hash"), Path("..", "hash")):
        if (HERE / folder / HASH_CORE_FILES[-1]).is_file():
            return folder
    raise RuntimeError(
        f"the hash core is neither in {HERE / 'hash'} nor in {CHECKOUT / 'hash'}: build"
        " from the python folder of a checkout or from an sdist"
    )


def project_version():
    """The sdist's VERSION, else the project version of the top-level CMakeLists.txt."""
    own = HERE / "VERSION"
    if own.is_file():
        return own.read_text().strip()
    cmake_lists = (CHECKOUT / "CMakeLists.txt").read_text()
    match = re.search(r"project\(\s*Ostrand\s+VERSION\s+([0-9]+(?:\.[0-9]+)*)", cmake_lists)
    if not match:
        raise RuntimeError(f"no project VERSION in {CHECKOUT / 'CMakeLists.txt'}")
    return match.group(1)


HASH_CORE = hash_core_dir()
VERSION = project_version()


class BuildExtension(build_ext):
    """C++20 with each compiler's own options; only the module's entry point is exported."""

    def build_extensions(self):
        if self.compiler.compiler_type == "msvc":
            options = ["/std:c++20", "/O2"]
        else:
            options = ["-std=c++20", "-O3", "-fvisibility=hidden", "-fno-exceptions", "-fno-rtti"]
        for extension in self.extensions:
            extension.extra_compile_args = options + extension.extra_compile_args
        super().build_extensions()


class SourceDistribution(sdist):
    """An sdist that carries the hash core and the version, which lie outside this folder."""

    def make_release_tree(self, base_dir, files):
        # The hash core's sources are listed by the extension under their
        # paths in the checkout; they go into the sdist's own hash/ instead.
        inside = [name for name in files if _is_inside(HERE, Path(name))]
        super().make_release_tree(base_dir, inside)
        for name in HASH_CORE_FILES:
            target = Path(base_dir) / "hash" / name
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(HERE / HASH_CORE / name, target)
        (Path(base_dir) / "VERSION").write_text(VERSION + "\n")


def _is_inside(folder, path):
    try:
        (folder / path).resolve().relative_to(folder)
    except ValueError:
        return False
    return True


setup(
    version=VERSION,
    ext_modules=[
        Extension(
            "ostrand._ostrand",
            sources=[
                "module/OstrandModule.cpp",
                "module/BatchFunctions.cpp",
                (HASH_CORE / "inline" / "CityHashInline.cpp").as_posix(),
            ]
            + [(HASH_CORE / name).as_posix() for name in BATCH_SOURCES],
            depends=["module/BatchFunctions.hpp"],
            include_dirs=[(HASH_CORE / "include").as_posix(), HASH_CORE.as_posix()],
            define_macros=[("OSTRAND_VERSION_STRING", f'"{VERSION}"')],
            language="c++",
        )
    ],
    cmdclass={"build_ext": BuildExtension, "sdist": SourceDistribution},
)
