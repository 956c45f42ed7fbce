# SPDX-License-Identifier: MIT
"""A user's typed script: every call here type-checks under --strict."""

import array
import mmap

import ostrand

data = b"hello, world"
value: int = ostrand.city_hash32(data)
value = ostrand.city_hash64(bytearray(data))
value = ostrand.city_hash64_with_seed(memoryview(data)[7:], 42)
value = ostrand.city_hash64_with_seeds(array.array("B", data), 1, True)
value = ostrand.city_hash128(data)
value = ostrand.city_hash128_with_seed(data, ostrand.city_hash128(data))
with mmap.mmap(-1, 16) as mapped:
    value = ostrand.city_hash64(mapped)
version: str = ostrand.__version__
print(value, version)
