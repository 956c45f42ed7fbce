# SPDX-License-Identifier: MIT
"""Runs the extension's SQL tests with pg_regress against a server of its own.

The published vectors are written for the tests as vectors.csv (each row's
input in hex, then the results and seeds in hex, a 128-bit one low half
first) into the output folder, where pg_regress also leaves its results and,
on a failure, regression.diffs, which is printed.
"""

import argparse
import csv
import pathlib
import shutil
import subprocess
import sys

from pgcluster import Cluster
from published_vectors import published_rows


def write_vectors(vector_file, target):
    with open(target, "w", newline="") as out:
        writer = csv.writer(out)
        for r in published_rows(vector_file):
            seeds = r["seeds"]
            words = [r["CityHash32"], r["CityHash64"], seeds["CityHash64WithSeed"],
                     r["CityHash64WithSeed"], *seeds["CityHash64WithSeeds"],
                     r["CityHash64WithSeeds"], *r["CityHash128"], *seeds["CityHash128WithSeed"],
                     *r["CityHash128WithSeed"]]
            writer.writerow([r["input"].hex(), f"{words[0]:08x}", *(f"{w:016x}" for w in words[1:])])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pg-bindir", required=True)
    parser.add_argument("--pg-regress", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--extension-file", action="append", required=True)
    parser.add_argument("--vectors", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("tests", nargs="+")
    args = parser.parse_args()

    work = pathlib.Path(args.work)
    output = work / "regress"
    shutil.rmtree(output, ignore_errors=True)
    output.mkdir(parents=True)
    write_vectors(args.vectors, output / "vectors.csv")
    inputs = pathlib.Path(__file__).resolve().parent
    with Cluster(work / "cluster", args.pg_bindir, args.module, args.extension_file) as cluster:
        result = subprocess.run(
            [args.pg_regress, f"--bindir={args.pg_bindir}", f"--inputdir={inputs}",
             f"--outputdir={output}", "--dbname=ostrand_regress", *args.tests],
            cwd=output, env=cluster.environment())
    diffs = output / "regression.diffs"
    if result.returncode != 0 and diffs.exists():
        sys.stdout.write(diffs.read_text(errors="replace"))
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
