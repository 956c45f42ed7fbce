# SPDX-License-Identifier: MIT
"""The measurements of bench/ostrandsum/run.sh, and the report they make.

Every command runs `runs` times after one warm-up run; the report gives
medians.  Each runs under GNU time, whose account of peak resident memory
starts at the command itself (a child forked from this script would carry
the script's own peak); the part that is not the mapped file is sampled from
the command's RssAnon in /proc every few milliseconds.
"""

import argparse
import os
import platform
import random
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from machine import cpu_model  # noqa: E402  (bench/machine.py, found through the line above)

GIB = 1 << 30


def run_once(command, cwd=None, stdin_file=None):
    """Runs command (stdout to /dev/null); returns (seconds, peak RSS KiB, peak RssAnon KiB,
    processor seconds, user and system)."""
    feeder = None
    stdin = subprocess.DEVNULL
    start = time.perf_counter()
    if stdin_file:
        feeder = subprocess.Popen(["cat", stdin_file], stdout=subprocess.PIPE)
        stdin = feeder.stdout
    with tempfile.NamedTemporaryFile("r", encoding="ascii") as rss_file:
        child = subprocess.Popen(["/usr/bin/time", "-f", "%M %U %S", "-o", rss_file.name] +
                                 command, cwd=cwd, stdin=stdin, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        if feeder:
            feeder.stdout.close()
        peak_anon = 0
        children = f"/proc/{child.pid}/task/{child.pid}/children"
        while child.poll() is None:
            try:
                with open(children, encoding="ascii") as f:
                    measured = f.read().split()
                if measured:
                    with open(f"/proc/{measured[0]}/status", encoding="ascii") as f:
                        for line in f:
                            if line.startswith("RssAnon:"):
                                peak_anon = max(peak_anon, int(line.split()[1]))
            except OSError:
                pass
            time.sleep(0.002)
        seconds = time.perf_counter() - start
        if feeder:
            feeder.wait()
        if child.returncode != 0:
            raise SystemExit(f"{command} failed with exit code {child.returncode}")
        peak_rss, user, system = rss_file.read().split()[-3:]
    return seconds, int(peak_rss), peak_anon, float(user) + float(system)


def measure(command, runs, **kwargs):
    run_once(command, **kwargs)
    samples = [run_once(command, **kwargs) for _ in range(runs)]
    return tuple(statistics.median(s[i] for s in samples) for i in range(4))


def write_random(path, size):
    with open(path, "wb") as f:
        left = size
        while left:
            chunk = min(left, 64 << 20)
            f.write(os.urandom(chunk))
            left -= chunk


def version(command):
    try:
        done = subprocess.run(command, capture_output=True, text=True, check=False)
        return (done.stdout or done.stderr).splitlines()[0].strip()
    except (OSError, IndexError):
        return "?"


def peak_of(command, seconds=None, stdin_command=None, env=None):
    """Peak resident memory (MiB) of command under GNU time; with `seconds`,
    the command is stopped after that long (an endless input)."""
    with tempfile.NamedTemporaryFile("r", encoding="ascii") as rss_file:
        feeder = None
        stdin = subprocess.DEVNULL
        if stdin_command:
            feeder = subprocess.Popen(stdin_command, stdout=subprocess.PIPE)
            stdin = feeder.stdout
        child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", rss_file.name] + command,
                                 stdin=stdin, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, env=env)
        if feeder:
            feeder.stdout.close()
        if seconds:
            time.sleep(seconds)
            # GNU time reports the peak of a child that a signal ended.
            with open(f"/proc/{child.pid}/task/{child.pid}/children", encoding="ascii") as f:
                for pid in f.read().split():
                    os.kill(int(pid), signal.SIGINT)
        child.wait()
        if feeder:
            feeder.kill()
            feeder.wait()
        text = rss_file.read().split()
    return int(text[-1]) / 1024 if text else float("nan")


def peak_of_fifos(program, scratch, count, size, jobs):
    """Peak resident memory (MiB) of ostrandsum reading `count` FIFOs of
    `size` bytes each at `jobs`, a `cat` writing each."""
    folder = os.path.join(scratch, "fifos")
    os.mkdir(folder)
    data = os.path.join(folder, "data")
    write_random(data, size)
    names = [f"fifo{i:03}" for i in range(count)]
    for name in names:
        os.mkfifo(os.path.join(folder, name))
    with tempfile.NamedTemporaryFile("r", encoding="ascii") as rss_file:
        child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", rss_file.name, program,
                                  f"-j{jobs}"] + names, cwd=folder, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        writers = [subprocess.Popen(["sh", "-c", 'exec cat data > "$1"', "sh", name], cwd=folder)
                   for name in names]
        child.wait()
        for writer in writers:
            writer.wait()
        text = rss_file.read().split()
    subprocess.run(["rm", "-rf", folder], check=True)
    return int(text[-1]) / 1024 if text else float("nan")


def targets_section(cached, in_memory, files, pipe, memory):
    """The issue's goals for ostrandsum against the figures of this run."""
    def verdict(value, goal, higher_is_better=True):
        met = value >= goal if higher_is_better else value <= goal
        if met:
            return "met"
        short = (goal - value) / goal if higher_is_better else (value - goal) / goal
        return f"missed by {short * 100:.0f} %"

    ours = "ostrandsum -a 64"
    rows = []
    value = in_memory / cached[ours][0]
    rows.append(("2 GiB cached: ≥ 0.9 × in-memory `CityHash64` speed", f"{value:.2f} ×",
                 verdict(value, 0.9)))
    value = pipe["xxhsum -H64"][0] / pipe[ours][0]
    rows.append(("1 GiB piped: ahead of `xxhsum -H64`", f"{value:.2f} ×", verdict(value, 1.0)))
    value = files["xxhsum -H64"][0] / files[ours][0]
    rows.append(("100,000 files, default jobs: ≥ 2.5 × `xxhsum -H64`", f"{value:.2f} ×",
                 verdict(value, 2.5)))
    best = min(seconds for label, (seconds, _, _, _) in files.items() if label.startswith(ours))
    value = files[ours][0] / best
    rows.append(("100,000 files: the default jobs the best measured (time ÷ best ≤ 1.05)",
                 f"{value:.2f}", verdict(value, 1.05, higher_is_better=False)))
    value = files[ours][3] / files[ours + " -j1"][3]
    rows.append(("100,000 files: processor time of the default jobs ≤ 1.2 × `-j1`'s",
                 f"{value:.2f} ×", verdict(value, 1.2, higher_is_better=False)))
    for label, peak in memory.items():
        rows.append((f"{label}: peak RSS < 64 MiB", f"{peak:.1f} MiB",
                     verdict(peak, 64.0, higher_is_better=False)))
    lines = ["## Goals", "", "| Goal | This run | |", "|---|---:|---|"]
    lines += [f"| {goal} | {value} | {result} |" for goal, value, result in rows]
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--in-memory", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--report", required=True)
    parser.add_argument("--plot-data", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    scratch = args.scratch
    load_before = os.getloadavg()
    # ostrandsum's temporary copy of a long pipe goes beside the scratch files.
    os.environ["TMPDIR"] = scratch

    tools = [
        ("ostrandsum -a 64", [program, "-a", "64"]),
        ("xxhsum -H64", ["xxhsum", "-H64"]),
        ("xxhsum -H3", ["xxhsum", "-H3"]),
        ("b3sum", ["b3sum"]),
        ("sha256sum", ["sha256sum"]),
    ]

    big = os.path.join(scratch, "big")
    write_random(big, 2 * GIB)
    piped = os.path.join(scratch, "piped")
    write_random(piped, GIB)
    sparse = os.path.join(scratch, "sparse")
    with open(sparse, "wb") as f:
        f.truncate(5 * GIB)
    small = os.path.join(scratch, "small")
    os.mkdir(small)
    rng = random.Random(12)
    names = []
    for i in range(100_000):
        names.append(f"{i:05}")
        with open(os.path.join(small, names[-1]), "wb") as f:
            f.write(os.urandom(rng.randint(1024, 4096)))

    in_memory_runs = [float(subprocess.run([args.in_memory, str(2 * GIB), "5"], check=True,
                                           capture_output=True, text=True).stdout.split()[0])
                      for _ in range(3)]
    in_memory = statistics.median(in_memory_runs)
    cached = {}
    for label, command in tools:
        cached[label] = measure(command + [big], args.runs)
    # One input at -j1 has no helper threads: its reads and its hash one
    # after the other.
    cached_alone = measure([program, "-a", "64", "-j1", big], args.runs)
    pipe = {}
    for label, command in tools:
        pipe[label] = measure(command, args.runs, stdin_file=piped)
    processors = os.cpu_count() or 1
    files_tools = [("ostrandsum -a 64", tools[0][1])]
    for jobs in sorted({1, 2, 4, 8, max(1, processors // 2), processors * 2, 40}):
        if jobs != processors:
            files_tools.append((f"ostrandsum -a 64 -j{jobs}", tools[0][1] + [f"-j{jobs}"]))
    files_tools += tools[1:]
    files = {}
    for label, command in files_tools:
        files[label] = measure(command + names, args.runs, cwd=small)

    # Thirty names of the one cached 2 GiB file, in a list.
    big_digest = subprocess.run([program, big], check=True, capture_output=True,
                                text=True).stdout.split()[0]
    big_list = os.path.join(scratch, "big-list")
    with open(big_list, "w", encoding="utf-8") as f:
        for i in range(30):
            os.link(big, f"{big}{i}")
            f.write(f"{big_digest}  {big}{i}\n")
    listed = os.path.join(scratch, "listed")
    with open(listed, "wb") as f:
        f.write(b"x")
    digest = subprocess.run([program, listed], check=True, capture_output=True,
                            text=True).stdout.split()[0]
    memory = {
        "2 GiB cached file": cached["ostrandsum -a 64"][1] / 1024,
        "5 GiB through a pipe": peak_of([program], stdin_command=["cat", sparse]),
        "/dev/zero for 3 s": peak_of([program, "/dev/zero"], seconds=3),
        "a list of 10 million lines": peak_of(
            [program, "-c", "--quiet"],
            stdin_command=["sh", "-c", f"yes '{digest}  {listed}' | head -n 10000000"]),
        "120 FIFOs of 17 MB at -j40": peak_of_fifos(program, scratch, 120, 17_000_000, 40),
        "a list of 30 cached files of 2 GiB": peak_of([program, "-c", "--quiet", big_list]),
    }
    load_after = os.getloadavg()

    def rate(seconds, size):
        return size / seconds / 1e9

    with open(args.plot_data + "-throughput.dat", "w", encoding="ascii") as f:
        for label, _ in tools:
            f.write(f'"{label}" {rate(cached[label][0], 2 * GIB):.3f} '
                    f'{rate(pipe[label][0], GIB):.3f}\n')
    with open(args.plot_data + "-files.dat", "w", encoding="ascii") as f:
        for label, _ in files_tools:
            f.write(f'"{label}" {100_000 / files[label][0]:.0f}\n')

    ours = cached["ostrandsum -a 64"]
    lines = [
        "# ostrandsum beside other file hashers",
        "",
        f"Made by `bench/ostrandsum/run.sh` on {time.strftime('%Y-%m-%d', time.gmtime())} "
        f"({args.runs} runs per figure after one warm-up run; medians).",
        "",
        f"Machine: {cpu_model()}, {processors} logical processors, "
        f"Linux {platform.release()}. The machine was shared: load average "
        f"{load_before[0]:.1f} before the runs and {load_after[0]:.1f} after them.",
        "",
        "Tools: " + "; ".join([version([program, "--version"]), version(["xxhsum", "--version"]),
                               version(["b3sum", "--version"]),
                               version(["sha256sum", "--version"])]) + ".",
        "",
        "## One 2 GiB file in the page cache",
        "",
        f"The yardstick: `CityHash64` of the 2 GiB already in memory takes {in_memory:.3f} s "
        f"({rate(in_memory, 2 * GIB):.2f} GB/s; the median of three best-of-five passes, "
        "`ostrandsum-in-memory`).",
        "",
        "| Tool | Time (s) | GB/s | × in-memory CityHash64 | × xxhsum -H64 | Peak RSS (MiB) |",
        "|---|---:|---:|---:|---:|---:|",
    ]
    for label, _ in tools:
        seconds, rss, _, _ = cached[label]
        lines.append(f"| `{label}` | {seconds:.3f} | {rate(seconds, 2 * GIB):.2f} | "
                     f"{in_memory / seconds:.2f} | {cached['xxhsum -H64'][0] / seconds:.2f} | "
                     f"{rss / 1024:.1f} |")
    lines += [
        "",
        "ostrandsum reads the file's last bytes first, then the file from its start in "
        "4 MiB pieces that up to four helper threads read ahead while the current piece "
        f"is hashed: its peak RSS ({ours[1] / 1024:.1f} MiB) is those buffers, taken from "
        "the 40 MiB that all the inputs in flight share, and the program, not the file.",
        "",
        "What bounds it: every byte is copied by a reader from the page cache into a piece "
        "(a read and a write of memory) before the hash reads it, where the yardstick "
        "reads each byte once; the hash's thread runs at the pace that the memory system "
        "leaves it while the readers copy. With no readers (`ostrandsum -j1` of the one "
        f"file) the copies and the hash take {cached_alone[0]:.3f} s one after the other, "
        f"{in_memory / cached_alone[0]:.2f} × the yardstick's speed; with them, "
        f"{in_memory / ours[0]:.2f} ×. Pieces of 1 to 16 MiB, 1 to 6 readers and three "
        "forms of `mmap` (which trades the copy for page faults and TLB misses) did no "
        "better in earlier measurements.",
        "",
        "## 100,000 files of 1 to 4 KiB",
        "",
        "| Tool | Time (s) | Files/s | × xxhsum -H64 | Per file (µs) | Processor time (s) |",
        "|---|---:|---:|---:|---:|---:|",
    ]
    for label, _ in files_tools:
        seconds = files[label][0]
        lines.append(f"| `{label}` | {seconds:.3f} | {100_000 / seconds:,.0f} | "
                     f"{files['xxhsum -H64'][0] / seconds:.2f} | {seconds * 1e6 / 100_000:.1f} | "
                     f"{files[label][3]:.3f} |")
    lines += [
        "",
        "## 1 GiB through a pipe (from `cat` of a cached file)",
        "",
        "| Tool | Time (s) | GB/s | × xxhsum -H64 | Peak RSS (MiB) |",
        "|---|---:|---:|---:|---:|",
    ]
    for label, _ in tools:
        seconds, rss, _, _ = pipe[label]
        lines.append(f"| `{label}` | {seconds:.3f} | {rate(seconds, GIB):.2f} | "
                     f"{pipe['xxhsum -H64'][0] / seconds:.2f} | {rss / 1024:.1f} |")
    lines += [
        "",
        "The hash of a long input begins with its length and its last bytes, which a "
        "pipe gives only at its end: ostrandsum holds the first 16 MiB in memory and moves "
        "the rest into a deleted temporary file in TMPDIR (here the scratch folder, on "
        "the same disk as the files), then hashes that as a file, while the other tools "
        "hash as the bytes come. ostrandsum's copy goes from the pipe to the file inside "
        "the system (splice), with a 1 MiB pipe, at about the writer's pace, but its hash "
        "of the copy can start only after the last byte: its time is the pipe's and then "
        "that hash's, where a tool that hashes as the bytes come and faster than the pipe "
        "delivers them takes the pipe's time alone.",
        "",
        "## Peak memory of ostrandsum",
        "",
        "| Input | Peak RSS (MiB) |",
        "|---|---:|",
    ]
    lines += [f"| {label} | {peak:.1f} |" for label, peak in memory.items()]
    lines += [
        "",
        "The memory of the inputs' data is one budget for the whole process: a 128 KiB "
        "block for each worker (at most 64 of them, and never more than there are "
        "inputs) and 40 MiB of large buffers that all inputs share and give back when "
        "they are done. An input that finds the budget spent reads in its worker's own "
        "block, and a stream goes on into its temporary copy sooner: the FIFOs at -j40 "
        "are read one after another (each may be a source named twice), and those that "
        "find no buffer go to TMPDIR.",
        "",
    ]
    lines += targets_section(cached, in_memory, files, pipe, memory)
    lines += [
        "",
        "![Throughput](ostrandsum-throughput.png)",
        "",
        "![Files per second](ostrandsum-files.png)",
        "",
    ]
    with open(args.report, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
