// SPDX-License-Identifier: MIT
// The published results as a table for the tests that check them: one cell
// of the reference table each, from published_cells.inc beside this file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrand::vectors {

struct PublishedCell {
    int row;
    std::size_t column;
    std::uint64_t value;
};

inline constexpr PublishedCell kPublishedCells[] = {
#include "published_cells.inc"
};

} // namespace ostrand::vectors
