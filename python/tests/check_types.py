# SPDX-License-Identifier: MIT
"""Type-checks two small user scripts against the package's stubs, as a user's
checker would: typing/good_use.py must pass, and typing/bad_use.py must fail
on exactly the lines marked "# error".

    check_types.py mypy PYTHON --work DIR      PYTHON -m mypy --strict
    check_types.py pyright PYRIGHT --work DIR  pyright in strict mode
"""

import argparse
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
STUBS = HERE.parent / "src"
SCRIPTS = ["good_use.py", "bad_use.py"]


def marked_lines():
    text = (HERE / "typing" / "bad_use.py").read_text().splitlines()
    return {("bad_use.py", number) for number, line in enumerate(text, 1) if "# error" in line}


def mypy(checker, work):
    environment = dict(os.environ, MYPYPATH=str(STUBS))
    completed = subprocess.run(
        [checker, "-m", "mypy", "--strict", "--no-color-output", "--cache-dir", str(work / "cache"),
         *SCRIPTS], cwd=work, env=environment, capture_output=True, text=True)
    print(completed.stdout, completed.stderr)
    found = set()
    for line in completed.stdout.splitlines():
        match = re.match(r"^([\w.]+):(\d+): error:", line)
        if match:
            found.add((match.group(1), int(match.group(2))))
    return found


def pyright(checker, work):
    (work / "pyrightconfig.json").write_text(json.dumps({
        "include": SCRIPTS, "extraPaths": [str(STUBS)], "typeCheckingMode": "strict"}))
    completed = subprocess.run([checker, "--outputjson"], cwd=work, capture_output=True, text=True)
    report = json.loads(completed.stdout)
    found = set()
    for diagnostic in report["generalDiagnostics"]:
        print(f"{diagnostic['file']}:{diagnostic['range']['start']['line'] + 1}:"
              f" {diagnostic['severity']}: {diagnostic['message']}")
        if diagnostic["severity"] == "error":
            found.add((pathlib.Path(diagnostic["file"]).name, diagnostic["range"]["start"]["line"] + 1))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("checker_kind", choices=["mypy", "pyright"])
    parser.add_argument("checker")
    parser.add_argument("--work", type=pathlib.Path, required=True)
    arguments = parser.parse_args()
    shutil.rmtree(arguments.work, ignore_errors=True)
    arguments.work.mkdir(parents=True)
    for name in SCRIPTS:
        shutil.copyfile(HERE / "typing" / name, arguments.work / name)
    found = {"mypy": mypy, "pyright": pyright}[arguments.checker_kind](
        arguments.checker, arguments.work)
    expected = marked_lines()
    if found != expected:
        sys.exit(f"errors on {sorted(found)}, expected on {sorted(expected)}")
    print(f"{arguments.checker_kind}: the errors on the {len(expected)} marked lines, none elsewhere")


if __name__ == "__main__":
    main()
