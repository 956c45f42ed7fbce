# SPDX-License-Identifier: MIT
"""Installs the package as a user would and imports it from outside the source tree.

    check_install.py prefix --cmake CMAKE --build BUILD --site SITE --version V --work DIR
        cmake --install of the component python into DIR/prefix; PYTHONPATH
        set to DIR/prefix/SITE alone must then find the package.
    check_install.py venv --source REPOSITORY --version V --work DIR
        a checkout's copy in DIR: python3 -m build --no-isolation (an sdist,
        then a wheel built from the sdist alone, both with the licence); a
        fresh virtual environment in which pip installs the package from the
        checkout, then the wheel.
    check_install.py interpreter --cmake CMAKE --source REPOSITORY --python PY --version V --work DIR
        the module built for another interpreter PY by the preset that pip's
        build uses (an older or newer Python than the system's), imported by
        PY, and loaded into an isolated subinterpreter where PY has them.

Each installed package is imported by a fresh interpreter started in DIR,
with neither the source tree nor a library on its paths, and must give the
published values and the project's version.
"""

import argparse
import os
import pathlib
import runpy
import shutil
import subprocess
import sys
import tarfile
import zipfile

# Published values (the reference vectors' first rows).
PROBE = r"""
import ostrand, sys
assert ostrand.__version__ == sys.argv[1], ostrand.__version__
assert ostrand.city_hash64(b"") == 0x9ae16a3b2f90404f
assert ostrand.city_hash32(b"\xe4") == 0x99929334
assert ostrand.city_hash64(bytearray(b"\xe4")) == 0x541150e87f415e96
assert ostrand.city_hash128(memoryview(b"")) == 0x3cb540c392e51e29 << 64 | 0x3df09dfc64c09a2b
assert ostrand.city_hash64_with_seeds(b"", 0x12d687, 0xc3a5c85c97cb3127) == 0x3feac5f636039766
print(ostrand.__file__)
"""

METADATA_PROBE = r"""
import importlib.metadata, sys
assert importlib.metadata.version("ostrand") == sys.argv[1], importlib.metadata.version("ostrand")
"""


def run(*command, **options):
    print("+", " ".join(str(part) for part in command), flush=True)
    return subprocess.run(command, check=True, **options)


def clean_environment():
    """The environment without anything that points Python or pip elsewhere."""
    environment = {
        key: value
        for key, value in os.environ.items()
        if not key.startswith(("PYTHON", "PIP_", "OSTRAND_", "VIRTUAL_ENV"))
        and key != "LD_LIBRARY_PATH"
    }
    environment["PIP_DISABLE_PIP_VERSION_CHECK"] = "1"
    environment["PYTHONDONTWRITEBYTECODE"] = "1"
    return environment


def probe(interpreter, work, version, expected_folder, environment):
    """Imports the package in a fresh interpreter and checks where it came from."""
    completed = run(
        interpreter, "-c", PROBE, version,
        cwd=work, env=environment, capture_output=True, text=True,
    )
    location = pathlib.Path(completed.stdout.strip()).resolve()
    if not location.is_relative_to(expected_folder.resolve()):
        sys.exit(f"ostrand was imported from {location}, not from {expected_folder}")
    package = location.parent
    missing = [name for name in ("__init__.pyi", "py.typed") if not (package / name).is_file()]
    if missing or not list(package.glob("_ostrand*.so")):
        sys.exit(f"{package} lacks the compiled module or {missing}")


def check_prefix(arguments):
    prefix = arguments.work / "prefix"
    run(arguments.cmake, "--install", arguments.build, "--prefix", prefix, "--component", "python")
    site = prefix / arguments.site
    environment = clean_environment()
    environment["PYTHONPATH"] = str(site)
    probe(sys.executable, arguments.work, arguments.version, site, environment)
    # Its metadata, which importlib.metadata and pip read.
    run(sys.executable, "-c", METADATA_PROBE, arguments.version, cwd=arguments.work, env=environment)


def copy_checkout(source, checkout):
    """The python folder and the parts of the repository that the package is
    built from (setup.py lists them for its sdist), without what earlier
    builds left in the source tree."""
    parts = runpy.run_path(str(source / "python" / "setup.py"))
    ignored = shutil.ignore_patterns("build", "dist", "*.egg-info", "__pycache__")
    for folder in ["python"] + parts["PROJECT_FOLDERS"]:
        shutil.copytree(source / folder, checkout / folder, ignore=ignored, dirs_exist_ok=True)
    for name in parts["PROJECT_FILES"]:
        shutil.copy2(source / name, checkout / name)


def check_distributions(dist, version, licence):
    """The sdist carries the project's build and the licence; the wheel the
    package, the licence and its name in the metadata."""
    with tarfile.open(dist / f"ostrand-{version}.tar.gz") as sdist:
        names = {name.split("/", 1)[-1] for name in sdist.getnames()}
        sdist_licence = sdist.extractfile(f"ostrand-{version}/LICENSE").read()
    needed = {"LICENSE", "project/VERSION", "project/CMakeLists.txt", "project/LICENSE",
              "project/hash/inline/CityHashInline.cpp", "project/hash/include/CityHash.h",
              "project/python/module/OstrandModule.cpp", "pyproject.toml"}
    if needed - names:
        sys.exit(f"the sdist lacks {sorted(needed - names)}")
    if sdist_licence != licence:
        sys.exit("the sdist's LICENSE is not the project's")
    (wheel,) = dist.glob(f"ostrand-{version}-*.whl")
    with zipfile.ZipFile(wheel) as archive:
        names = set(archive.namelist())
        info = f"ostrand-{version}.dist-info"
        metadata = archive.read(f"{info}/METADATA").decode()
        wheel_licence = archive.read(f"{info}/LICENSE") if f"{info}/LICENSE" in names else None
    needed = {"ostrand/__init__.py", "ostrand/__init__.pyi", "ostrand/py.typed"}
    if needed - names or not any(name.startswith("ostrand/_ostrand") for name in names):
        sys.exit(f"the wheel lacks the compiled module or {sorted(needed - names)}")
    if wheel_licence != licence or "License: MIT" not in metadata.splitlines():
        sys.exit(f"the wheel lacks the licence file or its License metadata:\n{metadata}")
    return wheel


def check_venv(arguments):
    checkout = arguments.work / "checkout"
    copy_checkout(arguments.source, checkout)
    environment = clean_environment()

    dist = arguments.work / "dist"
    run(sys.executable, "-m", "build", "--no-isolation", "--outdir", dist, checkout / "python",
        env=environment)
    licence = (arguments.source / "LICENSE").read_bytes()
    wheel = check_distributions(dist, arguments.version, licence)

    # The venv sees Debian's setuptools and wheel, which build the package
    # without a download (--no-index makes sure of that).
    venv = arguments.work / "venv"
    run(sys.executable, "-m", "venv", "--system-site-packages", venv, env=environment)
    python = venv / "bin" / "python"
    pip = [python, "-m", "pip"]
    run(*pip, "install", "--no-build-isolation", "--no-index", checkout / "python",
        env=environment)
    shown = run(*pip, "show", "ostrand", env=environment, capture_output=True, text=True).stdout
    if f"Version: {arguments.version}" not in shown.splitlines():
        sys.exit(f"pip show ostrand:\n{shown}")
    site = pathlib.Path(run(python, "-c", "import sysconfig; print(sysconfig.get_path('platlib'))",
                            env=environment, capture_output=True, text=True).stdout.strip())
    probe(python, arguments.work, arguments.version, site, environment)
    # The wheel that pip built from the checkout itself, with no sdist in
    # between, carries the licence too.
    installed_licence = site / f"ostrand-{arguments.version}.dist-info" / "LICENSE"
    if not installed_licence.is_file() or installed_licence.read_bytes() != licence:
        sys.exit(f"pip's install from the checkout has no licence at {installed_licence}")

    run(*pip, "install", "--no-index", "--force-reinstall", wheel, env=environment)
    probe(python, arguments.work, arguments.version, site, environment)


# Run in an isolated subinterpreter (its own GIL) where the interpreter has
# them: the import fails there unless the module declares that it supports it.
SUBINTERPRETER = r"""
import sys
try:
    import _interpreters as interpreters            # 3.13
    interpreter = interpreters.create("isolated")
except ImportError:
    try:
        import _xxsubinterpreters as interpreters    # 3.12
        interpreter = interpreters.create(isolated=True)
    except (ImportError, TypeError):
        print("no isolated subinterpreters in", sys.version.split()[0])
        sys.exit(0)
failure = interpreters.run_string(interpreter, "import ostrand; assert ostrand.city_hash64(b'') == 0x9ae16a3b2f90404f")
interpreters.destroy(interpreter)
if failure is not None:
    sys.exit(f"the subinterpreter failed: {failure}")
print("imported in an isolated subinterpreter")
"""


def check_interpreter(arguments):
    build = arguments.work / "build"
    run(arguments.cmake, "-S", arguments.source, "-B", build, "--preset", "python-module",
        f"-DPython3_EXECUTABLE={arguments.python}")
    run(arguments.cmake, "--build", build, "--target", "ostrand_python")
    package_root = build / "python" / "package"
    environment = clean_environment()
    environment["PYTHONPATH"] = str(package_root)
    probe(arguments.python, arguments.work, arguments.version, package_root, environment)
    try:
        run(arguments.python, "-c", SUBINTERPRETER, cwd=arguments.work, env=environment)
    except subprocess.CalledProcessError:
        sys.exit("the module does not load in an isolated subinterpreter")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=["prefix", "venv", "interpreter"])
    parser.add_argument("--work", type=pathlib.Path, required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--cmake")
    parser.add_argument("--build")
    parser.add_argument("--site")
    parser.add_argument("--source", type=pathlib.Path)
    parser.add_argument("--python")
    arguments = parser.parse_args()
    shutil.rmtree(arguments.work, ignore_errors=True)
    arguments.work.mkdir(parents=True)
    {"prefix": check_prefix, "venv": check_venv, "interpreter": check_interpreter}[
        arguments.mode](arguments)
    print("installed package: OK")


if __name__ == "__main__":
    main()
