// SPDX-License-Identifier: MIT
// generate-reference-table: the one generator of the reference vectors.  From
// their source, the published results in vectors/published_cells.inc
// (compiled in), it writes the reference table (CityHashUnitTestData.cpp) to
// the file named by its first argument and, when a second one is given, the
// same vectors as JSON (VectorFile.hpp) to that.
//
// Linked with the inline back-end, it computes the checked columns of every
// row from the same buffer, slices and seeds as the reference test, and writes
// nothing unless each computed cell that the source publishes equals it: the
// rows that the source does not publish are the back-end's, vouched for by
// those it does.  Columns 7 to 14 are never read and cannot be computed here;
// they hold what the source publishes for them (rows 0 and 299), 0 elsewhere.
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

struct TPublishedCell {
    int Row;
    std::size_t Column;
    std::uint64_t Value;
};

constexpr TPublishedCell kPublishedCells[] = {
#include "published_cells.inc"
};

constexpr std::size_t kFirstUncomputedColumn = 7;
constexpr std::size_t kLastUncomputedColumn = 14;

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
    return values;
}

// Puts the published values of the columns that cannot be computed into the
// rows, and checks every other published cell against the computed one:
// false, with every difference reported, when any differs.
bool TakePublishedCells(std::vector<TRow>& rows) {
    bool agree = true;
    for (const TPublishedCell& cell : kPublishedCells) {
        std::uint64_t& value = rows.at(static_cast<std::size_t>(cell.Row)).at(cell.Column);
        if (cell.Column >= kFirstUncomputedColumn && cell.Column <= kLastUncomputedColumn) {
            value = cell.Value;
        } else if (value != cell.Value) {
            std::fprintf(stderr,
                         "generate-reference-table: row %d, column %zu: computed 0x%016llx, "
                         "published 0x%016llx\n",
                         cell.Row, cell.Column, static_cast<unsigned long long>(value),
                         static_cast<unsigned long long>(cell.Value));
            agree = false;
        }
    }
    return agree;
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
// CityHashUnitTestData.cpp - generated; do not edit.  The source is
// vectors/published_cells.inc, the generator
// harness/reference/generator/GenerateReferenceTable.cpp, which rewrites this
// file with `cmake --build <build> --target update-reference-table`; a test
// checks that this file is what the generator writes.
//
// Columns 0 to 6 and 15 of every row are the results that the inline back-end
// computes for the row's slice of the test buffer, equal to every one that the
// source publishes.  Columns 7 to 14 are never read and cannot be computed by
// this system: rows 0 and 299 hold the values that the source publishes for
// them, every other row holds 0 there.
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
    for (int row = 0; row < ReferenceRowCount; ++row) {
        rows.push_back(ComputeRow(buffer, row));
    }
    if (!TakePublishedCells(rows)) {
        return 1;
    }
    std::string source = kHead;
    for (int row = 0; row < ReferenceRowCount; ++row) {
        source += RowSource(rows[static_cast<std::size_t>(row)], row);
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
