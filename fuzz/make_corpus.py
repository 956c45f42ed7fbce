#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the fuzzer's seed corpus: one case per path boundary of the six
functions, in the layout that FuzzCase.hpp describes.  Deterministic, so the
files only change when this list does."""
import pathlib
import struct

# Lengths at which a function changes path, and their neighbours; the long
# paths' block counts; two lengths that the input reaches by repetition.
BOUNDARY_LENGTHS = [0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 15, 16, 17, 20, 24, 25, 31, 32, 33,
                    40, 63, 64, 65, 96, 127, 128, 129, 143, 144, 145, 191, 192, 193, 255, 256,
                    257, 384]
REPEATED_LENGTHS = [1024, 4096]
REPEATED_PAYLOAD = 61  # prime, so the repetition never lines up with a block


class SplitMix64:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)


def case(misalignment, length, seeds, payload):
    return struct.pack("<BH5Q", misalignment, length, *seeds) + bytes(payload)


def main():
    out = pathlib.Path(__file__).resolve().parent / "corpus"
    out.mkdir(exist_ok=True)
    for old in out.glob("*"):
        old.unlink()
    random = SplitMix64(0x5EED)
    lengths = [(n, n) for n in BOUNDARY_LENGTHS] + [(n, REPEATED_PAYLOAD) for n in REPEATED_LENGTHS]
    for index, (length, payload_size) in enumerate(lengths):
        misalignment = index % 16
        seeds = [random.next() for _ in range(5)]
        payload = [random.next() & 0xFF for _ in range(payload_size)]
        name = f"len-{length:04d}-misaligned-{misalignment:02d}"
        (out / name).write_bytes(case(misalignment, length, seeds, payload))
    # Bytes above 0x7f where the 32-bit hash reads signed bytes, and all-zero
    # input with zero seeds.
    for length in (1, 2, 3, 4):
        (out / f"len-{length:04d}-high-bytes").write_bytes(
            case(1, length, [0] * 5, [0x80 + 0x1F * i for i in range(length)]))
    (out / "len-0100-zero-bytes").write_bytes(case(0, 100, [0] * 5, []))


if __name__ == "__main__":
    main()
