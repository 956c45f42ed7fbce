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
import statistics
import subprocess
import tempfile
import time

GIB = 1 << 30


def run_once(command, cwd=None, stdin_file=None):
    """Runs command (stdout to /dev/null); returns (seconds, peak RSS KiB, peak RssAnon KiB)."""
    feeder = None
    stdin = subprocess.DEVNULL
    start = time.perf_counter()
    if stdin_file:
        feeder = subprocess.Popen(["cat", stdin_file], stdout=subprocess.PIPE)
        stdin = feeder.stdout
    with tempfile.NamedTemporaryFile("r", encoding="ascii") as rss_file:
        child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", rss_file.name] + command,
                                 cwd=cwd, stdin=stdin, stdout=subprocess.DEVNULL,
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
        peak_rss = int(rss_file.read().split()[-1])
    return seconds, peak_rss, peak_anon


def measure(command, runs, **kwargs):
    run_once(command, **kwargs)
    samples = [run_once(command, **kwargs) for _ in range(runs)]
    return tuple(statistics.median(s[i] for s in samples) for i in range(3))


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


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="ascii", errors="replace") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "?"


def targets_section(cached, files, pipe):
    """The project's targets for ostrandsum against the figures of this run."""
    def verdict(value, goal, higher_is_better=True):
        met = value >= goal if higher_is_better else value <= goal
        if met:
            return "met"
        short = (goal - value) / goal if higher_is_better else (value - goal) / goal
        return f"missed by {short * 100:.0f} %"

    ours = "ostrandsum -a 64"
    rows = []
    value = cached["xxhsum -H64"][0] / cached[ours][0]
    rows.append(("4 GiB cached: ≥ 1.3 × `xxhsum -H64`", f"{value:.2f} ×", verdict(value, 1.3)))
    value = cached["xxhsum -H3"][0] / cached[ours][0]
    rows.append(("4 GiB cached: ≥ `xxhsum -H3`", f"{value:.2f} ×", verdict(value, 1.0)))
    value = files["xxhsum -H64"][0] / files[ours][0]
    rows.append(("100,000 files, default jobs: ≥ 3 × `xxhsum -H64` files/s", f"{value:.2f} ×",
                 verdict(value, 3.0)))
    value = files[ours + " -j1"][0] / files["xxhsum -H64"][0]
    rows.append(("100,000 files, one job: per file ≤ 1.2 × `xxhsum -H64`", f"{value:.2f} ×",
                 verdict(value, 1.2, higher_is_better=False)))
    value = pipe["xxhsum -H64"][0] / pipe[ours][0]
    rows.append(("1 GiB piped: ≥ `xxhsum -H64`", f"{value:.2f} ×", verdict(value, 1.0)))
    anon = cached[ours][2] / 1024
    rows.append(("4 GiB cached: memory beyond the mapped file < 16 MiB", f"{anon:.1f} MiB",
                 verdict(anon, 16.0, higher_is_better=False)))
    lines = ["## Targets", "", "| Target | This run | |", "|---|---:|---|"]
    lines += [f"| {target} | {value} | {result} |" for target, value, result in rows]
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--report", required=True)
    parser.add_argument("--plot-data", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    scratch = args.scratch
    load_before = os.getloadavg()

    tools = [
        ("ostrandsum -a 64", [program, "-a", "64"]),
        ("xxhsum -H64", ["xxhsum", "-H64"]),
        ("xxhsum -H3", ["xxhsum", "-H3"]),
        ("b3sum", ["b3sum"]),
        ("sha256sum", ["sha256sum"]),
    ]

    big = os.path.join(scratch, "big")
    write_random(big, 4 * GIB)
    piped = os.path.join(scratch, "piped")
    write_random(piped, GIB)
    small = os.path.join(scratch, "small")
    os.mkdir(small)
    rng = random.Random(12)
    names = []
    for i in range(100_000):
        names.append(f"{i:05}")
        with open(os.path.join(small, names[-1]), "wb") as f:
            f.write(os.urandom(rng.randint(1024, 4096)))

    cached = {}
    for label, command in tools:
        cached[label] = measure(command + [big], args.runs)
    pipe = {}
    for label, command in tools:
        pipe[label] = measure(command, args.runs, stdin_file=piped)
    files_tools = [("ostrandsum -a 64", tools[0][1]),
                   ("ostrandsum -a 64 -j1", tools[0][1] + ["-j1"])] + tools[1:]
    files = {}
    for label, command in files_tools:
        files[label] = measure(command + names, args.runs, cwd=small)
    load_after = os.getloadavg()

    def rate(seconds, size):
        return size / seconds / 1e9

    with open(args.plot_data + "-throughput.dat", "w", encoding="ascii") as f:
        for label, _ in tools:
            f.write(f'"{label}" {rate(cached[label][0], 4 * GIB):.3f} '
                    f'{rate(pipe[label][0], GIB):.3f}\n')
    with open(args.plot_data + "-files.dat", "w", encoding="ascii") as f:
        for label, _ in files_tools:
            f.write(f'"{label}" {100_000 / files[label][0]:.0f}\n')

    ours = cached["ostrandsum -a 64"]
    lines = [
        "# ostrandsum beside other file hashers",
        "",
        "Made by `bench/ostrandsum/run.sh` "
        f"({args.runs} runs per figure after one warm-up run; medians).",
        "",
        f"Machine: {cpu_model()}, {os.cpu_count()} logical processors, "
        f"Linux {platform.release()}. The machine was shared: load average "
        f"{load_before[0]:.1f} before the runs and {load_after[0]:.1f} after them.",
        "",
        "Tools: " + "; ".join([version([program, "--version"]), version(["xxhsum", "--version"]),
                               version(["b3sum", "--version"]),
                               version(["sha256sum", "--version"])]) + ".",
        "",
        "## One 4 GiB file in the page cache",
        "",
        "| Tool | Time (s) | GB/s | × xxhsum -H64 | Peak RSS (MiB) | Peak anonymous RSS (MiB) |",
        "|---|---:|---:|---:|---:|---:|",
    ]
    for label, _ in tools:
        seconds, rss, anon = cached[label]
        lines.append(f"| `{label}` | {seconds:.3f} | {rate(seconds, 4 * GIB):.2f} | "
                     f"{cached['xxhsum -H64'][0] / seconds:.2f} | {rss / 1024:.1f} | "
                     f"{anon / 1024:.1f} |")
    lines += [
        "",
        "ostrandsum maps the file: its peak RSS is the file's pages in the page cache, "
        "shared with the cache, plus its own memory, the anonymous part "
        f"({ours[2] / 1024:.1f} MiB).",
        "",
        "## 100,000 files of 1 to 4 KiB",
        "",
        "| Tool | Time (s) | Files/s | × xxhsum -H64 | Per file (µs) |",
        "|---|---:|---:|---:|---:|",
    ]
    for label, _ in files_tools:
        seconds = files[label][0]
        lines.append(f"| `{label}` | {seconds:.3f} | {100_000 / seconds:,.0f} | "
                     f"{files['xxhsum -H64'][0] / seconds:.2f} | {seconds * 1e6 / 100_000:.1f} |")
    lines += [
        "",
        "## 1 GiB through a pipe (from `cat` of a cached file)",
        "",
        "| Tool | Time (s) | GB/s | × xxhsum -H64 | Peak RSS (MiB) |",
        "|---|---:|---:|---:|---:|",
    ]
    for label, _ in tools:
        seconds, rss, _ = pipe[label]
        lines.append(f"| `{label}` | {seconds:.3f} | {rate(seconds, GIB):.2f} | "
                     f"{pipe['xxhsum -H64'][0] / seconds:.2f} | {rss / 1024:.1f} |")
    lines += [
        "",
        "ostrandsum holds a piped input whole (the hash reads the end of a long input "
        "before its start), so its peak RSS there is the input's size, plus the "
        "up to 64 MiB that a helper thread fills in ahead of the reads. Every reader here "
        "keeps pace with the writer (`cat` copies each byte twice, into its buffer and "
        "into the pipe); the other tools have hashed all but the last piece when the "
        "input ends, while ostrandsum can start only then, as the hash begins with the "
        "input's last 64 bytes. Its hash of the whole input from memory, "
        f"about {ours[0] / 4:.2f} s for 1 GiB (a quarter of its 4 GiB time above), "
        "is what it can lag by.",
        "",
    ]
    lines += targets_section(cached, files, pipe)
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
