// SPDX-License-Identifier: MIT
// InputBytes.hpp - the one input buffer that every benchmark reads.
#pragma once

#include <cstddef>

namespace bench {

// Random bytes, at least kLongestInput long and aligned to a cache line,
// made on first use and kept for the life of the process.  Every subject
// hashes a prefix of the same buffer, so all see the same bytes.
const char* InputBytes();

} // namespace bench
