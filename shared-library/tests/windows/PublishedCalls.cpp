// SPDX-License-Identifier: MIT
// The published results, the caller's buffers, the export table's own test
// and the test program's main().
#include "PublishedCalls.hpp"

#include "PublishedCells.hpp"
#include "ReferenceInputs.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace ostrand::abi {

// Turns the flat table of published cells into one result list per export shape, builds the
// buffers passed to the library under test and looks up its entry points. Results and inputs are
// tied by row number: a Published names the row from which Input rebuilds the hashed bytes. main()
// loads gLibrary before RUN_ALL_TESTS and frees it afterwards, so Find is usable only in between.
HMODULE gLibrary = nullptr;

namespace {

using vectors::kPublishedCells;
using vectors::PublishedCell;

// The columns of the reference table that hold a shape's result: the whole
// or low half, and the high half of a 128-bit one.
struct ResultColumns {
    std::size_t low;
    std::optional<std::size_t> high;
};

ResultColumns ColumnsOf(Shape shape) {
    switch (shape) {
    case Shape::Hash32:
        return {harness::ColumnHash32, std::nullopt};
    case Shape::Hash64:
        return {harness::ColumnHash64, std::nullopt};
    case Shape::Hash64WithSeed:
        return {harness::ColumnHash64WithSeed, std::nullopt};
    case Shape::Hash64WithSeeds:
        return {harness::ColumnHash64WithSeeds, std::nullopt};
    case Shape::Hash128:
        return {harness::ColumnHash128Low, harness::ColumnHash128High};
    case Shape::Hash128WithSeed:
        return {harness::ColumnHash128WithSeedLow, harness::ColumnHash128WithSeedHigh};
    }
    return {0, std::nullopt};
}

// An empty result means the table has no such cell, which keeps it distinct from a published value
// of 0.
std::optional<std::uint64_t> CellValue(int row, std::size_t column) {
    for (const PublishedCell& cell : kPublishedCells) {
        if (cell.row == row && cell.column == column) {
            return cell.value;
        }
    }
    return std::nullopt;
}

std::vector<Published> CollectPublished(Shape shape) {
    const ResultColumns columns = ColumnsOf(shape);
    std::vector<Published> found;
    for (const PublishedCell& cell : kPublishedCells) {
        if (cell.column != columns.low) {
            continue;
        }
        // A narrow shape gets a present 0 here, so its row is kept. A 128-bit shape whose high
        // cell is absent gets an empty value, and the row is dropped rather than checked by half.
        const std::optional<std::uint64_t> high =
            columns.high ? CellValue(cell.row, *columns.high) : std::uint64_t{0};
        if (high) {
            found.push_back({cell.row, cell.value, *high});
        }
    }
    return found;
}

} // namespace

// The lists are built on the first call and live until the program ends, so the returned spans
// stay valid. Their order must follow the enumerators of Shape, which serve as the index: Hash128
// is 4 and picks the fifth list.
std::span<const Published> PublishedResults(Shape shape) {
    static const std::array<std::vector<Published>, 6> results = {
        CollectPublished(Shape::Hash32),         CollectPublished(Shape::Hash64),
        CollectPublished(Shape::Hash64WithSeed), CollectPublished(Shape::Hash64WithSeeds),
        CollectPublished(Shape::Hash128),        CollectPublished(Shape::Hash128WithSeed),
    };
    return results.at(static_cast<std::size_t>(shape));
}

Input::Input(int row) {
    const harness::TReferenceSlice slice = harness::ReferenceSliceOf(row);
    const auto first = harness::FilledTestBuffer().begin() + slice.Offset;
    FBytes.assign(first, first + slice.Length);
    // The extra byte lets the copy start at offset 1: a slice of 3 bytes takes 4, with the data in
    // bytes 1 to 3.
    FStorage.resize(FBytes.size() + 1);
    std::memcpy(FStorage.data() + 1, FBytes.data(), FBytes.size());
}

Uint128 ResultArea::Value() const {
    Uint128 value;
    std::memcpy(&value.low, FBytes.data() + kGuard, 8);
    std::memcpy(&value.high, FBytes.data() + kGuard + 8, 8);
    return value;
}

// With a 24-byte guard on each side, bytes 0 to 23 and 40 to 63 must still hold the fill value.
bool ResultArea::GuardsIntact() const {
    for (std::size_t i = 0; i < FBytes.size(); ++i) {
        const bool inArea = i >= kGuard && i < kGuard + 16;
        if (!inArea && FBytes[i] != kGuardByte) {
            return false;
        }
    }
    return true;
}

// MAKEINTRESOURCEA puts the ordinal in the low word of the pointer with the rest zero, which is
// how GetProcAddress tells it from a name.
void* Find(const Export& fn, Lookup lookup) {
    const FARPROC entry = lookup == Lookup::ByName
                              ? GetProcAddress(gLibrary, fn.name)
                              : GetProcAddress(gLibrary, MAKEINTRESOURCEA(fn.ordinal));
    return reinterpret_cast<void*>(entry);
}

// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads must stay in the
// namespace of their types.
void PrintTo(const Export& fn, std::ostream* out) {
    *out << fn.name << " (ordinal " << fn.ordinal << ")";
}

void PrintTo(Lookup lookup, std::ostream* out) {
    *out << (lookup == Lookup::ByName ? "by name" : "by ordinal");
}

std::string CaseName(const testing::TestParamInfo<ExportLookup>& info) {
    const auto& [fn, lookup] = info.param;
    return std::string(fn.name) + (lookup == Lookup::ByName ? "_ByName" : "_ByOrdinal");
}

TEST(ExportTable, NameAndOrdinalGiveTheSameFunctionAndNothingLiesBeyond) {
    for (const Export& fn : kExports) {
        EXPECT_EQ(Find(fn, Lookup::ByName), Find(fn, Lookup::ByOrdinal)) << fn.name;
    }
    // 7 is the first ordinal past kExports and must move if an export is added.
    EXPECT_EQ(GetProcAddress(gLibrary, MAKEINTRESOURCEA(7)), nullptr);
}

} // namespace ostrand::abi

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::string library = "Ostrand.dll";
    constexpr std::string_view kLibraryFlag = "--library=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with(kLibraryFlag)) {
            // The last flag wins when several are given.
            library = arg.substr(kLibraryFlag.size());
        }
    }
    ostrand::abi::gLibrary = LoadLibraryA(library.c_str());
    if (ostrand::abi::gLibrary == nullptr) {
        std::printf("cannot load %s (error %lu)\n", library.c_str(), GetLastError());
        // RUN_ALL_TESTS returns 0 or 1, so 2 marks a library that did not load.
        return 2;
    }
    const int status = RUN_ALL_TESTS();
    FreeLibrary(ostrand::abi::gLibrary);
    return status;
}
