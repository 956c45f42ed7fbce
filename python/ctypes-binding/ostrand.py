# SPDX-License-Identifier: MIT
"""The CityHash 1.1 hash functions of the shared library Ostrand, for Python.

This module calls a given Ostrand library (Ostrand.dll, libOstrand) through
ctypes, with the standard library only.  The Windows packages ship it beside
their DLL, for a Python of the same kind.  Elsewhere, install the compiled
package ostrand (pip install ./python): it needs no library, and one call
costs a fraction of what it costs here.

Six functions over any bytes-like object (bytes, bytearray, memoryview,
array.array, mmap, ...), which the library reads in place, without a copy:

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

A 128-bit value, result or seed, is one int whose low 64 bits are the low half
of the library's Uint128 and whose bits 64 to 127 are its high half:
low = value & 0xFFFFFFFFFFFFFFFF, high = value >> 64.  A 128-bit result can
therefore be passed on as the next seed.

Seeds are ints from 0 to 2**64 - 1 (2**128 - 1 for the 128-bit seed); others
raise ValueError.  Data must be a C-contiguous bytes-like object: a str raises
TypeError and a non-contiguous view raises BufferError, as with hashlib.

The library is the file named by the environment variable OSTRAND_LIBRARY
when that is set (and then nothing else is tried); otherwise the one beside
this module; otherwise the one that the system's loader finds by name.
LIBRARY_PATH tells which was loaded.  On 32-bit Windows the six functions are
cdecl, the convention that ctypes.CDLL calls with.
"""

import ctypes
import operator
import os
import sys

# The project's version (the file VERSION at its root; a test keeps them equal).
__version__ = "1.1.0"

__all__ = [
    "LIBRARY_PATH",
    "city_hash32",
    "city_hash64",
    "city_hash64_with_seed",
    "city_hash64_with_seeds",
    "city_hash128",
    "city_hash128_with_seed",
]

LIBRARY_ENVIRONMENT_VARIABLE = "OSTRAND_LIBRARY"

_MASK64 = (1 << 64) - 1


def _library_file_names():
    """The library's file names on this platform, the versioned one first."""
    if sys.platform == "win32":
        return ["Ostrand.dll"]
    if sys.platform == "darwin":
        return ["libOstrand.1.dylib", "libOstrand.dylib"]
    return ["libOstrand.so.1", "libOstrand.so"]


def _load_library():
    explicit = os.environ.get(LIBRARY_ENVIRONMENT_VARIABLE)
    if explicit:
        try:
            return ctypes.CDLL(explicit), explicit
        except OSError as error:
            raise ImportError(f"{LIBRARY_ENVIRONMENT_VARIABLE}={explicit}: {error}") from error

    here = os.path.dirname(os.path.abspath(__file__))
    for name in _library_file_names():
        path = os.path.join(here, name)
        if os.path.exists(path):
            return ctypes.CDLL(path), path

    failures = []
    for name in _library_file_names():
        try:
            return ctypes.CDLL(name), name
        except OSError as error:
            failures.append(str(error))
    raise ImportError(
        f"the Ostrand library is neither beside {here} nor on the loader's path"
        f" ({'; '.join(failures)}); set {LIBRARY_ENVIRONMENT_VARIABLE} to its file"
    )


_library, LIBRARY_PATH = _load_library()


class _Uint128(ctypes.Structure):
    """The library's Uint128: the low half first."""

    _fields_ = [("low", ctypes.c_uint64), ("high", ctypes.c_uint64)]


def _declare(name, result, *seeds):
    function = getattr(_library, name)
    function.restype = result
    function.argtypes = (ctypes.c_void_p, ctypes.c_size_t) + seeds
    return function


_CityHash32 = _declare("CityHash32", ctypes.c_uint32)
_CityHash64 = _declare("CityHash64", ctypes.c_uint64)
_CityHash64WithSeed = _declare("CityHash64WithSeed", ctypes.c_uint64, ctypes.c_uint64)
_CityHash64WithSeeds = _declare(
    "CityHash64WithSeeds", ctypes.c_uint64, ctypes.c_uint64, ctypes.c_uint64
)
_CityHash128 = _declare("CityHash128", _Uint128)
_CityHash128WithSeed = _declare("CityHash128WithSeed", _Uint128, _Uint128)


class _PyBuffer(ctypes.Structure):
    """Py_buffer of the C API (part of the stable ABI)."""

    _fields_ = [
        ("buf", ctypes.c_void_p),
        ("obj", ctypes.c_void_p),
        ("len", ctypes.c_ssize_t),
        ("itemsize", ctypes.c_ssize_t),
        ("readonly", ctypes.c_int),
        ("ndim", ctypes.c_int),
        ("format", ctypes.c_void_p),
        ("shape", ctypes.c_void_p),
        ("strides", ctypes.c_void_p),
        ("suboffsets", ctypes.c_void_p),
        ("internal", ctypes.c_void_p),
    ]


# The buffer protocol gives the address of any bytes-like object's memory,
# read-only ones included, which ctypes alone reaches only for bytes and
# writable buffers.  Interpreters without the C API copy instead.  Strides
# are asked for so that every exporter hands out non-contiguous memory alike,
# and it is refused here with the compiled package's error.
_PyBUF_STRIDES = 0x0010 | 0x0008
try:
    _get_buffer = ctypes.pythonapi.PyObject_GetBuffer
    _get_buffer.argtypes = (ctypes.py_object, ctypes.POINTER(_PyBuffer), ctypes.c_int)
    _get_buffer.restype = ctypes.c_int
    _release_buffer = ctypes.pythonapi.PyBuffer_Release
    _release_buffer.argtypes = (ctypes.POINTER(_PyBuffer),)
    _release_buffer.restype = None
    _is_contiguous = ctypes.pythonapi.PyBuffer_IsContiguous
    _is_contiguous.argtypes = (ctypes.POINTER(_PyBuffer), ctypes.c_char)
    _is_contiguous.restype = ctypes.c_int
except AttributeError:
    _get_buffer = None

_NOT_CONTIGUOUS = "data must be C-contiguous: copy a strided view first, e.g. bytes(view)"
_TEXT = "a str has no bytes to hash: encode it first, e.g. text.encode()"


def _call(function, data, *seeds):
    """Calls function(address, length, *seeds) over the bytes of data."""
    if isinstance(data, bytes):
        # ctypes passes the address of the bytes object's own storage.
        return function(data, len(data), *seeds)
    if isinstance(data, str):
        raise TypeError(_TEXT)
    if _get_buffer is None:
        view = memoryview(data)
        if not view.c_contiguous:
            raise BufferError(_NOT_CONTIGUOUS)
        data = view.tobytes()
        return function(data, len(data), *seeds)
    view = _PyBuffer()
    _get_buffer(data, ctypes.byref(view), _PyBUF_STRIDES)  # raises TypeError, BufferError
    try:
        if not _is_contiguous(ctypes.byref(view), b"C"):
            raise BufferError(_NOT_CONTIGUOUS)
        return function(view.buf, view.len, *seeds)
    finally:
        _release_buffer(ctypes.byref(view))


def _seed(value, bits):
    value = operator.index(value)
    if not 0 <= value < 1 << bits:
        try:
            shown = str(value)
        except ValueError:  # more digits than the interpreter converts to text
            shown = "an int of more digits than str() prints"
        raise ValueError(f"a {bits}-bit seed must be from 0 to 2**{bits} - 1, not {shown}") from None
    return value


def _from_uint128(value):
    return value.high << 64 | value.low


def city_hash32(data, /):
    """CityHash32 of the bytes of data: an int of 32 bits."""
    return _call(_CityHash32, data)


def city_hash64(data, /):
    """CityHash64 of the bytes of data: an int of 64 bits."""
    return _call(_CityHash64, data)


def city_hash64_with_seed(data, seed, /):
    """CityHash64WithSeed of the bytes of data and a 64-bit seed."""
    return _call(_CityHash64WithSeed, data, _seed(seed, 64))


def city_hash64_with_seeds(data, seed0, seed1, /):
    """CityHash64WithSeeds of the bytes of data and two 64-bit seeds."""
    return _call(_CityHash64WithSeeds, data, _seed(seed0, 64), _seed(seed1, 64))


def city_hash128(data, /):
    """CityHash128 of the bytes of data: an int of 128 bits (high half above low)."""
    return _from_uint128(_call(_CityHash128, data))


def city_hash128_with_seed(data, seed, /):
    """CityHash128WithSeed of the bytes of data and a 128-bit seed, as one int."""
    seed = _seed(seed, 128)
    return _from_uint128(_call(_CityHash128WithSeed, data, _Uint128(seed & _MASK64, seed >> 64)))
