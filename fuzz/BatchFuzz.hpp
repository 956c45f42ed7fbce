// SPDX-License-Identifier: MIT
// BatchFuzz.hpp - the fuzz case as batches of keys for the batch functions of
// CityHashBatch.h, on every code path the processor runs.
#pragma once

#include "FuzzCase.hpp"

#include <cstddef>

namespace city::fuzz {

// Cuts the input (len bytes at input, its last byte the last of its
// allocation) into batches of keys in all three shapes, hashes them on every
// path and aborts, with the case spelled out, where a result differs from the
// inline back-end's single call for that key.
void CheckBatches(const char* input, std::size_t len, const FuzzCase& c);

} // namespace city::fuzz
