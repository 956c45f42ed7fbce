# SPDX-License-Identifier: MIT
"""The SQLite extension through Python's sqlite3 and through the sqlite3 shell.

OSTRAND_SQLITE_EXTENSION names the built extension, OSTRAND_SQLITE3 the shell
(without it the shell's tests are skipped); the Python package `ostrand`
gives the values to compare with.
"""

import os
import pathlib
import random
import sqlite3
import subprocess
import sys
import unittest

import ostrand

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "vectors"))
from published_vectors import published_rows  # noqa: E402

EXTENSION = os.environ["OSTRAND_SQLITE_EXTENSION"]
SHELL = os.environ.get("OSTRAND_SQLITE3", "")
MASK64 = (1 << 64) - 1


def signed(value):
    """The INTEGER with the bits of an unsigned 64-bit value."""
    return value - (1 << 64) if value >> 63 else value


def blob128(value):
    return value.to_bytes(16, "big")


def connect():
    connection = sqlite3.connect(":memory:")
    connection.enable_load_extension(True)
    connection.load_extension(EXTENSION)
    connection.enable_load_extension(False)
    return connection


class Functions(unittest.TestCase):
    def setUp(self):
        self.db = connect()
        self.addCleanup(self.db.close)

    def one(self, sql, *parameters):
        return self.db.execute(sql, parameters).fetchone()[0]

    def test_every_published_vector(self):
        rows = published_rows()
        self.assertEqual(len(rows), 300)
        for row in rows:
            data, seeds = row["input"], row["seeds"]
            s64 = seeds["CityHash64WithSeed"]
            s0, s1 = seeds["CityHash64WithSeeds"]
            low, high = seeds["CityHash128WithSeed"]
            got = self.db.execute(
                "SELECT city_hash32(?1), city_hash64(?1), city_hash64_with_seed(?1, ?2),"
                " city_hash64_with_seeds(?1, ?3, ?4), city_hash128(?1),"
                " city_hash128_with_seed(?1, ?5, ?6), city_hash128_with_seed(?1, ?7)",
                (data, signed(s64), signed(s0), signed(s1), signed(low), signed(high),
                 blob128(high << 64 | low))).fetchone()
            r128 = blob128(row["CityHash128"][1] << 64 | row["CityHash128"][0])
            r128s = blob128(row["CityHash128WithSeed"][1] << 64 | row["CityHash128WithSeed"][0])
            self.assertEqual(got, (row["CityHash32"], signed(row["CityHash64"]),
                                   signed(row["CityHash64WithSeed"]),
                                   signed(row["CityHash64WithSeeds"]), r128, r128s, r128s),
                             f"input of {len(data)} bytes")

    def test_key_types(self):
        # TEXT as its UTF-8 bytes, INTEGER as 8 little-endian bytes, BLOB as itself.
        cases = [("'h\u00e9llo'", "h\u00e9llo".encode()), ("x'00ff10'", b"\x00\xff\x10"),
                 ("''", b""), ("x''", b""), ("1", (1).to_bytes(8, "little")),
                 ("-2", (MASK64 - 1).to_bytes(8, "little")),
                 ("9223372036854775807", (2**63 - 1).to_bytes(8, "little"))]
        for sql, data in cases:
            with self.subTest(sql):
                self.assertEqual(
                    self.db.execute(f"SELECT city_hash32({sql}), city_hash64({sql}),"
                                    f" city_hash128({sql})").fetchone(),
                    (ostrand.city_hash32(data), signed(ostrand.city_hash64(data)),
                     blob128(ostrand.city_hash128(data))))

    def test_text_of_a_utf16_database_is_hashed_as_utf8(self):
        db = sqlite3.connect(":memory:")
        self.addCleanup(db.close)
        db.execute("PRAGMA encoding = 'UTF-16le'")
        db.enable_load_extension(True)
        db.load_extension(EXTENSION)
        db.execute("CREATE TABLE t (k TEXT)")
        db.execute("INSERT INTO t VALUES ('h\u00e9llo \u4e2d')")
        self.assertEqual(db.execute("PRAGMA encoding").fetchone()[0], "UTF-16le")
        self.assertEqual(db.execute("SELECT city_hash64(k) FROM t").fetchone()[0],
                         signed(ostrand.city_hash64("h\u00e9llo \u4e2d".encode())))

    def test_random_keys_and_seeds(self):
        generator = random.Random(20270104)
        for _ in range(300):
            data = generator.randbytes(generator.choice([0, 1, 7, 16, 33, 64, 65, 200, 1500]))
            seed0, seed1 = generator.getrandbits(64), generator.getrandbits(64)
            seed128 = generator.getrandbits(128)
            got = self.db.execute(
                "SELECT city_hash64_with_seed(?1, ?2), city_hash64_with_seeds(?1, ?2, ?3),"
                " city_hash128_with_seed(?1, ?4), city_hash128_with_seed(?1, ?5, ?6)",
                (data, signed(seed0), signed(seed1), blob128(seed128),
                 signed(seed128 & MASK64), signed(seed128 >> 64))).fetchone()
            expected128 = blob128(ostrand.city_hash128_with_seed(data, seed128))
            self.assertEqual(got, (signed(ostrand.city_hash64_with_seed(data, seed0)),
                                   signed(ostrand.city_hash64_with_seeds(data, seed0, seed1)),
                                   expected128, expected128))

    def test_null_in_any_argument_gives_null(self):
        for sql in ["city_hash32(NULL)", "city_hash64(NULL)", "city_hash128(NULL)",
                    "city_hash64_with_seed('a', NULL)", "city_hash64_with_seed(NULL, 1)",
                    "city_hash64_with_seeds('a', 1, NULL)", "city_hash128_with_seed('a', NULL)",
                    "city_hash128_with_seed('a', 1, NULL)"]:
            with self.subTest(sql):
                self.assertIsNone(self.one(f"SELECT {sql}"))

    def test_bad_input_is_an_error(self):
        cases = [("city_hash64(1.5)", "a REAL key has no byte form"),
                 ("city_hash64_with_seed('a', '5')", "a 64-bit seed must be an INTEGER"),
                 ("city_hash64_with_seed('a', 1.0)", "a 64-bit seed must be an INTEGER"),
                 ("city_hash64_with_seeds('a', 1, x'01')", "a 64-bit seed must be an INTEGER"),
                 ("city_hash128_with_seed('a', x'0102')", "a 128-bit seed must be a 16-byte BLOB"),
                 ("city_hash128_with_seed('a', 5)", "a 128-bit seed must be a 16-byte BLOB"),
                 ("city_hash64_with_seed('a')", "wrong number of arguments"),
                 ("city_hash64('a', 1)", "wrong number of arguments")]
        for sql, message in cases:
            with self.subTest(sql):
                with self.assertRaisesRegex(sqlite3.OperationalError, message):
                    self.db.execute(f"SELECT {sql}").fetchone()

    def test_hex_forms_match_ostrandsum(self):
        # printf's %x prints an INTEGER's 64 bits, hex() a BLOB's bytes.
        self.assertEqual(
            self.db.execute("SELECT printf('%08x', city_hash32('')), printf('%016x', city_hash64('')),"
                            " lower(hex(city_hash128('')))").fetchone(),
            (f"{ostrand.city_hash32(b''):08x}", f"{ostrand.city_hash64(b''):016x}",
             f"{ostrand.city_hash128(b''):032x}"))

    def test_deterministic_and_innocuous(self):
        # An index on an expression takes deterministic functions only; with
        # trusted_schema off, a view or a generated column takes innocuous ones only.
        self.db.execute("PRAGMA trusted_schema = OFF")
        self.db.execute("CREATE TABLE t (k TEXT, h INTEGER AS (city_hash64(k)))")
        self.db.execute("CREATE INDEX by_hash ON t (city_hash64_with_seed(k, 7))")
        self.db.execute("CREATE VIEW v AS SELECT k, city_hash128(k) AS h128, city_hash32(k) AS h32 FROM t")
        self.db.executemany("INSERT INTO t (k) VALUES (?)", [(f"key {i}",) for i in range(100)])
        self.assertEqual(self.one("SELECT count(*) FROM t WHERE city_hash64_with_seed(k, 7) = ?",
                                  signed(ostrand.city_hash64_with_seed(b"key 42", 7))), 1)
        plan = " ".join(r[-1] for r in self.db.execute(
            "EXPLAIN QUERY PLAN SELECT k FROM t WHERE city_hash64_with_seed(k, 7) = 5"))
        self.assertIn("by_hash", plan)
        self.assertEqual(self.one("SELECT h FROM t WHERE k = 'key 3'"),
                         signed(ostrand.city_hash64(b"key 3")))
        self.assertEqual(self.one("SELECT h128 FROM v WHERE k = 'key 3'"),
                         blob128(ostrand.city_hash128(b"key 3")))


@unittest.skipUnless(SHELL, "no sqlite3 shell (sqlite3): not tested")
class Shell(unittest.TestCase):
    def shell(self, script, cwd=None):
        return subprocess.run([SHELL, "-batch", ":memory:"], input=script, capture_output=True,
                              text=True, cwd=cwd)

    def test_load_by_name_in_its_folder(self):
        # ".load ./libostrand_sqlite": the suffix and the entry point found by SQLite.
        folder = pathlib.Path(EXTENSION).parent
        result = self.shell(".load ./libostrand_sqlite\n"
                            "SELECT printf('%016x', city_hash64('hello')), lower(hex(city_hash128(x'')));\n",
                            cwd=folder)
        self.assertEqual(result.stderr, "")
        self.assertEqual(result.stdout.strip(),
                         f"{ostrand.city_hash64(b'hello'):016x}|{ostrand.city_hash128(b''):032x}")

    def test_error_reaches_the_shell(self):
        result = self.shell(f".load {EXTENSION}\nSELECT city_hash64_with_seed('a', 'b');\n")
        self.assertIn("a 64-bit seed must be an INTEGER", result.stderr)
        self.assertNotEqual(result.returncode, 0)


if __name__ == "__main__":
    unittest.main()
