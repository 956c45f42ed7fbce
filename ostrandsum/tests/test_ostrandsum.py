# SPDX-License-Identifier: MIT
"""ostrandsum as a user runs it: results, lists, options and faults.

Run by ctest, with the program and what the build knows in the environment:
  OSTRANDSUM           the command that starts the program, a JSON list
                       (an emulator's words first, in cross builds)
  OSTRANDSUM_VECTORS   the published vectors (CityHashVectors.json)
  OSTRANDSUM_WORK      a folder for the test files
  OSTRANDSUM_SYSTEM    "posix" or "windows"
  OSTRANDSUM_BITS      the program's pointer size, 32 or 64
  OSTRANDSUM_TRUNCATE  a preloadable library that truncates a file as soon as
                       it is mapped, or empty where it cannot be preloaded
  OSTRANDSUM_ZERO_HASH a program printing the results for N zero bytes, or
                       empty where the input above 4 GiB is left out
"""

import hashlib
import json
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

PROGRAM = json.loads(os.environ["OSTRANDSUM"])
SYSTEM = os.environ.get("OSTRANDSUM_SYSTEM", "posix")
BITS = int(os.environ.get("OSTRANDSUM_BITS", "64"))
TRUNCATE = os.environ.get("OSTRANDSUM_TRUNCATE", "")
ZERO_HASH = os.environ.get("OSTRANDSUM_ZERO_HASH", "")
WORK = os.environ.get("OSTRANDSUM_WORK", tempfile.gettempdir())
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


def test_buffer(size):
    """The published vectors' test buffer, as their file describes it."""
    mask = (1 << 64) - 1
    a, b = 9, 777
    out = bytearray(size)
    for i in range(size):
        a = (a + b) & mask
        b = (b + a) & mask
        a = ((a ^ (a >> 41)) * 0xC3A5C85C97CB3127) & mask
        b = (((b ^ (b >> 41)) * 0xC3A5C85C97CB3127) + i) & mask
        out[i] = (b >> 37) & 0xFF
    return bytes(out)


class PublishedVectors(Folder):
    def test_every_row_through_every_function_and_seed_option(self):
        with open(os.environ["OSTRANDSUM_VECTORS"], encoding="utf-8") as f:
            vectors = json.load(f)
        rows = vectors["rows"]
        buffer = test_buffer(max(r["offset"] + r["length"] for r in rows))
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
    # the same output with its own name and tag.  ("one space, then two" is
    # not: coreutils quotes a name with a space in its error messages, where
    # ostrandsum shows every name as it is.)
    CASES = [
        ("good", "same", "{a}  a\n{b}  b\n", [], "a: OK\nb: OK\n", "", 0),
        ("good BSD", "same", "{t} (a) = {a}\n{t} (b) = {b}\n", [], "a: OK\nb: OK\n", "", 0),
        ("CR LF", "same", "{a}  a\r\n{t} (b) = {b}\r\n", [], "a: OK\nb: OK\n", "", 0),
        ("upper case, binary mark", "same", "{A} *a\n{b}  b\n", [], "a: OK\nb: OK\n", "", 0),
        ("one space, then two", "own", "{a} a\n{b}  b\n", [], "a: OK\n b: FAILED open or read\n",
         "ostrandsum:  b: {missing}\nostrandsum: WARNING: 1 listed file could not be read\n", 1),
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
         "a: OK\n", "ostrandsum: WARNING: 1 line is improperly formatted\n", 0),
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

    @unittest.skipIf(not TRUNCATE, "needs a native build whose program takes a preloaded library")
    def test_a_file_truncated_while_it_is_hashed(self):
        big = self.write("big", os.urandom(1 << 20))
        self.write("a", "a")
        env = dict(ENV, LD_PRELOAD=TRUNCATE, OSTRANDSUM_TRUNCATE_ON_MAP=big,
                   ASAN_OPTIONS="verify_asan_link_order=0:" + ENV.get("ASAN_OPTIONS", ""))
        for args in (["big", "a"], ["-j1", "big", "a"]):
            with self.subTest(args=args):
                self.write("big", os.urandom(1 << 20))
                code, out, err = run(args, self.dir, env=env)
                self.assertEqual(code, 1)
                self.assertEqual(err, b"ostrandsum: big: file shrank while it was read\n")
                self.assertEqual(out.decode(), f"{self.digest('a')}  a\n")
        self.write("big", os.urandom(1 << 20))
        self.write("list", "{}  big\n".format("0" * 16))
        code, out, _ = run(["-c", "list"], self.dir, env=env)
        self.assertEqual((code, out), (1, b"big: FAILED open or read\n"))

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

    @unittest.skipIf(BITS != 32, "refusal of inputs beyond the address space of 32-bit builds")
    def test_32_bit_build_refuses_an_input_above_4_gib(self):
        self.write("a", "a")
        with open(os.path.join(self.dir, "big"), "wb") as f:
            f.truncate((1 << 32) + 1)
        code, out, err = run(["big", "a"], self.dir)
        self.assertEqual(code, 1)
        self.assertEqual(err, b"ostrandsum: big: too large to hold in memory\n")
        self.assertEqual(out.decode(), f"{self.digest('a')}  a\n")

    @unittest.skipIf(not ZERO_HASH, "the input above 4 GiB runs in the optimised 64-bit build")
    def test_an_input_above_4_gib(self):
        size = (1 << 32) + 77
        with open(os.path.join(self.dir, "big"), "wb") as f:
            f.truncate(size)
        expected = subprocess.run([ZERO_HASH, str(size)], capture_output=True, check=True).stdout
        for algorithm, value in zip(["32", "64"], expected.decode().split()):
            with self.subTest(algorithm=algorithm):
                self.assertEqual(self.run_ok("-a", algorithm, "big"), f"{value}  big\n")


if __name__ == "__main__":
    unittest.main()
