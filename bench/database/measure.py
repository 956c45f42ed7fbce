# SPDX-License-Identifier: MIT
"""The database benchmark: one hash per row over 10^7 rows of 5 to 60 bytes.

PostgreSQL: SELECT sum(city_hash64(k)) FROM t against the server's own
hashtextextended(k, 0) and md5(k), and sum(octet_length(k)) as the floor, on a
server of its own (database/postgresql/tests/pgcluster.py) pinned to one
core, with the table in shared buffers and no parallel workers.  SQLite: the
extension's city_hash64(k) against length(k), the cheapest built-in over the
column, in this process pinned to the same core (total(), as sum() refuses an
overflow).  The queries run in alternation, their order turned each round;
the medians and the ratios to the peers are printed as Markdown.

    bench/database/run.sh [BUILD_DIR [REPORT]]
"""

import argparse
import os
import pathlib
import re
import shutil
import sqlite3
import statistics
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
DATABASE = HERE.parents[1] / "database"
sys.path.insert(0, str(HERE.parent))
sys.path.insert(0, str(DATABASE / "postgresql" / "tests"))
from machine import cpu_model  # noqa: E402  (bench/machine.py)
from pgcluster import Cluster  # noqa: E402  (the server the extension's tests start)

ROWS = 10_000_000
POSTGRES_QUERIES = {
    "city_hash64(k)": "SELECT sum(city_hash64(k)) FROM t",
    "hashtextextended(k, 0)": "SELECT sum(hashtextextended(k, 0)) FROM t",
    "md5(k)": "SELECT count(md5(k)) FROM t",
    "octet_length(k)": "SELECT sum(octet_length(k)) FROM t",
}
SQLITE_QUERIES = {
    "city_hash64(k)": "SELECT total(city_hash64(k)) FROM t",
    "length(k)": "SELECT total(length(k)) FROM t",
}
# Keys of 5 to 60 bytes, every length about as often, from hex digits.
POSTGRES_TABLE = f"""
CREATE TABLE t AS SELECT left(md5(i::text) || md5((-i)::text), (5 + (i::bigint * 7919) % 56)::integer) AS k
  FROM generate_series(1, {ROWS}) i;
VACUUM ANALYZE t;
"""
SQLITE_TABLE = f"""
CREATE TABLE t AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {ROWS})
SELECT substr(hex(randomblob(32)), 1, 5 + (i * 7919) % 56) AS k FROM n;
"""


def rounds_of(queries, rounds, run):
    """The times of each query over `rounds` rounds, the order turned each round."""
    names = list(queries)
    times = {name: [] for name in names}
    for r in range(rounds):
        order = names[r % len(names):] + names[:r % len(names)]
        for name in order:
            times[name].append(run(queries[name]))
    return {name: statistics.median(values) for name, values in times.items()}


def postgres(args, build):
    pg_build = build / "database" / "postgresql"
    extension_files = [DATABASE / "postgresql" / "ostrand.control",
                       DATABASE / "postgresql" / "ostrand--1.0.sql"]
    settings = ["shared_buffers=2GB", "jit=off", "max_parallel_workers_per_gather=0",
                "work_mem=64MB"]
    launcher = ["taskset", "-c", str(args.core)]
    with Cluster(build / "database" / "bench" / "postgresql", args.pg_bindir,
                 pg_build / "lib" / "ostrand.so", extension_files, settings, launcher) as cluster:
        cluster.psql("CREATE EXTENSION ostrand;" + POSTGRES_TABLE)
        size = cluster.psql("SELECT pg_size_pretty(pg_table_size('t')), avg(octet_length(k)),"
                            " version() FROM t")[0]

        def timed(query):
            # The query twice in one session; the second time counts.
            result = subprocess.run(
                [str(pathlib.Path(args.pg_bindir) / "psql"), "-X", "-q", "-A", "-t", "-c",
                 "\\timing on", "-c", query, "-c", query],
                capture_output=True, text=True, env=cluster.environment(), check=True)
            return float(re.findall(r"Time: ([0-9.]+) ms", result.stdout)[-1]) / 1000

        return rounds_of(POSTGRES_QUERIES, args.rounds, timed), size


def sqlite(args, build):
    work = build / "database" / "bench" / "sqlite"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    os.sched_setaffinity(0, {args.core})
    db = sqlite3.connect(str(work / "bench.sqlite"))
    db.enable_load_extension(True)
    db.load_extension(str(build / "database" / "sqlite" / "libostrand_sqlite.so"))
    db.execute("PRAGMA cache_size = -2000000")
    db.executescript(SQLITE_TABLE)
    db.execute("SELECT count(*) FROM t").fetchone()

    def timed(query):
        start = time.perf_counter()
        db.execute(query).fetchone()
        return time.perf_counter() - start

    return rounds_of(SQLITE_QUERIES, args.rounds, timed)


def table(title, medians, peers):
    lines = [f"| {title} | median (s) | " + " | ".join(f"÷ {p}" for p in peers) + " |",
             "|---|---|" + "---|" * len(peers)]
    for name, seconds in medians.items():
        ratios = " | ".join(f"{seconds / medians[p]:.2f}" for p in peers)
        lines.append(f"| `{name}` | {seconds:.3f} | {ratios} |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--pg-bindir", default="/usr/lib/postgresql/15/bin")
    parser.add_argument("--core", type=int, default=3)
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    pg, (size, average, version) = postgres(args, build)
    lite = sqlite(args, build)
    pg_ratio = pg["city_hash64(k)"] / pg["hashtextextended(k, 0)"]
    md5_ratio = pg["city_hash64(k)"] / pg["md5(k)"]
    lite_ratio = lite["city_hash64(k)"] / lite["length(k)"]
    report = f"""# Database benchmark

One hash per row over a table of {ROWS:,} keys of 5 to 60 bytes ({float(average):.1f} on
average), written by `bench/database/run.sh` (`bench/database/measure.py`) on
{time.strftime("%Y-%m-%d", time.gmtime())}.

- CPU: {cpu_model()}, one core (`taskset -c {args.core}`) for the server and for SQLite
- {version.split(",")[0]}, table {size}, in shared buffers, no parallel workers, JIT off
- SQLite {sqlite3.sqlite_version}, the table in a file in the page cache
- each query {args.rounds} times in alternation with its peers (the order turned each
  round; PostgreSQL's time is the second run in one session); medians

## PostgreSQL

{table("query over t", pg, ["hashtextextended(k, 0)", "md5(k)"])}

`sum(city_hash64(k))` takes {pg_ratio:.2f} times the time of the server's own
`hashtextextended(k, 0)` (goal: at most 1.3) and {md5_ratio:.2f} times that of `md5(k)`
(goal: below 1). `octet_length(k)` is the floor: the scan and the aggregate alone.

## SQLite

{table("query over t", lite, ["length(k)"])}

`total(city_hash64(k))` takes {lite_ratio:.2f} times the time of `total(length(k))`, the
cheapest built-in over the column, which counts each key's characters (`total`, as `sum`
stops at an overflow of the 64-bit values; SQLite 3.40 has no `octet_length`).
"""
    pathlib.Path(args.out).write_text(report)
    sys.stdout.write(report)


if __name__ == "__main__":
    main()
