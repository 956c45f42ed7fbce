# SPDX-License-Identifier: MIT
"""A user's typed script with one mistake on each line marked "error"."""

import ostrand

ostrand.city_hash64("text")  # error: a str is no buffer
ostrand.city_hash32(12)  # error
ostrand.city_hash128([1, 2])  # error
ostrand.city_hash64_with_seed(b"", 1.5)  # error: a float is no seed
ostrand.city_hash64_with_seeds(b"", 1)  # error: a seed short
text: str = ostrand.city_hash64(b"")  # error: the result is an int
