# SPDX-License-Identifier: MIT
"""The test server is stopped on every path: after a block that fails, and
when a run that was killed left it running, by the next run."""

import json
import os
import pathlib
import time
import unittest

from pgcluster import Cluster

PG = json.loads(os.environ["OSTRAND_PG"])


def server_pid(cluster):
    return int((cluster.data / "postmaster.pid").read_text().split("\n")[0])


def gone(pid, seconds=10):
    """Whether process `pid` ends within `seconds` (a stopped server's
    postmaster is reaped by the process that started it, not by us)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            return True
        try:
            with open(f"/proc/{pid}/stat") as stat:
                if stat.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return True
        except OSError:
            return True
        time.sleep(0.05)
    return False


class Stopping(unittest.TestCase):
    def cluster(self, name):
        work = pathlib.Path(PG["work"]) / name
        return Cluster(work, PG["pg_bindir"], PG["module"], PG["extension_files"])

    def test_a_failing_block_stops_the_server(self):
        with self.assertRaises(ZeroDivisionError):
            with self.cluster("failing") as cluster:
                pid = server_pid(cluster)
                self.assertEqual(cluster.psql("SELECT 1;"), [["1"]])
                1 / 0
        self.assertTrue(gone(pid))

    def test_a_server_left_running_is_stopped_by_the_next_run(self):
        left = self.cluster("left")
        left.__enter__()
        pid = server_pid(left)
        # The next run in the same work folder, as after a killed test.
        again = Cluster(left.work, PG["pg_bindir"], PG["module"], PG["extension_files"])
        with again as cluster:
            self.assertTrue(gone(pid))
            self.assertEqual(cluster.psql("CREATE EXTENSION ostrand;"
                                          " SELECT ostrand_hex(city_hash64(''));"),
                             [["9ae16a3b2f90404f"]])
            new_pid = server_pid(cluster)
        self.assertTrue(gone(new_pid))


if __name__ == "__main__":
    unittest.main()
