import array
import sys
from typing import Any, Final, Iterable, Optional, SupportsIndex, Union

if sys.version_info >= (3, 12):
    from collections.abc import Buffer
else:
    from typing_extensions import Buffer

__version__: Final[str]

def city_hash32(data: Buffer, /) -> int: ...
def city_hash64(data: Buffer, /, *, seed: Optional[SupportsIndex] = None) -> int: ...
def city_hash64_with_seed(data: Buffer, seed: SupportsIndex, /) -> int: ...
def city_hash64_with_seeds(data: Buffer, seed0: SupportsIndex, seed1: SupportsIndex, /) -> int: ...
def city_hash128(data: Buffer, /, *, seed: Optional[SupportsIndex] = None) -> int: ...
def city_hash128_with_seed(data: Buffer, seed: SupportsIndex, /) -> int: ...
def city_hash32_many(
    keys: Union[Iterable[Union[Buffer, str]], Buffer],
    /,
    *,
    encoding: Optional[str] = None,
    width: Optional[SupportsIndex] = None,
    out: Optional[Any] = None,
) -> Any: ...
def city_hash64_many(
    keys: Union[Iterable[Union[Buffer, str]], Buffer],
    /,
    seed: Optional[SupportsIndex] = None,
    *,
    encoding: Optional[str] = None,
    width: Optional[SupportsIndex] = None,
    out: Optional[Any] = None,
) -> Any: ...
def city_hash128_many(
    keys: Union[Iterable[Union[Buffer, str]], Buffer],
    /,
    *,
    encoding: Optional[str] = None,
    width: Optional[SupportsIndex] = None,
    out: Optional[Any] = None,
) -> Any: ...
def city_hash64_series(
    series: Any, seed: Optional[SupportsIndex] = None, *, encoding: str = "utf-8"
) -> Any: ...
def batch_path() -> str: ...
