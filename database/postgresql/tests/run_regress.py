# SPDX-License-Identifier: MIT
"""Runs the extension's SQL tests with pg_regress against a server of its own.

The published vectors are written for the tests as vectors.csv (each row's
slice of the test buffer in hex, then the results and seeds) into the output
folder, where pg_regress also leaves its results and, on a failure,
regression.diffs, which is printed.
"""

import argparse
import csv
import json
import pathlib
import shutil
import subprocess
import sys

from pgcluster import Cluster

MASK64 = (1 << 64) - 1


def test_buffer(description, size):
    """The first `size` bytes of the vectors' test buffer, as the vector file describes it."""
    parameters = description["parameters"]
    a, b = parameters["a"], parameters["b"]
    multiplier = int(parameters["multiplier"], 16)
    xor_shift, byte_shift = parameters["xor_shift"], parameters["byte_shift"]
    buffer = bytearray(size)
    for i in range(size):
        a = (a + b) & MASK64
        b = (b + a) & MASK64
        a = ((a ^ (a >> xor_shift)) * multiplier) & MASK64
        b = ((b ^ (b >> xor_shift)) * multiplier + i) & MASK64
        buffer[i] = (b >> byte_shift) & 0xFF
    return bytes(buffer)


def write_vectors(vector_file, target):
    vectors = json.loads(pathlib.Path(vector_file).read_text())
    rows = vectors["rows"]
    buffer = test_buffer(vectors["buffer"], max(r["offset"] + r["length"] for r in rows))
    with open(target, "w", newline="") as out:
        writer = csv.writer(out)
        for r in rows:
            seeds = r["seeds"]
            values = [r["CityHash32"], r["CityHash64"], seeds["CityHash64WithSeed"],
                      r["CityHash64WithSeed"], *seeds["CityHash64WithSeeds"],
                      r["CityHash64WithSeeds"], *r["CityHash128"], *seeds["CityHash128WithSeed"],
                      *r["CityHash128WithSeed"]]
            data = buffer[r["offset"]:r["offset"] + r["length"]]
            writer.writerow([r["offset"], r["length"], data.hex(), *(v[2:] for v in values)])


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
