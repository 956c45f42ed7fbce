# SPDX-License-Identifier: MIT
# The data argument is typeshed's ReadableBuffer, as in hashlib's stubs: the
# buffer protocol (collections.abc.Buffer) where the checker knows it, the
# union of the standard library's bytes-like types where it does not yet
# (mypy 1.0, as Debian 12 ships it).
from typing import Any, Final, Iterable, Optional, SupportsIndex, Union

from _typeshed import ReadableBuffer

__version__: Final[str]

def city_hash32(data: ReadableBuffer, /) -> int: ...
def city_hash64(data: ReadableBuffer, /, *, seed: Optional[SupportsIndex] = None) -> int: ...
def city_hash64_with_seed(data: ReadableBuffer, seed: SupportsIndex, /) -> int: ...
def city_hash64_with_seeds(
    data: ReadableBuffer, seed0: SupportsIndex, seed1: SupportsIndex, /
) -> int: ...
def city_hash128(data: ReadableBuffer, /, *, seed: Optional[SupportsIndex] = None) -> int: ...
def city_hash128_with_seed(data: ReadableBuffer, seed: SupportsIndex, /) -> int: ...
def city_hash32_many(
    keys: Union[Iterable[Union[ReadableBuffer, str]], ReadableBuffer],
    /,
    *,
    encoding: Optional[str] = None,
    width: Optional[SupportsIndex] = None,
    out: Optional[Any] = None,
) -> Any: ...
def city_hash64_many(
    keys: Union[Iterable[Union[ReadableBuffer, str]], ReadableBuffer],
    /,
    seed: Optional[SupportsIndex] = None,
    *,
    encoding: Optional[str] = None,
    width: Optional[SupportsIndex] = None,
    out: Optional[Any] = None,
) -> Any: ...
def city_hash128_many(
    keys: Union[Iterable[Union[ReadableBuffer, str]], ReadableBuffer],
    /,
    *,
    encoding: Optional[str] = None,
    width: Optional[SupportsIndex] = None,
    out: Optional[Any] = None,
) -> Any: ...
MISSING_HASH: int

def city_hash64_series(
    series: Any, seed: Optional[SupportsIndex] = None, *, encoding: str = "utf-8"
) -> Any: ...
def batch_path() -> str: ...

class Stream:
    @property
    def body_length(self) -> int: ...
    def update(self, data: ReadableBuffer, /) -> None: ...
    def digest(self) -> int: ...

def city_hash32_stream(length: SupportsIndex, tail: ReadableBuffer, /) -> Stream: ...
def city_hash64_stream(length: SupportsIndex, tail: ReadableBuffer, /) -> Stream: ...
def city_hash64_with_seed_stream(
    length: SupportsIndex, tail: ReadableBuffer, seed: SupportsIndex, /
) -> Stream: ...
def city_hash64_with_seeds_stream(
    length: SupportsIndex, tail: ReadableBuffer, seed0: SupportsIndex, seed1: SupportsIndex, /
) -> Stream: ...
def city_hash128_stream(length: SupportsIndex, tail: ReadableBuffer, /) -> Stream: ...
def city_hash128_with_seed_stream(
    length: SupportsIndex, tail: ReadableBuffer, seed: SupportsIndex, /
) -> Stream: ...
