// The committed reference table holds every independently known result at its
// row and column, and the shape that the test relies on.
#include "CityHashUnitTestData.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace harness {
namespace {

struct TKnownCell {
    int Row;
    std::size_t Column;
    std::uint64_t Value;
};

constexpr int kLastRow = ReferenceRowCount - 1;

// Column 0: CityHash64, 1: WithSeed, 2: WithSeeds, 3/4: CityHash128 low/high,
// 5/6: CityHash128WithSeed low/high, 15: CityHash32.
const std::vector<TKnownCell> kKnownCells = {
    // Row 0, all sixteen columns.
    {0, 0, 0x9ae16a3b2f90404f},
    {0, 1, 0x75106db890237a4a},
    {0, 2, 0x3feac5f636039766},
    {0, 3, 0x3df09dfc64c09a2b},
    {0, 4, 0x3cb540c392e51e29},
    {0, 5, 0x06b56343feac0663},
    {0, 6, 0x5b7bc50fd8e8ad92},
    {0, 7, 0x3df09dfc64c09a2b},
    {0, 8, 0x3cb540c392e51e29},
    {0, 9, 0x06b56343feac0663},
    {0, 10, 0x5b7bc50fd8e8ad92},
    {0, 11, 0x95162f24e6a5f930},
    {0, 12, 0x6808bdf4f1eb06e0},
    {0, 13, 0xb3b1f3a67b624d82},
    {0, 14, 0xc9a62f12bd4cd80b},
    {0, 15, 0x00000000dc56d17a},
    // The whole buffer, all sixteen columns.
    {kLastRow, 0, 0x5fb5e48ac7b7fa4f},
    {kLastRow, 1, 0xa96170f08f5acbc7},
    {kLastRow, 2, 0xbbf5c63d4f52a1e5},
    {kLastRow, 3, 0x6cc09e60700563e9},
    {kLastRow, 4, 0xd18f23221e964791},
    {kLastRow, 5, 0xffc23eeef7af26eb},
    {kLastRow, 6, 0x693a954a3622a315},
    {kLastRow, 7, 0x815308a32a9b0daf},
    {kLastRow, 8, 0xefb2ab27bf6fd0bd},
    {kLastRow, 9, 0x9f1ffc0986111118},
    {kLastRow, 10, 0xf9a3aa1778ea3985},
    {kLastRow, 11, 0x698fe54b2b93933b},
    {kLastRow, 12, 0xdacc2b28404d0f10},
    {kLastRow, 13, 0x815308a32a9b0daf},
    {kLastRow, 14, 0xefb2ab27bf6fd0bd},
    {kLastRow, 15, 0x000000005398210c},
    // Row 1, the checked columns.
    {1, 0, 0x541150e87f415e96},
    {1, 1, 0x1aef0d24b3148a1a},
    {1, 2, 0xbacc300e1e82345a},
    {1, 3, 0xc3cdc41e1df33513},
    {1, 4, 0x2c138ff2596d42f6},
    {1, 5, 0xf58e9082aed3055f},
    {1, 6, 0x162e192b2957163d},
    {1, 15, 0x0000000099929334},
    // The 64-bit family.
    {2, 0, 0x0f3786a4b25827c1},
    {2, 1, 0x34ee1a2bf767bd1c},
    {2, 2, 0x2f15ca2ebfb631f2},
    {3, 0, 0xef923a7a1af78eab},
    {3, 1, 0x79163b1e1e9a9b18},
    {3, 2, 0xdf3b2aca6e1e4a30},
    {4, 0, 0x11df592596f41d88},
    {4, 1, 0x843ec0bce9042f9c},
    {4, 2, 0xcce2ea1e08b1eb30},
    {8, 0, 0xa0f10149a0e538d6},
    {16, 0, 0x03ead5f21d344056},
    {17, 0, 0x6abbfde37ee03b5b},
    {32, 0, 0x0782fa1b08b475e7},
    {33, 0, 0xc5dc19b876d37a80},
    {64, 0, 0xe88419922b87176f},
    {65, 0, 0x105191e0ec8f7f60},
    {128, 0, 0xb2e23e8116c2ba9f},
    {129, 0, 0x8aa77f52d7868eb9},
    // The 128-bit family.
    {2, 3, 0x3149ba1dac77270d},
    {2, 4, 0x070e2e076e30703c},
    {2, 5, 0x059bcc9659bc5296},
    {2, 6, 0x9ecbc8132ae2f1d7},
    {8, 3, 0x26b6689960ccf81d},
    {8, 4, 0x55f23b27bb9efd94},
    {8, 5, 0x3a17f6166dd765db},
    {8, 6, 0xc891a8a62931e782},
    {16, 3, 0xac059617f5906673},
    {16, 4, 0x94d50d3dcd3069a7},
    {16, 5, 0x02b26c3b92dea0f0},
    {16, 6, 0x99b7374cc78fc3fb},
    {17, 3, 0xa4375590b8ae7c82},
    {17, 4, 0x168fd42f9ecae4ff},
    {17, 5, 0x23bbde43de2cb214},
    {17, 6, 0xa8c333112a243c8c},
    {127, 3, 0x85b8e53f22e19507},
    {127, 4, 0xbb57137739ca486b},
    {127, 5, 0xc77f131cca38f761},
    {127, 6, 0xc56ac3cf275be121},
    {128, 3, 0xadc52dddb76f6e5e},
    {128, 4, 0x4aad4e925a962b68},
    {128, 5, 0x204b79b7f7168e64},
    {128, 6, 0xdf29ed6671c36952},
    {129, 3, 0x0ce030d15b5fe2f4},
    {129, 4, 0x86b4a7a0780c2431},
    {129, 5, 0xee070a9ae5b51db7},
    {129, 6, 0xedc293d9595be5d8},
    {143, 3, 0x4260e8c254e9924b},
    {143, 4, 0xf197a6eb4591572d},
    {143, 5, 0x8e867ff0fb7ab27c},
    {143, 6, 0xf95502fb503efaf3},
    {144, 3, 0x4890a83ee435bc8b},
    {144, 4, 0xd8c1c00fceb00914},
    {144, 5, 0x9e7111ba234f900f},
    {144, 6, 0xeb8dbab364d8b604},
    {160, 3, 0xdd52fc14c8dd3143},
    {160, 4, 0x1bc7508516e40628},
    {160, 5, 0x3059730266ade626},
    {160, 6, 0x0ffa526822f391c2},
    {161, 3, 0xc1336b92fef91bf6},
    {161, 4, 0x80332a3945f33fa9},
    {161, 5, 0xa0f68b86f726ff92},
    {161, 6, 0xa3db5282cf5f4c0b},
    {255, 3, 0xd17c928c5342477f},
    {255, 4, 0x745130b795254ad5},
    {255, 5, 0x8c5db926fe88f8ba},
    {255, 6, 0x742a95c953e6d974},
    {256, 3, 0x6531c1fe32bcb417},
    {256, 4, 0x8c970d8df8cdbeb4},
    {256, 5, 0x917ba5fc67e72b40},
    {256, 6, 0x4b65e4e263e0a426},
    // CityHash32.
    {2, 15, 0x4252edb7},
    {3, 15, 0xebc34f3c},
    {4, 15, 0x26f2b463},
    {5, 15, 0xb042c047},
    {12, 15, 0x894a52ef},
    {13, 15, 0x9cde6a54},
    {24, 15, 0x45177e0b},
    {25, 15, 0x7c6fffe4},
    {40, 15, 0x72c39bea},
    {41, 15, 0xa65aa25c},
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
