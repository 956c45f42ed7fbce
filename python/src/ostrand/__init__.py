# SPDX-License-Identifier: MIT
"""The CityHash 1.1 hash functions for Python, compiled in.

Six functions over the bytes of any C-contiguous object with the buffer
protocol (bytes, bytearray, memoryview, array.array, mmap, numpy arrays, ...),
read in place, without a copy:

    >>> import ostrand
    >>> hex(ostrand.city_hash64(b""))
    '0x9ae16a3b2f90404f'
    >>> hex(ostrand.city_hash32(memoryview(b"\\x6a\\xe4")[1:]))
    '0x99929334'

    city_hash32(data)                          -> int, 32 bits
    city_hash64(data)                          -> int, 64 bits
    city_hash64_with_seed(data, seed)          -> int, 64 bits
    city_hash64_with_seeds(data, seed0, seed1) -> int, 64 bits
    city_hash128(data)                         -> int, 128 bits
    city_hash128_with_seed(data, seed)         -> int, 128 bits; seed of 128 bits

A 128-bit value, result or seed, is one int whose low 64 bits are the low
half of the library's Uint128 and whose bits 64 to 127 are its high half:
low = value & 0xFFFFFFFFFFFFFFFF, high = value >> 64.  A 128-bit result can
therefore be passed on as the next seed.

Seeds are ints (or objects with __index__) from 0 to 2**64 - 1, or 2**128 - 1
for the 128-bit seed; others raise ValueError.  A str raises TypeError (encode
it first) and a non-contiguous view raises BufferError.  For inputs of 64 KiB
or more the functions release the GIL, so that threads hash in parallel.

The hash core is linked into the module: no shared library is needed.
"""

from ostrand._ostrand import (
    __version__,
    city_hash32,
    city_hash64,
    city_hash64_with_seed,
    city_hash64_with_seeds,
    city_hash128,
    city_hash128_with_seed,
)

__all__ = [
    "city_hash32",
    "city_hash64",
    "city_hash64_with_seed",
    "city_hash64_with_seeds",
    "city_hash128",
    "city_hash128_with_seed",
]

# The functions are the package's: help(), pickle and error reports name
# ostrand, not the private module that they are compiled into.
for _name in __all__:
    globals()[_name].__module__ = __name__
del _name
