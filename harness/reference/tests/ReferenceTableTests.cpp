// SPDX-License-Identifier: MIT
// The committed reference table holds every independently known result at its
// row and column, and the shape that the test relies on.
#include "CityHashUnitTestData.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace harness {
namespace {

struct TKnownCell {
    int Row;
    std::size_t Column;
    std::uint64_t Value;
};

constexpr int kLastRow = ReferenceRowCount - 1;

constexpr TKnownCell kKnownCells[] = {
#include "published_cells.inc"
};

TEST(ReferenceTable, HoldsEveryKnownResult) {
    for (const TKnownCell& cell : kKnownCells) {
        EXPECT_EQ(ReferenceTable[static_cast<std::size_t>(cell.Row)][cell.Column], cell.Value)
            << "row " << cell.Row << ", column " << cell.Column;
    }
}

// Checked cells are never 0 and column 15 is a widened 32-bit value; the
// unread columns are 0 except where rows 0 and 299 give their known values.
TEST(ReferenceTable, CheckedCellsAreSetAndUnreadCellsEmptyInBetween) {
    for (int row = 0; row < ReferenceRowCount; ++row) {
        const TReferenceRow& cells = ReferenceTable[static_cast<std::size_t>(row)];
        SCOPED_TRACE("row " + std::to_string(row));
        for (std::size_t column = 0; column < cells.size(); ++column) {
            const bool unread = column >= 7 && column <= 14;
            if (!unread) {
                EXPECT_NE(cells[column], 0u) << "column " << column;
            } else if (row != 0 && row != kLastRow) {
                EXPECT_EQ(cells[column], 0u) << "column " << column;
            }
        }
        EXPECT_EQ(cells[15] >> 32, 0u);
    }
}

} // namespace
} // namespace harness
