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

Many keys per call.  The keys of a sequence are collected with the GIL
held, 4096 at a time; while other threads run, each 4096 are hashed without
it, so that threads hashing lists overlap their hashing (a call alone keeps
the GIL, which spares it a reference to every key).  A buffer cut into keys
with width= is hashed wholly without the GIL (from 64 KiB on), and threads
scale:

    city_hash32_many(keys)              -> array.array('I')
    city_hash64_many(keys, seed=None)   -> array.array('Q')
    city_hash128_many(keys)             -> array.array('Q'), low and high per key

keys is a sequence of bytes-like objects (or of str, with encoding="utf-8"),
or one C-contiguous buffer cut into keys of width= bytes (by default its item
size, so a numpy uint64 array hashes each 8-byte value):

    >>> [hex(h) for h in ostrand.city_hash64_many([b"", b"hello"])]
    ['0x9ae16a3b2f90404f', '0xb48be5a931380ce8']
    >>> ostrand.city_hash64_many(["hello"], encoding="utf-8")[0] == ostrand.city_hash64(b"hello")
    True

numpy.frombuffer(result, numpy.uint64) views a result without a copy.
city_hash64(data, seed=s) is city_hash64_with_seed(data, s), city_hash128(data,
seed=s) city_hash128_with_seed(data, s).  batch_path() names the processor's
code path of the batch functions ("avx512", "avx2" or "scalar").

A file, an object read by ranges or a memory map can be hashed as its
bytes come, tail first: begin a stream with the input's whole length and
its last 128 bytes (all of a shorter input), give it the bytes in order
from the start, in pieces of any size, and take the digest (the pieces may
stop at body_length; the rest is the tail).  Pieces of 64 KiB or more are
hashed without the GIL.  An input whose end is not known before its first
byte (a pipe, an endless stream) is not served.

    city_hash32_stream(length, tail)                         -> Stream
    city_hash64_stream(length, tail)                         -> Stream
    city_hash64_with_seed_stream(length, tail, seed)         -> Stream
    city_hash64_with_seeds_stream(length, tail, seed0, seed1)-> Stream
    city_hash128_stream(length, tail)                        -> Stream
    city_hash128_with_seed_stream(length, tail, seed)        -> Stream

    >>> data = bytes(range(256)) * 4
    >>> stream = ostrand.city_hash64_stream(len(data), data[-128:])
    >>> for start in range(0, len(data), 100):
    ...     stream.update(data[start:start + 100])
    >>> stream.digest() == ostrand.city_hash64(data)
    True

The hash core is linked into the module: no shared library is needed.
"""

from ostrand._ostrand import (  # noqa: F401 (__version__, the package's, is not in __all__)
    __version__,
    batch_path,
    city_hash32,
    city_hash32_many,
    city_hash64,
    city_hash64_many,
    city_hash64_with_seed,
    city_hash64_with_seeds,
    city_hash128,
    city_hash128_many,
    city_hash128_with_seed,
    Stream,
    city_hash32_stream,
    city_hash64_stream,
    city_hash64_with_seed_stream,
    city_hash64_with_seeds_stream,
    city_hash128_stream,
    city_hash128_with_seed_stream,
)

__all__ = [
    "city_hash32",
    "city_hash64",
    "city_hash64_with_seed",
    "city_hash64_with_seeds",
    "city_hash128",
    "city_hash128_with_seed",
    "city_hash32_many",
    "city_hash64_many",
    "city_hash128_many",
    "city_hash64_series",
    "batch_path",
    "Stream",
    "city_hash32_stream",
    "city_hash64_stream",
    "city_hash64_with_seed_stream",
    "city_hash64_with_seeds_stream",
    "city_hash128_stream",
    "city_hash128_with_seed_stream",
]


# What pandas' own row hashing (pandas.util.hash_pandas_object) gives a
# missing value: the largest uint64.
MISSING_HASH = 0xFFFFFFFFFFFFFFFF


def city_hash64_series(series, seed=None, *, encoding="utf-8"):
    """CityHash64 of every value of a pandas Series (or CityHash64WithSeed
    with one seed), as a Series of uint64 with the same index and name.  Made
    for Dask's map_partitions, which hands each partition of a column to it
    as a Series:

        df["hash"] = df["key"].map_partitions(
            ostrand.city_hash64_series, meta=("hash", "uint64"))

    The values:
      - str (encoded with encoding) and bytes-like, in object and string
        columns;
      - integers, in integer columns (numpy's and pandas' nullable Int and
        UInt types, of any width): each value's 8 bytes, little-endian, as a
        64-bit integer, so that a number hashes alike in a column of any
        width, as ostrand.city_hash64_many(numpy.array(ids, "<i8")) does;
      - a missing value (None, NaN, pd.NA, NaT) hashes to MISSING_HASH,
        2**64 - 1, the value pandas.util.hash_pandas_object gives it, so that
        a column with nulls hashes as a whole; a key that hashes to the same
        value is as unlikely as any other collision.
    Other values (floats, dates) and other columns raise TypeError.

    pandas and numpy are imported when it is first called.
    """
    import numpy
    import pandas

    missing = numpy.asarray(pandas.isna(series), dtype=bool)
    if pandas.api.types.is_integer_dtype(series.dtype):
        width = "<u8" if pandas.api.types.is_unsigned_integer_dtype(series.dtype) else "<i8"
        if missing.any():
            values = series.to_numpy(dtype=width, na_value=0)
        else:
            values = series.to_numpy(dtype=width)
        hashes = city_hash64_many(numpy.ascontiguousarray(values), seed)
    else:
        keys = series.tolist()
        if missing.any():
            keys = [b"" if gap else key for key, gap in zip(keys, missing.tolist())]
        hashes = city_hash64_many(keys, seed, encoding=encoding)
    result = numpy.frombuffer(hashes, dtype=numpy.uint64)
    if missing.any():
        result = result.copy()
        result[missing] = MISSING_HASH
    return pandas.Series(result, index=series.index, name=series.name)


# The functions are the package's: help(), pickle and error reports name
# ostrand, not the private module that they are compiled into.  (The type
# Stream is named ostrand.Stream by the module itself, and is immutable.)
for _name in __all__:
    if _name != "Stream":
        globals()[_name].__module__ = __name__
del _name
