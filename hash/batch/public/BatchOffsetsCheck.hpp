// SPDX-License-Identifier: MIT
// BatchOffsetsCheck.hpp - the one check of a column's offsets that every
// checked offsets form runs (the C library's ...Checked functions and the
// WebAssembly module's offsets export) before any byte of data is read.
#pragma once

#include "CityHashBatch.h"

#include <cstddef>
#include <cstdint>

namespace ostrand::batch {

// One pass over the count + 1 offsets: the first not negative, none smaller
// than the one before, the last within dataLength; OSTRAND_BATCH_OK, or the
// status that says what is wrong.  Every offset is compared, with no early
// exit, so that the loop has no branch to mispredict.
template <class Offset>
int CheckOffsets(const char* data, std::size_t dataLength, const Offset* offsets, std::size_t count,
                 const void* out) {
    if (count == 0) {
        return OSTRAND_BATCH_OK;
    }
    if (offsets == nullptr || out == nullptr || (data == nullptr && dataLength != 0)) {
        return OSTRAND_BATCH_NULL_ARGUMENT;
    }
    Offset previous = offsets[0];
    bool bad = previous < 0;
    for (std::size_t i = 1; i <= count; ++i) {
        const Offset next = offsets[i];
        bad |= next < previous;
        previous = next;
    }
    // Once the offsets rise from a first one that is not negative, the
    // last is not negative either, and comparing it unsigned is exact.
    if (bad || static_cast<std::uint64_t>(previous) > dataLength) {
        return OSTRAND_BATCH_BAD_OFFSETS;
    }
    return OSTRAND_BATCH_OK;
}

} // namespace ostrand::batch
