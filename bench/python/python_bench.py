# SPDX-License-Identifier: MIT
"""Per-call cost and throughput of ostrand's compiled module beside the peers
that Python users have at hand: python3-xxhash (a C extension) and hashlib's
blake2b, and the ctypes module over the shared library (the old way in).

Every figure is the median of timeit repeats; the report goes to --out as
Markdown.  The machine may be shared and busy: the load average before and
after the run is part of the report.
"""

import argparse
import hashlib
import importlib.machinery
import os
import platform
import statistics
import sys
import timeit
import types

import xxhash

import ostrand

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from machine import cpu_model  # noqa: E402  (bench/machine.py, found through the line above)

REPEATS = 21
KEY_REPEATS = 7
MIB = 1 << 20


def load_ctypes_module(path, library):
    """The ctypes module from its file, over the given library, as ostrand_ctypes."""
    os.environ["OSTRAND_LIBRARY"] = library
    loader = importlib.machinery.SourceFileLoader("ostrand_ctypes", path)
    module = types.ModuleType(loader.name)
    module.__file__ = path
    loader.exec_module(module)
    return module


def interleaved_medians(cases, rounds):
    """({key: median seconds per execution}, {key: every round's seconds per
    execution}) for cases {key: (stmt, namespace)}.

    Each round times every case once, so that a busy spell of the machine
    falls on all cases alike rather than on whichever ran at the time.
    """
    timers = {}
    for key, (stmt, namespace) in cases.items():
        timer = timeit.Timer(stmt, globals=namespace)
        number, seconds = timer.autorange()
        # About 50 ms per sample.
        timers[key] = (timer, max(1, int(number * 0.05 / max(seconds, 1e-9))))
    samples = {key: [] for key in cases}
    for _ in range(rounds):
        for key, (timer, number) in timers.items():
            samples[key].append(timer.timeit(number) / number)
    return {key: statistics.median(values) for key, values in samples.items()}, samples


def call_cases(peers, sizes, forms):
    """{(peer, size, form): (stmt, namespace)}: one call of each peer on each input."""
    cases = {}
    for size in sizes:
        payload = (bytes(range(256)) * (size // 256 + 1))[:size]
        for form_name, form in forms.items():
            data = form(payload)
            for peer, stmt in peers.items():
                cases[peer, size, form_name] = (stmt, {**NAMESPACE, "d": data})
    return cases


def loop_over_keys(peers, keys):
    """{peer: seconds for one loop over all keys}."""
    samples = {peer: [] for peer in peers}
    timers = {
        peer: timeit.Timer(f"for d in keys:\n    {stmt}", globals={**NAMESPACE, "keys": keys})
        for peer, stmt in peers.items()
    }
    for _ in range(KEY_REPEATS):
        for peer, timer in timers.items():
            samples[peer].append(timer.timeit(1))
    return {peer: statistics.median(values) for peer, values in samples.items()}


def nanoseconds(seconds):
    return f"{seconds * 1e9:.1f}"


def verdict(ok):
    return "met" if ok else "**missed**"


NAMESPACE = {
    "ostrand": ostrand,
    "city_hash64": ostrand.city_hash64,
    "city_hash128": ostrand.city_hash128,
    "xxh64_intdigest": xxhash.xxh64_intdigest,
    "xxh3_64_intdigest": getattr(xxhash, "xxh3_64_intdigest", None),
    "blake2b": hashlib.blake2b,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True)
    parser.add_argument("--ctypes-module", help="python/ctypes-binding/ostrand.py")
    parser.add_argument("--library", help="the shared library for the ctypes module")
    arguments = parser.parse_args()

    peers = {
        "ostrand.city_hash64": "city_hash64(d)",
        "xxhash.xxh64_intdigest": "xxh64_intdigest(d)",
        "hashlib.blake2b(digest_size=8)": "blake2b(d, digest_size=8).digest()",
    }
    if arguments.ctypes_module and arguments.library:
        NAMESPACE["ctypes_hash64"] = load_ctypes_module(
            arguments.ctypes_module, arguments.library
        ).city_hash64
        peers["ctypes module city_hash64"] = "ctypes_hash64(d)"
    forms = {"bytes": bytes, "bytearray": bytearray, "memoryview": memoryview}

    load_before = os.getloadavg()
    short_cases = call_cases(peers, (8, 16), forms)
    # Timed in the same rounds as the calls, whose figures include its cost.
    short_cases["empty statement"] = ("pass", NAMESPACE)
    short, _ = interleaved_medians(short_cases, REPEATS)
    empty_call = short["empty statement"]

    big_peers = {
        "ostrand.city_hash64": "city_hash64(d)",
        "ostrand.city_hash128": "city_hash128(d)",
        "xxhash.xxh64_intdigest": "xxh64_intdigest(d)",
    }
    if NAMESPACE["xxh3_64_intdigest"] is not None:
        big_peers["xxhash.xxh3_64_intdigest"] = "xxh3_64_intdigest(d)"
    big_peers["hashlib.blake2b(digest_size=8)"] = "blake2b(d, digest_size=8).digest()"
    big_cases = call_cases(big_peers, (MIB,), {"bytes": bytes})
    big, big_samples = interleaved_medians(big_cases, REPEATS)

    keys = [b"user:%d" % i for i in range(1_000_000)]
    loops = loop_over_keys(peers, keys)
    load_after = os.getloadavg()

    lines = [
        "# Python: ostrand beside xxhash and blake2b",
        "",
        "Written by `bench/python/run.sh`. Each figure is the median of "
        f"{REPEATS} timeit samples of about 50 ms ({KEY_REPEATS} whole loops for the keys), "
        "taken in rounds that time every case once, in one run.",
        "",
        f"- Machine: {cpu_model()}, {os.cpu_count()} logical CPUs, shared with other work; "
        f"load average {load_before[0]:.1f} before and {load_after[0]:.1f} after the run.",
        f"- Python {platform.python_version()} ({sys.executable}), "
        f"ostrand {ostrand.__version__}, xxhash {xxhash.VERSION} (C library {xxhash.XXHASH_VERSION}).",
        f"- An empty timeit statement costs {nanoseconds(empty_call)} ns; "
        "it is included in every per-call figure below.",
        "",
        "## Per call, short inputs (ns)",
        "",
        "| function | " + " | ".join(f"{size} B {form}" for size in (8, 16) for form in forms) + " |",
        "|---|" + "---:|" * (2 * len(forms)),
    ]
    for peer in peers:
        cells = [nanoseconds(short[peer, size, form]) for size in (8, 16) for form in forms]
        lines.append(f"| `{peer}` | " + " | ".join(cells) + " |")

    lines += ["", "Goals:", ""]
    for size in (8, 16):
        ours = short["ostrand.city_hash64", size, "bytes"]
        theirs = short["xxhash.xxh64_intdigest", size, "bytes"]
        lines.append(
            f"- {size} B `bytes`: `city_hash64` {nanoseconds(ours)} ns ≤ `xxh64_intdigest` "
            f"{nanoseconds(theirs)} ns: {verdict(ours <= theirs)} ({ours / theirs:.2f} ×)."
        )
        for form in ("bytearray", "memoryview"):
            other = short["ostrand.city_hash64", size, form]
            lines.append(
                f"- {size} B `{form}`: {nanoseconds(other)} ns, {other / ours:.2f} × the `bytes` "
                f"figure (goal ≤ 1.2 ×): {verdict(other <= 1.2 * ours)}."
            )

    lines += [
        "",
        "## 1 MiB `bytes`",
        "",
        "| function | µs per call | GB/s |",
        "|---|---:|---:|",
    ]
    for peer in big_peers:
        seconds = big[peer, MIB, "bytes"]
        lines.append(f"| `{peer}` | {seconds * 1e6:.1f} | {MIB / seconds / 1e9:.2f} |")
    ratio = big["xxhash.xxh64_intdigest", MIB, "bytes"] / big["ostrand.city_hash64", MIB, "bytes"]
    rounds = [
        theirs / ours
        for theirs, ours in zip(
            big_samples["xxhash.xxh64_intdigest", MIB, "bytes"],
            big_samples["ostrand.city_hash64", MIB, "bytes"],
        )
    ]
    lines += [
        "",
        f"Goal: `city_hash64` at ≥ 1.5 × the throughput of `xxh64_intdigest`: "
        f"{ratio:.2f} ×, {verdict(ratio >= 1.5)} (the ratio within each round: "
        f"{min(rounds):.2f} × to {max(rounds):.2f} ×).",
        "",
        "## 1,000,000 short keys in a loop",
        "",
        "`for d in keys: f(d)` over the keys `b\"user:0\"` to `b\"user:999999\"` (6 to 11 bytes).",
        "",
        "| function | total (ms) | per key (ns) |",
        "|---|---:|---:|",
    ]
    for peer, seconds in loops.items():
        lines.append(f"| `{peer}` | {seconds * 1e3:.0f} | {seconds / len(keys) * 1e9:.0f} |")
    lines.append("")

    with open(arguments.out, "w") as out:
        out.write("\n".join(lines))
    print("\n".join(lines))


if __name__ == "__main__":
    main()
