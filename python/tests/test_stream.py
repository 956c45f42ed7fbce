# SPDX-License-Identifier: MIT
"""The package's tail-first streams against the one-shot functions: every
cut of inputs around the block and tail sizes, random pieces of long
inputs, the bytes-like objects a caller has, and the errors."""

import array
import random
import threading
import unittest

import ostrand

SEED0 = 0x0123456789ABCDEF
SEED1 = 0xFEDCBA9876543210
SEED128 = 0x5555666677778888 << 64 | 0x1111222233334444

# (name, begin(length, tail), one-shot(data))
CASES = [
    ("city_hash32", ostrand.city_hash32_stream, ostrand.city_hash32),
    ("city_hash64", ostrand.city_hash64_stream, ostrand.city_hash64),
    (
        "city_hash64_with_seed",
        lambda n, t: ostrand.city_hash64_with_seed_stream(n, t, SEED0),
        lambda d: ostrand.city_hash64_with_seed(d, SEED0),
    ),
    (
        "city_hash64_with_seeds",
        lambda n, t: ostrand.city_hash64_with_seeds_stream(n, t, SEED0, SEED1),
        lambda d: ostrand.city_hash64_with_seeds(d, SEED0, SEED1),
    ),
    ("city_hash128", ostrand.city_hash128_stream, ostrand.city_hash128),
    (
        "city_hash128_with_seed",
        lambda n, t: ostrand.city_hash128_with_seed_stream(n, t, SEED128),
        lambda d: ostrand.city_hash128_with_seed(d, SEED128),
    ),
]


def tail_of(data):
    return data[max(0, len(data) - 128):]


def streamed(begin, data, sizes):
    stream = begin(len(data), tail_of(data))
    at = 0
    turn = 0
    while at < len(data):
        size = sizes[turn % len(sizes)]
        stream.update(data[at:at + size])
        at += size
        turn += 1
    return stream.digest()


class StreamTest(unittest.TestCase):
    def test_every_cut_of_inputs_around_the_block_and_tail_sizes(self):
        data = random.Random(1).randbytes(700)
        for name, begin, whole in CASES:
            for length in (0, 1, 20, 64, 127, 128, 129, 255, 256, 257, 300, 700):
                piece = data[:length]
                expected = whole(piece)
                for cut in range(length + 1):
                    stream = begin(length, tail_of(piece))
                    stream.update(piece[:cut])
                    stream.update(piece[cut:])
                    self.assertEqual(stream.digest(), expected, (name, length, cut))

    def test_long_inputs_in_random_pieces(self):
        chooser = random.Random(2)
        data = chooser.randbytes(400_000)
        for _ in range(10):
            piece = data[: chooser.randrange(len(data))]
            sizes = [chooser.choice((1, 63, 64, 65, 500, 70_000, 200_000)) for _ in range(7)]
            for name, begin, whole in CASES:
                self.assertEqual(streamed(begin, piece, sizes), whole(piece), (name, sizes))

    def test_the_bytes_like_objects_of_callers(self):
        data = random.Random(3).randbytes(1000)
        for kind in (bytes, bytearray, memoryview, lambda b: array.array("B", b)):
            stream = ostrand.city_hash128_stream(len(data), kind(data[-128:]))
            stream.update(kind(data[:500]))
            stream.update(kind(data[500:]))
            self.assertEqual(stream.digest(), ostrand.city_hash128(data), kind)

    def test_the_body_is_enough_and_a_digest_may_be_taken_again(self):
        data = random.Random(4).randbytes(5000)
        stream = ostrand.city_hash64_stream(len(data), data[-128:])
        self.assertLessEqual(stream.body_length, len(data))
        self.assertGreaterEqual(stream.body_length + 128, len(data))
        stream.update(data[: stream.body_length])
        self.assertEqual(stream.digest(), ostrand.city_hash64(data))
        self.assertEqual(stream.digest(), ostrand.city_hash64(data))

    def test_large_pieces_from_threads_at_once(self):
        data = random.Random(5).randbytes(1 << 20)
        results = {}

        def run(index):
            results[index] = streamed(ostrand.city_hash64_stream, data, [256 * 1024])

        threads = [threading.Thread(target=run, args=(i,)) for i in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(set(results.values()), {ostrand.city_hash64(data)})

    def test_errors(self):
        data = bytes(1000)
        with self.assertRaisesRegex(ValueError, "last 128 bytes, not 127"):
            ostrand.city_hash64_stream(1000, data[:127])
        with self.assertRaisesRegex(ValueError, "last 5 bytes, not 6"):
            ostrand.city_hash64_stream(5, b"abcdef")
        with self.assertRaisesRegex(ValueError, "length must be from 0"):
            ostrand.city_hash64_stream(-1, b"")
        with self.assertRaisesRegex(ValueError, "64-bit seed"):
            ostrand.city_hash64_with_seed_stream(5, b"abcde", 1 << 64)
        with self.assertRaises(TypeError):
            ostrand.city_hash64_stream(5)
        stream = ostrand.city_hash32_stream(1000, data[-128:])
        stream.update(data[:100])
        with self.assertRaisesRegex(ValueError, "given 100 of the 980 bytes"):
            stream.digest()
        with self.assertRaisesRegex(TypeError, "encode it first"):
            stream.update("text")
        with self.assertRaises(BufferError):
            stream.update(memoryview(data)[::2])


if __name__ == "__main__":
    unittest.main()
