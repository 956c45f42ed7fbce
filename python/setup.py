# SPDX-License-Identifier: MIT
"""Builds the package ostrand: one compiled module, made by the project's own
CMake build (the preset python-module, target ostrand_python), so that pip,
cmake --install and the Debian package compile it the one way.

The project lies around this folder in a checkout.  An sdist carries the part
of the project that the build reads, in its folder project/, so that a wheel
built from the sdist alone (python3 -m build) is the same.  CMake 3.25 or
later must be on PATH.
"""

import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.sdist import sdist

HERE = Path(__file__).resolve().parent
# What of the project the module's build reads, relative to its root.
PROJECT_FILES = ["CMakeLists.txt", "CMakePresets.json", "VERSION", "LICENSE",
                 "python/CMakeLists.txt"]
# platform/ is added by every Windows configuration.
PROJECT_FOLDERS = ["cmake", "hash", "platform", "shared-library", "python/module", "python/src"]
LEFT_OUT = shutil.ignore_patterns("tests", "build", "__pycache__", "*.pyc")


def project_root():
    """The sdist's copy of the project, else the checkout around this folder."""
    for root in (HERE / "project", HERE.parent):
        if (root / "VERSION").is_file() and (root / "python" / "module").is_dir():
            return root
    raise RuntimeError(
        f"the project is neither in {HERE / 'project'} nor in {HERE.parent}: build"
        " from the python folder of a checkout or from an sdist"
    )


ROOT = project_root()
VERSION = (ROOT / "VERSION").read_text().strip()


class BuildExtension(build_ext):
    """The compiled module from the project's CMake build, for this interpreter."""

    def build_extension(self, extension):
        cmake = shutil.which("cmake")
        if cmake is None:
            raise RuntimeError("building ostrand needs CMake 3.25 or later on PATH")
        build = Path(self.build_temp).resolve() / "cmake"
        configuration = "Debug" if self.debug else "Release"
        subprocess.run(
            [cmake, "-S", str(ROOT), "-B", str(build), "--preset", "python-module",
             f"-DPython3_EXECUTABLE={sys.executable}", f"-DCMAKE_BUILD_TYPE={configuration}"],
            check=True,
        )
        subprocess.run(
            [cmake, "--build", str(build), "--config", configuration, "--target", "ostrand_python",
             "--parallel", str(self.parallel or os.cpu_count() or 1)],
            check=True,
        )
        built = [path for path in (build / "python" / "package" / "ostrand").glob("_ostrand*")
                 if path.suffix in (".so", ".pyd")]
        if len(built) != 1:
            raise RuntimeError(f"the CMake build gave {built}, not one compiled module")
        target = Path(self.get_ext_fullpath(extension.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


class SourceDistribution(sdist):
    """An sdist that carries the part of the project that the build reads."""

    def make_release_tree(self, base_dir, files):
        # The checkout's licence is listed under its path outside this
        # folder; it goes to the sdist's root instead (below).
        inside = [name for name in files if _is_inside(HERE, Path(name))]
        super().make_release_tree(base_dir, inside)
        copy = Path(base_dir) / "project"
        for name in PROJECT_FILES:
            (copy / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(ROOT / name, copy / name)
        for name in PROJECT_FOLDERS:
            shutil.copytree(ROOT / name, copy / name, ignore=LEFT_OUT)
        # The licence at the sdist's root as well, where readers look.
        shutil.copyfile(ROOT / "LICENSE", Path(base_dir) / "LICENSE")


def _is_inside(folder, path):
    try:
        (folder / path).resolve().relative_to(folder)
    except ValueError:
        return False
    return True


def license_file():
    """The licence, for the wheel's metadata, in this folder: the sdist's own,
    else a copy of the checkout's, since setuptools leaves out of the wheel a
    licence file outside the package's folder."""
    own = HERE / "LICENSE"
    checkout = ROOT / "LICENSE"
    if ROOT == HERE.parent and (not own.is_file() or own.read_bytes() != checkout.read_bytes()):
        shutil.copyfile(checkout, own)
    return "LICENSE"


if __name__ == "__main__":
    setup(
        version=VERSION,
        license_files=[license_file()],
        # The module's sources are the CMake build's; setuptools only places it.
        ext_modules=[Extension("ostrand._ostrand", sources=[])],
        cmdclass={"build_ext": BuildExtension, "sdist": SourceDistribution},
    )
