# SPDX-License-Identifier: MIT
"""ostrandsum as a user runs it: results, lists, options and faults.

Run by ctest, one entry per class, with the program and what the build
knows in the environment; each has a default for a run by hand from this
folder (python3 -m unittest test_ostrandsum.CheckLists) after the release
preset's build:
  OSTRANDSUM           the command that starts the program, a JSON list
                       (an emulator's words first, in cross builds)
  OSTRANDSUM_VECTORS   the published vectors (CityHashVectors.json)
  OSTRANDSUM_WORK      a folder for the test files
  OSTRANDSUM_SYSTEM    "posix" or "windows"
  OSTRANDSUM_BITS      the program's pointer size, 32 or 64
  OSTRANDSUM_CHANGE    a preloadable library that changes a file as soon as
                       it is first read at an offset, or empty where it
                       cannot be preloaded
  OSTRANDSUM_FAKE      a preloadable library that shows the program a file
                       as a block device, or every file system as small, or
                       empty where it cannot be preloaded
  OSTRANDSUM_LARGE     1 where inputs of gigabytes are tested (optimised
                       builds), else 0
  OSTRANDSUM_SANITIZED 1 in a build with sanitizers, whose runtime cannot run
                       under limits of address space and threads, else 0
"""

import hashlib
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

try:
    import pty
    import resource
except ImportError:  # Windows
    pty = resource = None

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "vectors"))
from published_vectors import generate_buffer  # noqa: E402
RELEASE = os.path.join(SOURCE, "build", "release")
PROGRAM = json.loads(os.environ.get("OSTRANDSUM") or
                     json.dumps([os.path.join(RELEASE, "bin", "ostrandsum")]))
VECTORS = os.environ.get("OSTRANDSUM_VECTORS") or os.path.join(SOURCE, "docs", "vectors",
                                                               "CityHashVectors.json")
SYSTEM = os.environ.get("OSTRANDSUM_SYSTEM", "windows" if os.name == "nt" else "posix")
BITS = int(os.environ.get("OSTRANDSUM_BITS", "64"))
CHANGE = os.environ.get("OSTRANDSUM_CHANGE",
                        os.path.join(RELEASE, "bin", "libostrandsum_change_on_read.so"))
CHANGE = CHANGE if CHANGE and os.path.exists(CHANGE) else ""
FAKE = os.environ.get("OSTRANDSUM_FAKE", os.path.join(RELEASE, "bin", "libostrandsum_fake_system.so"))
FAKE = FAKE if FAKE and os.path.exists(FAKE) else ""
WORK = os.environ.get("OSTRANDSUM_WORK", tempfile.gettempdir())
LARGE = os.environ.get("OSTRANDSUM_LARGE", "1") == "1"
SANITIZED = os.environ.get("OSTRANDSUM_SANITIZED", "0") == "1"
limits_untestable = unittest.skipIf(SANITIZED, "the sanitizers' runtime needs address space "
                                    "and a thread of its own")
ENV = dict(os.environ, LC_ALL="C.UTF-8")


def run(args, cwd, stdin=b"", env=None, **kwargs):
    """Runs the program; returns (exit code, stdout, stderr) as bytes."""
    done = subprocess.run(PROGRAM + list(args), cwd=cwd, input=stdin, capture_output=True,
                          env=env or ENV, check=False, **kwargs)
    return done.returncode, done.stdout, done.stderr


class Folder(unittest.TestCase):
    """Each test in a fresh folder of its own."""

    def setUp(self):
        os.makedirs(WORK, exist_ok=True)
        self.dir = tempfile.mkdtemp(dir=WORK)
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data.encode() if isinstance(data, str) else data)
        return path

    def run_ok(self, *args, stdin=b""):
        code, out, err = run(args, self.dir, stdin)
        self.assertEqual((code, err), (0, b""), args)
        return out.decode()

    def digest(self, name, *options):
        return self.run_ok(*options, "--", name).split(" ")[0].lstrip("\\")


class PublishedVectors(Folder):
    def test_every_row_through_every_function_and_seed_option(self):
        with open(VECTORS, encoding="utf-8") as f:
            vectors = json.load(f)
        rows = vectors["rows"]
        buffer = generate_buffer(vectors["buffer"], max(r["offset"] + r["length"] for r in rows))
        names = []
        for number, row in enumerate(rows):
            names.append(f"row{number:03}")
            self.write(names[-1], buffer[row["offset"]:row["offset"] + row["length"]])
        seeds = rows[0]["seeds"]
        self.assertTrue(all(r["seeds"] == seeds for r in rows), "one set of seeds for all rows")
        seed = int(seeds["CityHash64WithSeed"], 16)
        pair = [int(s, 16) for s in seeds["CityHash64WithSeeds"]]
        low, high = (int(s, 16) for s in seeds["CityHash128WithSeed"])

        def hex128(value):
            return value[1][2:] + value[0][2:]

        def hex_plain(value):
            return value[2:]

        cases = [
            (["-a", "32"], "CityHash32", hex_plain),
            ([], "CityHash64", hex_plain),
            (["-a", "CityHash64", "-j1"], "CityHash64", hex_plain),
            (["--seed", str(seed)], "CityHash64WithSeed", hex_plain),
            (["--seed", hex(seed)], "CityHash64WithSeed", hex_plain),
            (["--seeds", f"{pair[0]},{pair[1]:#x}"], "CityHash64WithSeeds", hex_plain),
            (["-a", "128"], "CityHash128", hex128),
            (["-a", "CityHash128", "-j3"], "CityHash128", hex128),
            (["-a", "128", "--seed", f"{low:#x},{high:#x}"], "CityHash128WithSeed", hex128),
            (["-a", "128", "--seed", f"{high:016x}{low:016x}"], "CityHash128WithSeed", hex128),
            (["-a", "128", "--seed", f"{(high << 64) | low:#x}"], "CityHash128WithSeed", hex128),
            (["-a", "128", "--seed", str((high << 64) | low)], "CityHash128WithSeed", hex128),
        ]
        for options, function, form in cases:
            with self.subTest(options=options):
                expected = "".join(f"{form(r[function])}  {n}\n" for r, n in zip(rows, names))
                self.assertEqual(self.run_ok(*options, *names), expected)

    def test_128_bit_value_is_printed_high_half_first(self):
        # The published CityHash128 of the empty input is [low, high] =
        # [0x3df09dfc64c09a2b, 0x3cb540c392e51e29]: printed as one 128-bit
        # number, the high half comes first.
        self.write("empty", b"")
        self.assertEqual(self.run_ok("-a", "128", "empty"),
                         "3cb540c392e51e293df09dfc64c09a2b  empty\n")
        self.assertEqual(self.run_ok("-a", "128", "--tag", "-", stdin=b""),
                         "CityHash128 (-) = 3cb540c392e51e293df09dfc64c09a2b\n")


class OutputForms(Folder):
    def test_forms_of_the_result_line(self):
        self.write("a", "a")
        self.write("sub/c", "c")
        h = self.digest("a")
        c = self.digest("sub/c")
        # Windows reads a backslash as a folder separator, elsewhere it is part of the name.
        backslashed = "sub\\c" if SYSTEM == "windows" else "x\\y"
        if SYSTEM != "windows":
            self.write(backslashed, "c")
        cases = [
            (["a"], f"{h}  a\n"),
            (["--tag", "a"], f"CityHash64 (a) = {h}\n"),
            (["--tag", "--seed", "1", "a"], f"CityHash64WithSeed (a) = {self.digest('a', '--seed', '1')}\n"),
            (["-z", "a", "a"], f"{h}  a\0{h}  a\0"),
            (["--zero", "--tag", "a"], f"CityHash64 (a) = {h}\0"),
            ([backslashed], f"\\{c}  {backslashed.replace(chr(92), chr(92) * 2)}\n"),
            (["--tag", backslashed], f"\\CityHash64 ({backslashed.replace(chr(92), chr(92) * 2)}) = {c}\n"),
            (["-z", backslashed], f"{c}  {backslashed}\0"),
            (["-", "a"], f"{h}  -\n{h}  a\n"),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertEqual(self.run_ok(*args, stdin=b"a"), expected)

    @unittest.skipIf(SYSTEM == "windows", "Windows names hold no newline")
    def test_names_with_newline_and_carriage_return_are_escaped(self):
        self.write("n\nl\r", "a")
        self.write("a", "a")
        h = self.digest("a")
        self.assertEqual(self.run_ok("n\nl\r"), f"\\{h}  n\\nl\\r\n")

    def test_unicode_names_in_arguments_and_lists(self):
        name = "Ünïcødé-漢字-😀.txt"
        self.write(name, "unicode")
        line = self.run_ok(name)
        self.assertTrue(line.endswith(f"  {name}\n"), line)
        self.write("list", line.replace("\n", "\r\n"))
        self.assertEqual(self.run_ok("-c", "list"), f"{name}: OK\n")

    def test_help_and_version(self):
        help_text = self.run_ok("--help")
        self.assertTrue(help_text.startswith("Usage: ostrandsum [OPTION]... [FILE]...\n"))
        self.assertIn("high 64-bit half first", help_text)
        self.assertEqual(self.run_ok("-h"), help_text)
        self.assertRegex(self.run_ok("--version"), r"^ostrandsum \(Ostrand\) \d+\.\d+\.\d+\n$")


class UsageErrors(Folder):
    def test_each_is_one_line_naming_the_option_with_exit_code_2(self):
        self.write("a", "a")
        cases = [
            (["-a", "32", "--seed", "1", "a"], "--seed"),
            (["--seed", "0x10000000000000000", "a"], "--seed"),
            (["--seed", "18446744073709551616", "a"], "--seed"),
            (["--seed", "-1", "a"], "--seed"),
            (["-a", "128", "--seed", "0x1" + "0" * 32, "a"], "--seed"),
            (["-a", "128", "--seed", "1,0x10000000000000000", "a"], "--seed"),
            (["--seeds", "1", "a"], "--seeds"),
            (["-a", "128", "--seeds", "1,2", "a"], "--seeds"),
            (["--seed", "1", "--seeds", "1,2", "a"], "--seed"),
            (["-a", "256", "a"], "--algorithm"),
            (["-a"], "'a'"),
            (["-j", "0", "a"], "--jobs"),
            (["--jobs=x", "a"], "--jobs"),
            (["-j", "0x4", "a"], "--jobs"),
            (["-j", "0X4", "a"], "--jobs"),
            (["--quiet", "a"], "--quiet"),
            (["--strict", "a"], "--strict"),
            (["-c", "--tag", "a"], "--tag"),
            (["-c", "-z", "a"], "--zero"),
            (["-a", "128", "--seed", "x", "a"], "32 hex digits"),
            (["--frobnicate"], "--frobnicate"),
            (["-q"], "'q'"),
            (["--s", "a"], "--s"),
        ]
        for args, option in cases:
            with self.subTest(args=args):
                code, out, err = run(args, self.dir)
                self.assertEqual((code, out), (2, b""))
                self.assertEqual(err.count(b"\n"), 1, err)
                self.assertTrue(err.startswith(b"ostrandsum: "), err)
                self.assertIn(option.encode(), err)

    def test_binary_and_text_modes_are_taken_and_change_nothing(self):
        self.write("a", "a\r\n")
        plain = self.run_ok("a")
        for option in ("-b", "-t", "--binary", "--text", "-bt"):
            with self.subTest(option=option):
                self.assertEqual(self.run_ok(option, "a"), plain)
        self.write("list", plain)
        self.assertEqual(self.run_ok("-c", "-b", "list"), "a: OK\n")

    def test_long_options_take_unique_abbreviations_and_bundles(self):
        self.write("a", "a")
        h = self.digest("a", "-a", "32")
        self.assertEqual(self.run_ok("--algo=32", "--ta", "a"), f"CityHash32 (a) = {h}\n")
        self.assertEqual(self.run_ok("-za32", "a"), f"{h}  a\0")
        self.assertEqual(self.run_ok("-a", "32", "--", "a"), f"{h}  a\n")


def missing_message(folder):
    """The system's message for a name that does not exist, as the program reports it."""
    code, _, err = run(["no-such-file"], folder)
    assert code == 1, err
    return err.decode().removeprefix("ostrandsum: no-such-file: ").rstrip("\n")


class CheckLists(Folder):
    # Each case: list text, options, expected stdout, expected stderr, exit
    # code.  In list texts and expectations {a} and {b} stand for the hashes
    # of files a and b, {A} for that of a in upper case, {t} for the tag of
    # a 64-bit result, {missing} for the system's message for a missing file.
    # The cases marked "same" are run through sha256sum too, which must give
    # the same output with its own name and tag.
    CASES = [
        ("good", "same", "{a}  a\n{b}  b\n", [], "a: OK\nb: OK\n", "", 0),
        ("good BSD", "same", "{t} (a) = {a}\n{t} (b) = {b}\n", [], "a: OK\nb: OK\n", "", 0),
        ("CR LF", "same", "{a}  a\r\n{t} (b) = {b}\r\n", [], "a: OK\nb: OK\n", "", 0),
        ("upper case, binary mark", "same", "{A} *a\n{b}  b\n", [], "a: OK\nb: OK\n", "", 0),
        ("one space, then two", "same", "{a} a\n{b}  b\n", [], "a: OK\n b: FAILED open or read\n",
         "ostrandsum: ' b': {missing}\nostrandsum: WARNING: 1 listed file could not be read\n", 1),
        ("names quoted in messages", "same", "{a}  it's gone\n", [],
         "it's gone: FAILED open or read\n",
         "ostrandsum: \"it's gone\": {missing}\n"
         "ostrandsum: WARNING: 1 listed file could not be read\n", 1),
        ("a NUL ends a name", "same", "{a}  a\0\r/usr/bin/sudo\n", [], "a: OK\n", "", 0),
        ("one space after two", "same", "{a}  a\n{b} b\n", [], "a: OK\n",
         "ostrandsum: WARNING: 1 line is improperly formatted\n", 0),
        ("comments and blank lines", "same", "# made by hand\n\n{a}  a\n", [], "a: OK\n", "", 0),
        ("blanks only", "same", "{a}  a\n  \n", [], "a: OK\n",
         "ostrandsum: WARNING: 1 line is improperly formatted\n", 0),
        ("mismatch", "same", "{b}  a\n{b}  b\n", [], "a: FAILED\nb: OK\n",
         "ostrandsum: WARNING: 1 computed checksum did NOT match\n", 1),
        ("mismatches", "same", "{b}  a\n{a}  b\n", [], "a: FAILED\nb: FAILED\n",
         "ostrandsum: WARNING: 2 computed checksums did NOT match\n", 1),
        ("missing", "same", "{a}  a\n{a}  gone\n", [], "a: OK\ngone: FAILED open or read\n",
         "ostrandsum: gone: {missing}\nostrandsum: WARNING: 1 listed file could not be read\n", 1),
        ("missing ignored", "same", "{a}  a\n{a}  gone\n", ["--ignore-missing"], "a: OK\n", "", 0),
        ("nothing verified", "same", "{a}  gone\n", ["--ignore-missing"], "",
         "ostrandsum: list: no file was verified\n", 1),
        ("malformed", "same", "{a}  a\nnot a checksum\n", [], "a: OK\n",
         "ostrandsum: WARNING: 1 line is improperly formatted\n", 0),
        ("malformed, strict", "same", "{a}  a\nnot a checksum\n", ["--strict"], "a: OK\n",
         "ostrandsum: WARNING: 1 line is improperly formatted\n", 1),
        ("malformed, warn", "same", "{a}  a\nnot a checksum\nnor this\n", ["--warn"], "a: OK\n",
         "ostrandsum: list: 2: improperly formatted CityHash checksum line\n"
         "ostrandsum: list: 3: improperly formatted CityHash checksum line\n"
         "ostrandsum: WARNING: 2 lines are improperly formatted\n", 0),
        ("only malformed", "same", "junk\n", [], "",
         "ostrandsum: list: no properly formatted checksum lines found\n", 1),
        ("quiet", "same", "{a}  a\n{a}  b\n", ["--quiet"], "b: FAILED\n",
         "ostrandsum: WARNING: 1 computed checksum did NOT match\n", 1),
        ("status", "same", "{a}  a\n{a}  b\njunk\n", ["--status"], "", "", 1),
        ("status, then warn", "same", "{a}  a\njunk\n", ["--status", "--warn"], "a: OK\n",
         "ostrandsum: list: 2: improperly formatted CityHash checksum line\n"
         "ostrandsum: WARNING: 1 line is improperly formatted\n", 0),
        ("status, missing", "same", "{a}  gone\n", ["--status"], "",
         "ostrandsum: gone: {missing}\n", 1),
        ("bad escape", "same", "\\{a}  a\\q\n{a}  a\n", [], "a: OK\n",
         "ostrandsum: WARNING: 1 line is improperly formatted\n", 0),
        ("wrong length", "own", "{a}0  a\n", [], "",
         "ostrandsum: list: no properly formatted checksum lines found\n", 1),
        ("mixed widths and tags", "own",
         "{a32}  a\nCityHash128 (b) = {b128}\n{a}  a\nCityHash32 (b) = {b32}\n", [],
         "a: OK\nb: OK\na: OK\nb: OK\n", "", 0),
        ("seeded", "own", "{a5}  a\nCityHash64WithSeed (a) = {a5}\n", ["--seed", "5"],
         "a: OK\na: OK\n", "", 0),
        ("seeded tag needs its seed", "own", "CityHash64WithSeed (a) = {a5}\n{a}  a\n", [],
         "a: OK\n", "ostrandsum: list: 1: CityHash64WithSeed line needs the seed it was made "
         "with (--seed)\nostrandsum: WARNING: 1 line is improperly formatted\n", 0),
        ("only seeded tags, no seed", "own", "CityHash128WithSeed (a) = {a5}{a5}\n", [], "",
         "ostrandsum: list: 1: CityHash128WithSeed line needs the seed it was made with "
         "(-a 128 --seed)\nostrandsum: list: no properly formatted checksum lines found\n", 1),
        ("seed of another width", "own", "{a5}  a\n{b32}  b\n", ["--seed", "5"],
         "a: OK\nb: OK\n", "", 0),
    ]

    def setUp(self):
        super().setUp()
        self.write("a", "alpha\n")
        self.write("b", "bravo\n")
        self.missing = missing_message(self.dir)

    def ours(self):
        h = {name: self.digest(name) for name in "ab"}
        return {
            "a": h["a"], "b": h["b"], "A": h["a"].upper(), "t": "CityHash64",
            "a32": self.digest("a", "-a", "32"), "b32": self.digest("b", "-a", "32"),
            "b128": self.digest("b", "-a", "128"), "a5": self.digest("a", "--seed", "5"),
            "missing": self.missing,
        }

    def check(self, program, values, text, options):
        self.write("list", text.format(**values))
        done = subprocess.run(program + ["-c", *options, "list"], cwd=self.dir,
                              capture_output=True, env=ENV, check=False)
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def test_table_of_lists(self):
        values = self.ours()
        for name, _, text, options, out, err, code in self.CASES:
            with self.subTest(name):
                self.assertEqual(self.check(PROGRAM, values, text, options),
                                 (code, out, err.format(**values)))

    @unittest.skipIf(SYSTEM == "windows" or shutil.which("sha256sum") is None,
                     "needs coreutils' sha256sum beside the program")
    def test_same_output_as_sha256sum_on_the_same_lists(self):
        values = {"missing": self.missing, "t": "SHA256"}
        for name in "ab":
            with open(os.path.join(self.dir, name), "rb") as f:
                values[name] = hashlib.sha256(f.read()).hexdigest()
        values["A"] = values["a"].upper()
        for name, kind, text, options, _, _, _ in self.CASES:
            if kind != "same":
                continue
            with self.subTest(name):
                code, out, err = self.check(["sha256sum"], values, text, options)
                err = err.replace("sha256sum", "ostrandsum").replace("SHA256", "CityHash")
                self.assertEqual(self.check(PROGRAM, self.ours(), text, options), (code, out, err))

    @unittest.skipIf(SYSTEM == "windows", "Windows names hold no backslash or newline")
    def test_escaped_names(self):
        self.write("x\\y", "alpha\n")
        self.write("n\nl", "alpha\n")
        listing = self.run_ok("x\\y", "n\nl", "--tag", "n\nl")
        self.assertEqual(listing.count("\n"), 3)
        self.write("list", listing)
        # As coreutils does, a name is shown escaped only when it holds a newline.
        self.assertEqual(self.run_ok("-c", "list"), "x\\y: OK\n\\n\\nl: OK\n\\n\\nl: OK\n")

    def test_lists_from_standard_input_and_several_lists(self):
        values = self.ours()
        self.write("list", "{a}  a\n".format(**values))
        self.assertEqual(self.run_ok("-c", "list", "-", stdin="{b}  b\n".format(**values).encode()),
                         "a: OK\nb: OK\n")
        code, out, err = run(["-c", "list", "gone"], self.dir)
        self.assertEqual((code, out, err.decode()), (1, b"a: OK\n", f"ostrandsum: gone: {self.missing}\n"))

    def test_standard_input_named_in_a_list_read_from_it(self):
        # The list is standard input, so its "-" line can name nothing else:
        # the line is improperly formatted, as sha256sum has it.
        empty = self.run_ok(stdin=b"").split(" ")[0]
        code, out, err = run(["-c", "-"], self.dir, stdin=f"{empty}  -\n".encode())
        self.assertEqual((code, out, err), (1, b"", b"ostrandsum: 'standard input': "
                                                    b"no properly formatted checksum lines found\n"))
        # From a list file, "-" is standard input as ever.
        self.write("list", f"{empty}  -\n")
        self.assertEqual(self.run_ok("-c", "list"), "-: OK\n")

    @unittest.skipIf(SYSTEM == "windows", "Windows names hold no control characters")
    def test_control_characters_in_messages_are_escaped(self):
        values = self.ours()
        self.write("list", "{a}  a\rb:\n".format(**values))
        code, _, err = run(["-c", "list"], self.dir)
        self.assertEqual(code, 1)
        self.assertEqual(err.decode(), f"ostrandsum: 'a'$'\\r''b:': {self.missing}\n"
                         "ostrandsum: WARNING: 1 listed file could not be read\n")

    @unittest.skipIf(SYSTEM == "windows", "select() on a pipe is for POSIX systems")
    def test_a_list_is_checked_as_it_is_read(self):
        # The first line's verdict comes while the rest of the list is still
        # to be written; then a long rest, through the jobs' window.
        values = self.ours()
        line = "{a}  a\n".format(**values).encode()
        child = subprocess.Popen(PROGRAM + ["-c", "-"], cwd=self.dir, stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=ENV)
        try:
            child.stdin.write(line)
            child.stdin.flush()
            ready, _, _ = select.select([child.stdout], [], [], 20)
            self.assertEqual(os.read(child.stdout.fileno(), 4096) if ready else b"", b"a: OK\n")
            out, err = child.communicate(line * 20_000 + b"junk\n", timeout=120)
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
        self.assertEqual((child.returncode, out, err),
                         (0, b"a: OK\n" * 20_000,
                          b"ostrandsum: WARNING: 1 line is improperly formatted\n"))

class Faults(Folder):
    def test_a_folder_and_a_missing_file_among_files(self):
        self.write("a", "a")
        os.mkdir(os.path.join(self.dir, "folder"))
        h = self.digest("a")
        code, out, err = run(["a", "folder", "gone", "a"], self.dir)
        self.assertEqual(code, 1)
        self.assertEqual(out.decode(), f"{h}  a\n{h}  a\n")
        self.assertEqual(err.decode(), "ostrandsum: folder: Is a directory\n"
                         f"ostrandsum: gone: {missing_message(self.dir)}\n")

    @unittest.skipIf(SYSTEM == "windows", "file modes are POSIX")
    def test_an_unreadable_file(self):
        self.write("a", "a")
        locked = self.write("locked", "secret")
        os.chmod(locked, 0)
        prefix = []
        if os.geteuid() == 0:
            if shutil.which("setpriv") is None:
                self.skipTest("running as root, and setpriv is not there to drop privileges")
            os.chmod(self.dir, 0o755)
            prefix = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        done = subprocess.run(prefix + PROGRAM + ["locked", "a"], cwd=self.dir,
                              capture_output=True, env=ENV, check=False)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, b"ostrandsum: locked: Permission denied\n")
        self.assertEqual(done.stdout.decode(), f"{self.digest('a')}  a\n")

    @unittest.skipIf(not CHANGE, "needs a native build whose program takes a preloaded library")
    def test_a_file_changed_while_it_is_hashed(self):
        self.write("a", "a")
        h = self.digest("a")
        env = dict(ENV, LD_PRELOAD=CHANGE,
                   ASAN_OPTIONS="verify_asan_link_order=0:" + ENV.get("ASAN_OPTIONS", ""))
        # Cut by less than a page (its last page stays), or the last byte
        # changed in place.
        for cut, message in (("100", b"file changed size while it was read"),
                             ("0", b"file changed while it was read")):
            for args in (["big", "a"], ["-j1", "big", "a"], ["-j1", "-"]):
                with self.subTest(cut=cut, args=args):
                    big = self.write("big", os.urandom((3 << 20) + 999) + b"z")
                    env.update(OSTRANDSUM_CHANGE_FILE=big, OSTRANDSUM_CHANGE_CUT=cut)
                    with open(big, "rb") as stdin:
                        done = subprocess.run(PROGRAM + args, cwd=self.dir, stdin=stdin,
                                              capture_output=True, env=env, check=False)
                    name = b"-" if "-" in args else b"big"
                    self.assertEqual(done.returncode, 1)
                    self.assertEqual(done.stderr, b"ostrandsum: " + name + b": " + message + b"\n")
                    self.assertEqual(done.stdout.decode(), f"{h}  a\n" if "a" in args else "")

    @unittest.skipIf(not os.path.exists("/dev/full"), "needs /dev/full")
    def test_standard_output_full(self):
        self.write("a", "a")
        with open("/dev/full", "wb") as full:
            done = subprocess.run(PROGRAM + ["a"], cwd=self.dir, stdout=full,
                                  stderr=subprocess.PIPE, env=ENV, check=False)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, b"ostrandsum: write error: No space left on device\n")

    @unittest.skipIf(SYSTEM == "windows", "broken pipes are signalled on POSIX")
    def test_a_broken_pipe(self):
        self.write("a", "a" * 100000)
        for ignored in (False, True):
            with self.subTest(sigpipe_ignored=ignored):
                read_end, write_end = os.pipe()
                os.close(read_end)
                done = subprocess.run(PROGRAM + ["a"] * 2000, cwd=self.dir, stdout=write_end,
                                      stderr=subprocess.PIPE, env=ENV, check=False,
                                      restore_signals=not ignored, timeout=60)
                os.close(write_end)
                if ignored:
                    self.assertEqual(done.returncode, 1)
                    self.assertEqual(done.stderr, b"ostrandsum: write error: Broken pipe\n")
                else:
                    self.assertEqual(done.returncode, -signal.SIGPIPE)

    def test_a_pipe_and_empty_inputs(self):
        # A pipe of a few megabytes stays in a malloc block; a larger one
        # moves to the buffer that grows in place, keeping what it held.
        for size in (3 << 20, (40 << 20) + 5):
            with self.subTest(size=size):
                data = os.urandom(size)
                self.write("data", data)
                expected = self.digest("data")
                self.assertEqual(self.run_ok("-j1", "-", "data", stdin=data),
                                 f"{expected}  -\n{expected}  data\n")
        self.write("empty", b"")
        self.assertEqual(self.run_ok("empty", "-"), self.run_ok(stdin=b"").replace("-", "empty") +
                         self.run_ok(stdin=b""))

    def test_standard_input_named_twice(self):
        # The first takes all there is, the second finds it at its end, as
        # with sha256sum; from a pipe and from a file, with the default jobs.
        data = os.urandom((20 << 20) + 3)
        self.write("data", data)
        expected = self.digest("data")
        empty = self.run_ok(stdin=b"").split(" ")[0]
        for source in ("pipe", "file"):
            with self.subTest(source=source):
                if source == "pipe":
                    code, out, err = run(["-", "-", "data"], self.dir, stdin=data)
                else:
                    with open(os.path.join(self.dir, "data"), "rb") as f:
                        done = subprocess.run(PROGRAM + ["-", "-", "data"], cwd=self.dir,
                                              stdin=f, capture_output=True, env=ENV)
                    code, out, err = done.returncode, done.stdout, done.stderr
                self.assertEqual((code, err), (0, b""))
                self.assertEqual(out.decode(), f"{expected}  -\n{empty}  -\n{expected}  data\n")


@unittest.skipIf(SYSTEM == "windows", "pipes, limits and terminals of POSIX systems")
class Streams(Folder):
    """Endless and slow inputs, and the system's limits."""

    def wait_with_usage(self, child, timeout):
        """Waits for child; returns (exit code, peak RSS in KiB)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid != 0:
                child.returncode = os.waitstatus_to_exitcode(status)
                return child.returncode, usage.ru_maxrss
            time.sleep(0.05)
        child.kill()
        child.wait()
        self.fail("the program did not end in time")

    @limits_untestable
    def test_an_endless_device_in_bounded_memory(self):
        # /dev/zero goes on into a temporary file, in constant memory, until
        # that cannot grow (here a file-size limit); under a limit of address
        # space that no buffer of the whole could fit.
        def limits():
            resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
            resource.setrlimit(resource.RLIMIT_FSIZE, (64 << 20, 64 << 20))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        for args in (["/dev/zero"], ["-"]):
            with self.subTest(args=args):
                with open("/dev/zero", "rb") as zero:
                    child = subprocess.Popen(PROGRAM + args, cwd=self.dir, stdin=zero,
                                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                             env=dict(ENV, TMPDIR=self.dir), preexec_fn=limits)
                code, peak = self.wait_with_usage(child, 60)
                err = child.stderr.read()
                child.stdout.close()
                child.stderr.close()
                self.assertEqual(code, 1)
                self.assertEqual(err, f"ostrandsum: {args[0]}: writing a temporary copy in "
                                      f"{self.dir}: File too large\n".encode())
                self.assertLess(peak, 64 << 10, f"peak {peak} KiB")

    def test_each_line_as_soon_as_it_is_known(self):
        # A FIFO that nobody writes yet holds the program at its open: the
        # line of the file before it must be out by then, into a pipe and
        # onto a terminal.
        self.write("a", "a")
        h = self.digest("a")
        for jobs, terminal in (("-j1", False), ("-j4", False), ("-j4", True)):
            with self.subTest(jobs=jobs, terminal=terminal):
                fifo = os.path.join(self.dir, f"fifo{jobs}{terminal}")
                os.mkfifo(fifo)
                if terminal:
                    reader, writer = pty.openpty()
                else:
                    reader, writer = os.pipe()
                child = subprocess.Popen(PROGRAM + [jobs, "a", os.path.basename(fifo)],
                                         cwd=self.dir, stdout=writer, stderr=subprocess.DEVNULL,
                                         env=ENV)
                os.close(writer)
                try:
                    ready, _, _ = select.select([reader], [], [], 20)
                    first = os.read(reader, 4096) if ready else b""
                    self.assertEqual(first.replace(b"\r\n", b"\n"), f"{h}  a\n".encode())
                finally:
                    with open(fifo, "wb") as f:
                        f.write(b"a")
                    child.wait(timeout=60)
                    os.close(reader)

    def user_of_its_own(self):
        # The process limit counts every process of the user, so the program
        # runs as a user id that nothing else on the machine runs as (not
        # nobody, under which other tests may be running at the same time).
        if os.geteuid() != 0:
            return []
        if shutil.which("setpriv") is None:
            self.skipTest("running as root, and setpriv is not there to drop privileges")
        os.chmod(self.dir, 0o755)
        uid = 1_900_000_000 + os.getpid() % 1_000_000
        return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups"]

    @limits_untestable
    def test_threads_that_cannot_be_started(self):
        # No more processes for the user (root is not held to the limit):
        # no thread can be started, and the program does the work alone.
        prefix = self.user_of_its_own()
        names = ["small", "big", "other"]
        for name, size in zip(names, (1000, 5 << 20, 3000)):
            self.write(name, os.urandom(size))
        expected = "".join(f"{self.digest(n)}  {n}\n" for n in names)
        self.write("list", expected)

        def one_process():
            resource.setrlimit(resource.RLIMIT_NPROC, (1, 1))
        for args in (names, ["-c", "list"]):
            with self.subTest(args=args):
                done = subprocess.run(prefix + PROGRAM + args, cwd=self.dir, capture_output=True,
                                      env=ENV, preexec_fn=one_process, check=False)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertEqual(done.stdout.decode(), expected if args == names else
                                 "small: OK\nbig: OK\nother: OK\n")

    @limits_untestable
    def test_little_address_space(self):
        # Under tight limits of address space some threads or buffers cannot
        # be had: fewer threads, or an error line for that input; never an
        # abort, never a wrong result.
        names = [f"small{i}" for i in range(6)] + ["big"]
        for name in names:
            self.write(name, os.urandom(5 << 20 if name == "big" else 1000))
        lines = {n: f"{self.digest(n)}  {n}\n" for n in names}
        for limit in (48, 64, 96, 160):
            def cap(limit=limit):
                resource.setrlimit(resource.RLIMIT_AS, (limit << 20, limit << 20))
            with self.subTest(limit=limit):
                done = subprocess.run(PROGRAM + ["-j8"] + names, cwd=self.dir,
                                      capture_output=True, env=ENV, preexec_fn=cap, check=False)
                self.assertIn(done.returncode, (0, 1), done.stderr)
                for line in done.stdout.decode().splitlines(keepends=True):
                    self.assertIn(line, lines.values())
                for line in done.stderr.decode().splitlines():
                    self.assertRegex(line, r"^ostrandsum: (small\d|big): memory exhausted$")
                self.assertEqual(len(done.stdout.splitlines()) + len(done.stderr.splitlines()),
                                 len(names))


def kernel_files(paths):
    """Those of `paths` that are here and readable, with their content."""
    found = []
    for path in paths:
        try:
            with open(path, "rb") as f:
                found.append((path, f.read()))
        except OSError:
            pass
    return found


class FileKinds(Folder):
    """Files whose size does not tell their length, and devices."""

    # Files of the kernel's whose content stays the same from read to read:
    # of size 0 (one of several megabytes among them), and of size 4096
    # with a few bytes in them.
    PROC = ["/proc/version", "/proc/sys/kernel/ostype", "/proc/filesystems", "/proc/kallsyms"]
    SYS = ["/sys/devices/system/cpu/online", "/sys/devices/system/cpu/possible",
           "/sys/kernel/mm/transparent_hugepage/enabled"]

    def assert_hashed_as_content(self, files):
        # Under Wine, whose start takes a second, one file and one form.
        emulated = SYSTEM == "windows" and os.name != "nt"
        for path, content in files[:1] if emulated else files:
            with self.subTest(path=path):
                expected = self.run_ok("-", stdin=content).split(" ")[0]
                for options in ([],) if emulated else ([], ["-j1"], ["-a", "128"]):
                    piped = self.run_ok(*options, "-", stdin=content)
                    self.assertEqual(self.run_ok(*options, path), piped.replace("-", path, 1))
                    with open(path, "rb") as f:
                        done = subprocess.run(PROGRAM + options, cwd=self.dir, stdin=f,
                                              capture_output=True, env=ENV)
                    self.assertEqual((done.returncode, done.stderr), (0, b""))
                    self.assertEqual(done.stdout.decode(), piped)
                # A list made from it holds it to its content.
                self.write("list", f"{expected}  {path}\n")
                self.assertEqual(self.run_ok("-c", "list"), f"{path}: OK\n")
                empty = self.run_ok(stdin=b"").split(" ")[0]
                self.write("list", f"{empty}  {path}\n")
                code, out, _ = run(["-c", "list"], self.dir)
                self.assertEqual((code, out.decode()), (1, f"{path}: FAILED\n"))

    # Under Wine too, which opens the host's files as the program's.
    def test_proc_files_of_size_zero_hash_as_their_content(self):
        files = kernel_files(self.PROC)
        if not files:
            self.skipTest("no /proc here")
        self.assertEqual(os.stat(files[0][0]).st_size, 0)
        self.assert_hashed_as_content(files)

    def test_sys_files_shorter_than_their_size_hash_as_their_content(self):
        files = [(p, c) for p, c in kernel_files(self.SYS) if os.stat(p).st_size > len(c)]
        if not files:
            self.skipTest("no file of /sys here is shorter than its size")
        self.assert_hashed_as_content(files)

    @unittest.skipIf(not CHANGE, "needs a native build whose program takes a preloaded library")
    def test_a_small_file_that_really_changes_is_still_reported(self):
        env = dict(ENV, LD_PRELOAD=CHANGE, OSTRANDSUM_CHANGE_CUT="100",
                   ASAN_OPTIONS="verify_asan_link_order=0:" + ENV.get("ASAN_OPTIONS", ""))
        for size in (5000, 300000):
            with self.subTest(size=size):
                small = self.write("small", os.urandom(size))
                env.update(OSTRANDSUM_CHANGE_FILE=small)
                done = subprocess.run(PROGRAM + ["small"], cwd=self.dir, capture_output=True,
                                      env=env, check=False)
                self.assertEqual((done.returncode, done.stdout), (1, b""))
                self.assertEqual(done.stderr,
                                 b"ostrandsum: small: file changed size while it was read\n")

    def disk_image(self):
        # Larger than a stream is held in memory, so that a copy would be
        # made; whole sectors, as a loop device has.
        data = os.urandom((20 << 20) + 1536)
        path = self.write("disk.img", data)
        return path, self.run_ok("-", stdin=data).split(" ")[0]

    def assert_read_in_place(self, device, expected, env):
        # With no folder for temporary files, a copy could not be made.
        env = dict(env, TMPDIR=os.path.join(self.dir, "none"))
        for args in ([device], ["-j1", device, device]):
            with self.subTest(device=device, args=args):
                done = subprocess.run(PROGRAM + args, cwd=self.dir, capture_output=True, env=env)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                names = [a for a in args if not a.startswith("-j")]
                self.assertEqual(done.stdout.decode(),
                                 "".join(f"{expected}  {n}\n" for n in names))
        with open(device, "rb") as f:
            done = subprocess.run(PROGRAM, cwd=self.dir, stdin=f, capture_output=True, env=env)
        self.assertEqual((done.returncode, done.stderr, done.stdout.decode()),
                         (0, b"", f"{expected}  -\n"))

    @unittest.skipIf(not FAKE, "needs a native build whose program takes a preloaded library")
    def test_a_block_device_is_read_in_place(self):
        path, expected = self.disk_image()
        env = dict(ENV, LD_PRELOAD=FAKE, OSTRANDSUM_FAKE_DEVICE=path,
                   ASAN_OPTIONS="verify_asan_link_order=0:" + ENV.get("ASAN_OPTIONS", ""))
        self.assert_read_in_place(path, expected, env)

    @unittest.skipIf(SYSTEM == "windows", "loop devices of Linux")
    def test_a_loop_device_is_read_in_place(self):
        if os.geteuid() != 0 or shutil.which("losetup") is None:
            self.skipTest("making a loop device needs root and losetup")
        path, expected = self.disk_image()
        made = subprocess.run(["losetup", "--find", "--show", "--read-only", path],
                              capture_output=True, check=False)
        if made.returncode != 0:
            self.skipTest("no loop device can be made here: " + made.stderr.decode().strip())
        device = made.stdout.decode().strip()
        self.addCleanup(subprocess.run, ["losetup", "--detach", device], check=False)
        self.assert_read_in_place(device, expected, ENV)

    def assert_spill_stops(self, env, limits=None):
        message = (f"writing a temporary copy in {self.dir}: stopped, as its file system would "
                   "have less than 64 MiB free (TMPDIR chooses the folder)\n")
        for name in ("/dev/zero", "-"):
            with self.subTest(name=name):
                source = subprocess.Popen(["cat", "/dev/zero"], stdout=subprocess.PIPE)
                done = subprocess.run(PROGRAM + [name], cwd=self.dir, stdin=source.stdout,
                                      capture_output=True, env=env, preexec_fn=limits,
                                      timeout=120, check=False)
                source.stdout.close()
                source.kill()
                source.wait()
                self.assertEqual((done.returncode, done.stdout), (1, b""))
                self.assertEqual(done.stderr.decode(), f"ostrandsum: {name}: {message}")

    @unittest.skipIf(not FAKE, "needs a native build whose program takes a preloaded library")
    def test_an_endless_input_stops_before_its_file_system_is_full(self):
        # A file system of 256 MiB as the program sees it; the limit of file
        # size keeps a program that would fill it from filling this disk.
        def limits():
            resource.setrlimit(resource.RLIMIT_FSIZE, (512 << 20, 512 << 20))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        env = dict(ENV, TMPDIR=self.dir, LD_PRELOAD=FAKE, OSTRANDSUM_FAKE_FREE=str(256 << 20),
                   ASAN_OPTIONS="verify_asan_link_order=0:" + ENV.get("ASAN_OPTIONS", ""))
        self.assert_spill_stops(env, limits)

    @unittest.skipIf(SYSTEM == "windows", "a tmpfs of Linux")
    def test_an_endless_input_against_a_small_tmpfs(self):
        if os.geteuid() != 0 or shutil.which("mount") is None:
            self.skipTest("mounting a tmpfs needs root and mount")
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=96m,mode=0700", "tmpfs",
                                  self.dir], capture_output=True, check=False)
        if mounted.returncode != 0:
            self.skipTest("no tmpfs can be mounted here: " + mounted.stderr.decode().strip())
        self.addCleanup(subprocess.run, ["umount", self.dir], check=False)
        self.assert_spill_stops(dict(ENV, TMPDIR=self.dir))

    @unittest.skipIf(SYSTEM == "windows", "Wine takes its folder for temporary files from its "
                     "own settings")
    def test_spill_messages_name_the_folder(self):
        folder = os.path.join(self.dir, "none")
        code, out, err = run(["-"], self.dir, stdin=os.urandom(17 << 20),
                             env=dict(ENV, TMPDIR=folder))
        self.assertEqual((code, out), (1, b""))
        self.assertEqual(err.decode(), f"ostrandsum: -: creating a temporary file in {folder}: "
                         "No such file or directory\n")


@unittest.skipIf(SYSTEM == "windows", "FIFOs, limits and threads of POSIX systems")
class Budgets(Folder):
    """One bound on memory and threads for the whole process."""

    def peak_of(self, args, fifos=(), limits=None):
        """Runs the program, while `fifos` (pairs of a FIFO and its data) are
        written, through a wrapper that reports its peak RSS; returns (exit
        code, stdout, stderr, peak RSS in KiB)."""
        script = ("import os, resource, subprocess, sys\n"
                  "code = subprocess.call(sys.argv[1:])\n"
                  "peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss\n"
                  "sys.stderr.write(f'peak {peak}\\n')\n"
                  "sys.exit(code)\n")
        child = subprocess.Popen([sys.executable, "-c", script] + PROGRAM + args, cwd=self.dir,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 env=dict(ENV, TMPDIR=self.dir), preexec_fn=limits)
        def feed(path, data):
            with open(path, "wb") as f:
                f.write(data)
        writers = [threading.Thread(target=feed, args=fifo) for fifo in fifos]
        for writer in writers:
            writer.start()
        out, err = child.communicate(timeout=120)
        for writer in writers:
            writer.join()
        lines = err.decode().splitlines()
        self.assertTrue(lines and lines[-1].startswith("peak "), err)
        return child.returncode, out.decode(), "\n".join(lines[:-1]), int(lines[-1].split()[1])

    def test_many_fifos_at_high_jobs_in_bounded_memory(self):
        # Streams longer than one is held in memory, read one after another
        # by as many workers: what one held must be given back before the
        # next is read.
        count, size = 24, 17 << 20
        names = [f"fifo{i}" for i in range(count)]
        datas = [os.urandom(1024) * (size // 1024) for _ in range(count)]
        expected = [self.run_ok("-", stdin=d).split(" ")[0] for d in datas]
        self.write("list", "".join(f"{h}  {n}\n" for h, n in zip(expected, names)))
        for args in (["-j40"] + names, ["-j40", "-c", "list"]):
            with self.subTest(args=args[:2]):
                for name in names:
                    path = os.path.join(self.dir, name)
                    if os.path.exists(path):
                        os.remove(path)
                    os.mkfifo(path)
                fifos = [(os.path.join(self.dir, n), d) for n, d in zip(names, datas)]
                code, out, err, peak = self.peak_of(args, fifos)
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(out, "".join(f"{h}  {n}\n" for h, n in zip(expected, names))
                                 if "-c" not in args else "".join(f"{n}: OK\n" for n in names))
                self.assertLess(peak, 64 << 10, f"peak {peak} KiB")

    @limits_untestable
    def test_large_files_listed_at_high_jobs_in_bounded_memory(self):
        names = [f"big{i}" for i in range(12)]
        for i, name in enumerate(names):
            self.write(name, bytes([i]) * (24 << 20))
        lines = "".join(f"{self.digest(n)}  {n}\n" for n in names)
        self.write("list", lines)
        for args in (["-j12"] + names, ["-j12", "-c", "list"]):
            with self.subTest(args=args[:2]):
                code, out, err, peak = self.peak_of(args)
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(out, lines if "-c" not in args else
                                 "".join(f"{n}: OK\n" for n in names))
                self.assertLess(peak, 64 << 10, f"peak {peak} KiB")

    def threads_while_waiting(self, args, fifos):
        """The most threads the program runs while it waits for FIFOs that
        nobody writes yet; then the FIFOs get a byte each."""
        child = subprocess.Popen(PROGRAM + args, cwd=self.dir, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, env=ENV)
        most = 0
        try:
            for _ in range(10):
                time.sleep(0.05)
                with open(f"/proc/{child.pid}/status", encoding="ascii") as f:
                    for line in f:
                        if line.startswith("Threads:"):
                            most = max(most, int(line.split()[1]))
        finally:
            for fifo in fifos:
                with open(fifo, "wb") as f:
                    f.write(b"a")
            out, err = child.communicate(timeout=60)
        self.assertEqual((child.returncode, err), (0, b""))
        return most

    @unittest.skipIf(not os.path.exists("/proc/self/status"), "counts threads in /proc")
    def test_no_more_threads_than_inputs(self):
        h = self.run_ok(stdin=b"a").split(" ")[0]
        for count, check, most in ((1, False, 1), (3, False, 5), (1, True, 3)):
            with self.subTest(inputs=count, check=check):
                names = [f"fifo{count}{check}{i}" for i in range(count)]
                for name in names:
                    os.mkfifo(os.path.join(self.dir, name))
                self.write("list", "".join(f"{h}  {n}\n" for n in names))
                args = ["-j20"] + (["-c", "list"] if check else names)
                self.assertLessEqual(
                    self.threads_while_waiting(args, [os.path.join(self.dir, n) for n in names]),
                    most)

    @limits_untestable
    def test_a_long_pipe_under_little_address_space(self):
        data = os.urandom(50 << 20)
        expected = self.run_ok("-", stdin=data)

        def cap():
            resource.setrlimit(resource.RLIMIT_AS, (32 << 20, 32 << 20))
        for args in ([], ["-j40"], ["-j1"]):
            with self.subTest(args=args):
                done = subprocess.run(PROGRAM + args, cwd=self.dir, input=data,
                                      capture_output=True, env=dict(ENV, TMPDIR=self.dir),
                                      preexec_fn=cap, check=False)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertEqual(done.stdout.decode(), expected)

    @limits_untestable
    def test_workers_wait_without_spinning(self):
        if shutil.which("strace") is None:
            self.skipTest("needs strace to count the program's system calls")
        names = [f"f{i}" for i in range(2000)]
        for name in names:
            self.write(name, os.urandom(1000))
        trace = os.path.join(self.dir, "trace")
        done = subprocess.run(["strace", "-f", "-qq", "-o", trace, "-e", "trace=sched_yield"] +
                              PROGRAM + ["-j8"] + names, cwd=self.dir, capture_output=True,
                              env=ENV, check=False)
        if done.returncode != 0 and b"ptrace" in done.stderr:
            self.skipTest("strace cannot trace here: " + done.stderr.decode().strip())
        self.assertEqual((done.returncode, len(done.stdout.splitlines())), (0, len(names)))
        with open(trace, encoding="utf-8") as f:
            self.assertEqual([line for line in f if "sched_yield" in line], [])


@unittest.skipIf(not LARGE, "inputs of gigabytes run in optimised builds only")
class LargeInputs(Folder):
    """Sparse files of gigabytes: on standard input, and beyond 4 GiB."""

    # CityHash32 and CityHash64 of (1 << 32) + 77 zero bytes, from the modular
    # back-end's one-shot functions on a 64-bit build.
    ABOVE_4_GIB = ((1 << 32) + 77, "545027ba", "e5299a633d9a18cc")

    def sparse(self, name, size):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.truncate(size)
        return path

    def test_an_input_above_4_gib_on_any_build(self):
        size, h32, h64 = self.ABOVE_4_GIB
        self.sparse("big", size)
        for algorithm, value in (("32", h32), ("64", h64)):
            with self.subTest(algorithm=algorithm):
                self.assertEqual(self.run_ok("-a", algorithm, "big"), f"{value}  big\n")

    def test_standard_input_redirected_from_a_large_file(self):
        # Reads of a regular file may stop short of its end long before it:
        # at 2 GiB on Linux, at the 1 GiB asked for on Windows.
        size = (5 << 30) + 13 if BITS == 64 and SYSTEM == "posix" else (5 << 28) + 13
        big = self.sparse("big", size)
        with open(big, "r+b") as f:
            f.seek(size - 1)
            f.write(b"x")
        expected = self.run_ok("big").replace("big", "-")
        with open(big, "rb") as f:
            done = subprocess.run(PROGRAM, cwd=self.dir, stdin=f, capture_output=True, env=ENV)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout.decode(), expected)

    @unittest.skipIf(BITS != 32, "the 32-bit build's address space")
    def test_a_1_gib_file_on_a_32_bit_build(self):
        self.sparse("big", 1 << 30)
        self.assertRegex(self.run_ok("big"), r"^[0-9a-f]{16}  big\n$")


if __name__ == "__main__":
    unittest.main()
