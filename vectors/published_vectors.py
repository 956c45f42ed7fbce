# SPDX-License-Identifier: MIT
"""The published vectors of docs/vectors/CityHashVectors.json as Python values,
for the tests written in Python (the Python package's, the databases').

Each row's input is its slice of the test buffer, which the file describes
and `generate_buffer` makes; the results and seeds are the integers of the
file's hexadecimal strings, a 128-bit one as (low, high).
"""

import json
import pathlib

MASK64 = (1 << 64) - 1
REPOSITORY = pathlib.Path(__file__).resolve().parents[1]
VECTOR_FILE = REPOSITORY / "docs" / "vectors" / "CityHashVectors.json"


def generate_buffer(description, size):
    """The first `size` bytes of the test buffer, from the vector file's description."""
    parameters = description["parameters"]
    a, b = parameters["a"], parameters["b"]
    multiplier = int(parameters["multiplier"], 16)
    xor_shift, byte_shift = parameters["xor_shift"], parameters["byte_shift"]
    buffer = bytearray(size)
    for i in range(size):
        a = (a + b) & MASK64
        b = (b + a) & MASK64
        a = ((a ^ (a >> xor_shift)) * multiplier) & MASK64
        b = ((b ^ (b >> xor_shift)) * multiplier + i) & MASK64
        buffer[i] = (b >> byte_shift) & 0xFF
    return bytes(buffer)


def _number(value):
    return tuple(int(v, 16) for v in value) if isinstance(value, list) else int(value, 16)


def published_rows(vector_file=VECTOR_FILE):
    """Each row as a dict: "input" (bytes), "seeds" and the six results by function name."""
    vectors = json.loads(pathlib.Path(vector_file).read_text())
    rows = vectors["rows"]
    buffer = generate_buffer(vectors["buffer"], max(r["offset"] + r["length"] for r in rows))
    result = []
    for r in rows:
        row = {name: _number(value) for name, value in r.items() if name.startswith("CityHash")}
        row["seeds"] = {name: _number(value) for name, value in r["seeds"].items()}
        row["input"] = buffer[r["offset"]:r["offset"] + r["length"]]
        result.append(row)
    return result
