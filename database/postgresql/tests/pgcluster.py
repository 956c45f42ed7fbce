# SPDX-License-Identifier: MIT
"""A PostgreSQL server of the test's own, with the extension built in this tree.

The server's programs are copied from the system's installation into a tree
in the work folder, beside links to the system's libraries and shared files
and the extension's files from the build: a PostgreSQL server finds its
libraries and extensions relative to its own program, so the server started
from the copy loads the extension from the build tree and nothing is
installed into the system.

The server runs as the user running the test, or as `nobody` when that is
root (which PostgreSQL refuses), with its data folder in the work folder and
its socket in a folder of that user's alone.  `Cluster` is a context manager:
the server is stopped when the block ends, also when the block fails, and a
server left behind by an earlier run that was killed is stopped first.
"""

import os
import pathlib
import pwd
import shutil
import stat
import subprocess
import tempfile

SERVER_PROGRAMS = ("postgres", "initdb", "pg_ctl")
SUPERUSER = "regress"
PORT = 5432
# A Unix socket's path has room for 107 bytes; the socket's own name takes 14.
SOCKET_PATH_ROOM = 90


class ClusterError(Exception):
    pass


def _server_account():
    """The uid and gid the server runs as, or None for the current user."""
    if os.geteuid() != 0:
        return None
    account = pwd.getpwnam("nobody")
    return account.pw_uid, account.pw_gid


def _reachable_by_others(path):
    """Whether every folder above `path` lets other users through."""
    for parent in pathlib.Path(path).resolve().parents:
        if not parent.stat().st_mode & stat.S_IXOTH:
            return False
    return True


class Cluster:
    def __init__(self, work, pg_bindir, module, extension_files, settings=(), launcher=()):
        """`settings` are more server settings (name=value), `launcher` a command
        prefix for the server (taskset, for instance)."""
        self.settings = list(settings)
        self.launcher = list(launcher)
        self.work = pathlib.Path(work).resolve()
        self.pg_bindir = pathlib.Path(pg_bindir)
        self.module = pathlib.Path(module)
        self.extension_files = [pathlib.Path(f) for f in extension_files]
        self.account = _server_account()
        self._scratch = None

    # The tree: <root>/lib/postgresql/15/bin beside <root>/share/postgresql/15,
    # the same relative places as the system's own bindir and sharedir.
    def _pg_config(self, option):
        return subprocess.run([str(self.pg_bindir / "pg_config"), option], check=True,
                              capture_output=True, text=True).stdout.strip()

    def _make_tree(self, base):
        system = {name: pathlib.Path(self._pg_config("--" + name))
                  for name in ("bindir", "sharedir", "pkglibdir")}
        prefix = pathlib.Path(os.path.commonpath([str(p) for p in system.values()]))
        self.root = base / "root"
        shutil.rmtree(self.root, ignore_errors=True)
        mine = {name: self.root / path.relative_to(prefix) for name, path in system.items()}
        for folder in mine.values():
            folder.mkdir(parents=True)
        for program in SERVER_PROGRAMS:
            shutil.copy2(system["bindir"] / program, mine["bindir"] / program)
        for entry in system["pkglibdir"].iterdir():
            (mine["pkglibdir"] / entry.name).symlink_to(entry)
        shutil.copy2(self.module, mine["pkglibdir"] / self.module.name)
        for entry in system["sharedir"].iterdir():
            if entry.name != "extension":
                (mine["sharedir"] / entry.name).symlink_to(entry)
        extension = mine["sharedir"] / "extension"
        extension.mkdir()
        for entry in (system["sharedir"] / "extension").iterdir():
            (extension / entry.name).symlink_to(entry)
        for entry in self.extension_files:
            shutil.copy2(entry, extension / entry.name)
        self.bindir = mine["bindir"]

    def _as_server(self, command, **options):
        if self.account is not None:
            options.update(user=self.account[0], group=self.account[1], extra_groups=[])
        return subprocess.run([str(c) for c in command], capture_output=True, text=True,
                              cwd=str(self.run), **options)

    def _private_folder(self, path):
        path.mkdir(mode=0o700)
        if self.account is not None:
            os.chown(path, *self.account)

    def _stop_earlier_server(self):
        if (self.data / "postmaster.pid").exists():
            self._as_server([self.bindir / "pg_ctl", "-D", self.data, "-m", "immediate",
                             "-w", "stop"])

    def __enter__(self):
        self.work.mkdir(parents=True, exist_ok=True)
        base = self.work
        if self.account is not None and not _reachable_by_others(base):
            # The server's user cannot reach the build tree: the server's
            # programs and files go into a folder under the temporary folder
            # that others may pass through but not list.
            self._scratch = pathlib.Path(tempfile.mkdtemp(prefix="ostrand-pg-"))
            os.chmod(self._scratch, 0o711)
            base = self._scratch
        self._make_tree(base)
        self.run = base / "run"
        self.data = self.run / "data"
        if self.run.exists():
            self._stop_earlier_server()
            shutil.rmtree(self.run)
        self.run.mkdir(parents=True)
        if self.account is not None:
            os.chown(self.run, *self.account)
        self.socket = self.run / "socket"
        if len(str(self.socket)) > SOCKET_PATH_ROOM:
            if self._scratch is None:
                self._scratch = pathlib.Path(tempfile.mkdtemp(prefix="ostrand-pg-"))
                os.chmod(self._scratch, 0o711)
            self.socket = self._scratch / "socket"
        self._private_folder(self.socket)
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self):
        initdb = self._as_server([self.bindir / "initdb", "-D", self.data, "-U", SUPERUSER,
                                  "--auth=trust", "--no-sync", "-E", "UTF8",
                                  "--locale=C.UTF-8"])
        if initdb.returncode != 0:
            raise ClusterError("initdb failed:\n" + initdb.stdout + initdb.stderr)
        settings = ["-c listen_addresses=''", f"-c unix_socket_directories='{self.socket}'",
                    "-c fsync=off", "-c max_worker_processes=8",
                    "-c max_parallel_workers=8", "-c max_parallel_workers_per_gather=4"]
        settings += [f"-c {setting}" for setting in self.settings]
        start = self._as_server([*self.launcher, self.bindir / "pg_ctl", "-D", self.data, "-l",
                                 self.run / "server.log", "-o", " ".join(settings), "-w",
                                 "start"])
        if start.returncode != 0:
            log = (self.run / "server.log")
            text = log.read_text(errors="replace") if log.exists() else ""
            raise ClusterError("the server did not start:\n" + start.stdout + start.stderr + text)

    def __exit__(self, *exception):
        stop = self._as_server([self.bindir / "pg_ctl", "-D", self.data, "-m", "fast", "-w",
                                "stop"])
        if stop.returncode != 0:
            self._as_server([self.bindir / "pg_ctl", "-D", self.data, "-m", "immediate", "-w",
                             "stop"])
        if self._scratch is not None:
            shutil.rmtree(self._scratch, ignore_errors=True)
        return False

    def environment(self):
        """The environment of a client of this server (psql, pg_regress)."""
        env = dict(os.environ)
        env.update(PGHOST=str(self.socket), PGPORT=str(PORT), PGUSER=SUPERUSER,
                   PGDATABASE="postgres")
        return env

    def psql(self, sql, database="postgres"):
        """The rows `sql` gives, each a list of its columns' texts."""
        result = subprocess.run(
            [str(self.pg_bindir / "psql"), "-X", "-q", "-A", "-t", "-F", "\t", "-v",
             "ON_ERROR_STOP=1", "-d", database, "-f", "-"],
            input=sql, capture_output=True, text=True, env=self.environment())
        if result.returncode != 0:
            raise ClusterError("psql failed: " + result.stderr)
        return [line.split("\t") for line in result.stdout.splitlines()]
