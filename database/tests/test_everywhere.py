# SPDX-License-Identifier: MIT
"""One hash everywhere: the same random keys and seeds through every front end.

The C library (through hash_cli, all three back-ends), the Python package,
the npm package under Node, ostrandsum, the PostgreSQL extension on a server
of the test's own and the SQLite extension must give the same six results for
each key: bytes, texts (their UTF-8 bytes) and 64-bit integers (their 8
little-endian bytes).  The server also routes rows to hash partitions as the
Python package predicts.

The environment names the front ends: OSTRAND_HASH_CLI, OSTRAND_NODE and
OSTRAND_JS_PACKAGE, OSTRANDSUM, OSTRAND_SQLITE_EXTENSION, and OSTRAND_PG
(a JSON object: pg_bindir, module, extension_files, work).  A front end whose
variable is empty is left out, and the test says so.
"""

import json
import os
import pathlib
import random
import shutil
import sqlite3
import subprocess
import unittest

import ostrand
from pgcluster import Cluster

MASK64 = (1 << 64) - 1
# PostgreSQL's seed for hash partitions and its combination of column hashes.
PARTITION_SEED = 0x7A5B22367996DCFD
PARTITION_OFFSET = 0x49A0F4DD15E5A8E3
FUNCTIONS = ("CityHash32", "CityHash64", "CityHash64WithSeed", "CityHash64WithSeeds",
             "CityHash128", "CityHash128WithSeed")


def signed(value):
    return value - (1 << 64) if value >> 63 else value


def make_cases():
    """Keys of every kind in three sets, each set with its own two seeds."""
    generator = random.Random(20270104)
    characters = "aZ~\u00e9\u07ff\u0800\u4e2d\uffff\U00010000\U0001f600"
    cases = []
    for set_number in range(3):
        seed0, seed1 = generator.getrandbits(64), generator.getrandbits(64)
        if set_number == 0:
            seed0, seed1 = 0, MASK64
        for index in range(45):
            kind = ("bytes", "text", "integer")[index % 3]
            if kind == "bytes":
                length = generator.choice([0, 1, 3, 4, 8, 12, 16, 17, 24, 32, 33, 48, 64, 65,
                                           128, 200, 1000, 4096])
                key = generator.randbytes(length)
                data = key
            elif kind == "text":
                key = "".join(generator.choice(characters) for _ in range(generator.randrange(40)))
                data = key.encode()
            else:
                key = signed(generator.getrandbits(64))
                data = (key & MASK64).to_bytes(8, "little")
            cases.append({"set": set_number, "kind": kind, "key": key, "data": data,
                          "seed0": seed0, "seed1": seed1})
    return cases


def python_results(case):
    data, seed0, seed1 = case["data"], case["seed0"], case["seed1"]
    return (ostrand.city_hash32(data), ostrand.city_hash64(data),
            ostrand.city_hash64_with_seed(data, seed0),
            ostrand.city_hash64_with_seeds(data, seed0, seed1), ostrand.city_hash128(data),
            ostrand.city_hash128_with_seed(data, seed1 << 64 | seed0))


CASES = make_cases()
EXPECTED = [python_results(c) for c in CASES]
PG = json.loads(os.environ.get("OSTRAND_PG") or "null")
CLUSTER = None


def setUpModule():
    global CLUSTER
    if PG:
        CLUSTER = Cluster(PG["work"], PG["pg_bindir"], PG["module"], PG["extension_files"])
        CLUSTER.__enter__()
        CLUSTER.psql("CREATE EXTENSION ostrand;")


def tearDownModule():
    if CLUSTER is not None:
        CLUSTER.__exit__(None, None, None)


def needs(variable):
    return unittest.skipUnless(os.environ.get(variable), f"{variable} is not set: not tested")


class Everywhere(unittest.TestCase):
    def compare(self, front_end, results):
        self.assertEqual(len(results), len(CASES))
        for case, expected, got in zip(CASES, EXPECTED, results):
            self.assertEqual(tuple(got), expected,
                             f"{front_end}: {case['kind']} key {case['key']!r} of set {case['set']}")

    @needs("OSTRAND_HASH_CLI")
    def test_c_library(self):
        lines = "".join(f"{c['data'].hex() or '-'} {c['seed0']:x} {c['seed1']:x}\n" for c in CASES)
        output = subprocess.run([os.environ["OSTRAND_HASH_CLI"]], input=lines, capture_output=True,
                                text=True, check=True).stdout.split("\n")
        by_backend = {}
        for line in filter(None, output):
            name, *words = line.split()
            w = [int(x, 16) for x in words]
            by_backend.setdefault(name, []).append(
                (w[0], w[1], w[2], w[3], w[5] << 64 | w[4], w[7] << 64 | w[6]))
        self.assertEqual(sorted(by_backend), ["inline", "library", "modular"])
        for name, results in by_backend.items():
            self.compare(f"C, {name} back-end", results)

    @needs("OSTRAND_JS_PACKAGE")
    def test_javascript_package(self):
        cases = [{"text": c["key"]} if c["kind"] == "text" else {"bytes": c["data"].hex()}
                 for c in CASES]
        for given, c in zip(cases, CASES):
            given.update(seed0=f"{c['seed0']:x}", seed1=f"{c['seed1']:x}")
        script = pathlib.Path(__file__).with_name("hash_in_js.mjs")
        output = subprocess.run([os.environ["OSTRAND_NODE"], str(script)], input=json.dumps(cases),
                                capture_output=True, text=True, check=True).stdout
        self.compare("JavaScript", [[int(v, 16) for v in r] for r in json.loads(output)])

    @needs("OSTRANDSUM")
    def test_ostrandsum(self):
        work = pathlib.Path(os.environ["OSTRAND_EVERYWHERE_WORK"]) / "ostrandsum"
        shutil.rmtree(work, ignore_errors=True)
        work.mkdir(parents=True)
        results = [[None] * 6 for _ in CASES]
        for set_number in range(3):
            members = [i for i, c in enumerate(CASES) if c["set"] == set_number]
            for i in members:
                (work / f"{i}.key").write_bytes(CASES[i]["data"])
            seed0, seed1 = CASES[members[0]]["seed0"], CASES[members[0]]["seed1"]
            options = [["-a", "32"], ["-a", "64"], ["-a", "64", f"--seed={seed0}"],
                       ["-a", "64", f"--seeds={seed0},{seed1}"], ["-a", "128"],
                       ["-a", "128", f"--seed={seed0},{seed1}"]]
            for column, option in enumerate(options):
                output = subprocess.run([os.environ["OSTRANDSUM"], *option,
                                         *(f"{i}.key" for i in members)], cwd=work,
                                        capture_output=True, text=True, check=True).stdout
                for line in output.splitlines():
                    digest, name = line.split("  ", 1)
                    results[int(name.split(".")[0])][column] = int(digest, 16)
        self.compare("ostrandsum", results)

    @needs("OSTRAND_SQLITE_EXTENSION")
    def test_sqlite(self):
        db = sqlite3.connect(":memory:")
        self.addCleanup(db.close)
        db.enable_load_extension(True)
        db.load_extension(os.environ["OSTRAND_SQLITE_EXTENSION"])
        results = []
        for c in CASES:
            row = db.execute(
                "SELECT city_hash32(?1), city_hash64(?1), city_hash64_with_seed(?1, ?2),"
                " city_hash64_with_seeds(?1, ?2, ?3), city_hash128(?1),"
                " city_hash128_with_seed(?1, ?2, ?3)",
                (c["key"], signed(c["seed0"]), signed(c["seed1"]))).fetchone()
            results.append((row[0], row[1] & MASK64, row[2] & MASK64, row[3] & MASK64,
                            int.from_bytes(row[4], "big"), int.from_bytes(row[5], "big")))
        self.compare("SQLite", results)

    @needs("OSTRAND_PG")
    def test_postgresql(self):
        values = []
        for c in CASES:
            if c["kind"] == "bytes":
                key = f"'\\x{c['data'].hex()}'::bytea"
            elif c["kind"] == "text":
                key = "'" + c["key"].replace("'", "''") + "'::text"
            else:
                key = f"{c['key']}::bigint"
            values.append(f"SELECT {key} AS k, {signed(c['seed0'])}::bigint AS s0,"
                          f" {signed(c['seed1'])}::bigint AS s1")
        # One statement per case, as each key has its own type.
        sql = "\n".join(
            f"SELECT ostrand_hex(city_hash32(k)), ostrand_hex(city_hash64(k)),"
            f" ostrand_hex(city_hash64_with_seed(k, s0)), ostrand_hex(city_hash64_with_seeds(k, s0, s1)),"
            f" ostrand_hex(city_hash128(k)), ostrand_hex(city_hash128_with_seed(k, s0, s1))"
            f" FROM ({v}) c;" for v in values)
        rows = CLUSTER.psql(sql)
        self.compare("PostgreSQL", [[int(x, 16) for x in row] for row in rows])


@needs("OSTRAND_PG")
class Partitions(unittest.TestCase):
    """Rows land in the hash partition the Python package predicts."""

    def predicted(self, data, modulus):
        row_hash = (ostrand.city_hash64_with_seed(data, PARTITION_SEED) + PARTITION_OFFSET) & MASK64
        return row_hash % modulus

    def test_rows_route_as_predicted(self):
        modulus = 7
        for kind, sql_type, operator_class in [("bytes", "bytea", "ostrand_bytea_ops"),
                                               ("text", "text", "ostrand_text_ops"),
                                               ("integer", "bigint", "ostrand_int8_ops")]:
            with self.subTest(kind):
                table = f"parted_{sql_type}"
                keys = [c for c in CASES if c["kind"] == kind]
                statements = [f"CREATE TABLE {table} (id integer, k {sql_type})"
                              f" PARTITION BY HASH (k {operator_class});"]
                statements += [f"CREATE TABLE {table}_{r} PARTITION OF {table}"
                               f" FOR VALUES WITH (MODULUS {modulus}, REMAINDER {r});"
                               for r in range(modulus)]
                for i, c in enumerate(keys):
                    literal = (f"'\\x{c['data'].hex()}'" if kind == "bytes" else
                               "'" + c["key"].replace("'", "''") + "'" if kind == "text" else
                               str(c["key"]))
                    statements.append(f"INSERT INTO {table} VALUES ({i}, {literal});")
                statements.append(f"SELECT id, tableoid::regclass FROM {table} ORDER BY id;")
                rows = CLUSTER.psql("\n".join(statements))
                self.assertEqual(len(rows), len(keys))
                got = [int(partition.rsplit("_", 1)[1]) for _, partition in rows]
                self.assertEqual(got, [self.predicted(c["data"], modulus) for c in keys])
                self.assertGreater(len(set(got)), 3, "keys spread over the partitions")


if __name__ == "__main__":
    unittest.main()
