// SPDX-License-Identifier: MIT
// generate-reference-table: writes the source of the reference table
// (CityHashUnitTestData.cpp) to the file named by its first argument and, when
// a second one is given, the same vectors as JSON (VectorFile.hpp) to that.
//
// Linked with a back-end that is known to be right, it computes the checked
// columns of every row from the same buffer, slices and seeds as the reference
// test.  Columns 7 to 14 are never read and cannot be computed here; rows 0 and
// 299 carry the reference values known for them, every other row 0.
#include "CityHash.h"
#include "ReferenceInputs.hpp"
#include "VectorFile.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using harness::ReferenceColumnCount;
using harness::ReferenceRowCount;
using TRow = std::array<std::uint64_t, ReferenceColumnCount>;

constexpr std::array<std::uint64_t, 8> kFirstRowUncomputed = {
    0x3df09dfc64c09a2b, 0x3cb540c392e51e29, 0x06b56343feac0663, 0x5b7bc50fd8e8ad92,
    0x95162f24e6a5f930, 0x6808bdf4f1eb06e0, 0xb3b1f3a67b624d82, 0xc9a62f12bd4cd80b,
};
constexpr std::array<std::uint64_t, 8> kLastRowUncomputed = {
    0x815308a32a9b0daf, 0xefb2ab27bf6fd0bd, 0x9f1ffc0986111118, 0xf9a3aa1778ea3985,
    0x698fe54b2b93933b, 0xdacc2b28404d0f10, 0x815308a32a9b0daf, 0xefb2ab27bf6fd0bd,
};
constexpr std::size_t kFirstUncomputedColumn = 7;

TRow ComputeRow(const std::vector<char>& buffer, int row) {
    const harness::TReferenceSlice slice = harness::ReferenceSliceOf(row);
    const char* const s = buffer.data() + slice.Offset;
    const auto n = static_cast<std::size_t>(slice.Length);
    const Uint128 u = CityHash128(s, n);
    const Uint128 v = CityHash128WithSeed(s, n, harness::TestSeed128);

    TRow values{};
    values[harness::ColumnHash64] = CityHash64(s, n);
    values[harness::ColumnHash64WithSeed] = CityHash64WithSeed(s, n, harness::TestSeed);
    values[harness::ColumnHash64WithSeeds] =
        CityHash64WithSeeds(s, n, harness::TestSeed, harness::k0);
    values[harness::ColumnHash128Low] = Uint128Low64(u);
    values[harness::ColumnHash128High] = Uint128High64(u);
    values[harness::ColumnHash128WithSeedLow] = Uint128Low64(v);
    values[harness::ColumnHash128WithSeedHigh] = Uint128High64(v);
    values[harness::ColumnHash32] = CityHash32(s, n);

    const std::array<std::uint64_t, 8>* uncomputed = nullptr;
    if (row == 0) {
        uncomputed = &kFirstRowUncomputed;
    } else if (row == ReferenceRowCount - 1) {
        uncomputed = &kLastRowUncomputed;
    }
    if (uncomputed != nullptr) {
        for (std::size_t i = 0; i < uncomputed->size(); ++i) {
            values[kFirstUncomputedColumn + i] = (*uncomputed)[i];
        }
    }
    return values;
}

// Sixteen digits always, so the layout of the file never depends on the values.
std::string Hex16(std::uint64_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text = "0x0000000000000000";
    for (std::size_t i = text.size(); i > 2; --i) {
        text[i - 1] = digits[value & 0xf];
        value >>= 4;
    }
    return text;
}

std::string RowSource(const TRow& values, int row) {
    const harness::TReferenceSlice slice = harness::ReferenceSliceOf(row);
    std::string text = "    // row " + std::to_string(row) + ": offset " +
                       std::to_string(slice.Offset) + ", length " + std::to_string(slice.Length) +
                       "\n    {{";
    for (std::size_t column = 0; column < values.size(); ++column) {
        if (column % 4 == 0) {
            text += "\n        ";
        } else {
            text += " ";
        }
        text += Hex16(values[column]) + ",";
    }
    text += "\n    }},\n";
    return text;
}

constexpr const char* kHead =
    R"(// SPDX-License-Identifier: MIT
// CityHashUnitTestData.cpp - written by generate-reference-table; do not edit.
//
// Columns 0 to 6 and 15 of every row are the results that a verified back-end
// computes for the row's slice of the test buffer.  Columns 7 to 14 are never
// read and cannot be computed by this system: rows 0 and 299 hold the
// reference values known for them, every other row holds 0 there.
#include "CityHashUnitTestData.hpp"

namespace harness {

// clang-format off
const TReferenceTable ReferenceTable = {{
)";

constexpr const char* kTail = R"(}};
// clang-format on

} // namespace harness
)";

bool WriteFile(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "generate-reference-table: cannot write %s\n", path);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fputs("usage: generate-reference-table <table source> [<vector file>]\n", stderr);
        return 2;
    }
    std::vector<char> buffer(harness::TestBufferSize);
    harness::FillTestSequence(buffer);

    std::vector<TRow> rows;
    std::string source = kHead;
    for (int row = 0; row < ReferenceRowCount; ++row) {
        rows.push_back(ComputeRow(buffer, row));
        source += RowSource(rows.back(), row);
    }
    source += kTail;

    if (!WriteFile(argv[1], source)) {
        return 1;
    }
    if (argc == 3 && !WriteFile(argv[2], harness::VectorFileJson(rows, buffer))) {
        return 1;
    }
    return 0;
}
