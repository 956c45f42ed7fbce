# SPDX-License-Identifier: MIT
"""The library's hash functions, read from the one description of them,
hash/family.json, in its order (the Windows DLL's ordinals follow it)."""

import json
import os

_DESCRIPTION = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir,
                            "hash", "family.json")

with open(_DESCRIPTION, encoding="utf-8") as _file:
    FUNCTIONS = [function["name"] for function in json.load(_file)["functions"]]
