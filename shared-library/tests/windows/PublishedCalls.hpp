// SPDX-License-Identifier: MIT
// PublishedCalls.hpp - what the ABI tests of the two Windows builds share: the
// six exports with their ordinals, the published results for each (those of
// vectors/published_cells.inc), the caller's input and result area, and
// the library under test.
//
// The tests take the library from --library=FILE (default Ostrand.dll) and
// look every export up by name and by ordinal; main() and the test of the
// export table itself are in PublishedCalls.cpp.
#pragma once

#include "CityHash.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace ostrand::abi {

// The library under test, loaded by main() before the tests run.
extern HMODULE gLibrary;

enum class Shape { Hash32, Hash64, Hash64WithSeed, Hash64WithSeeds, Hash128, Hash128WithSeed };

struct Export {
    unsigned ordinal;
    const char* name;
    Shape shape;
};

inline constexpr Export kExports[] = {
    {1, "CityHash32", Shape::Hash32},
    {2, "CityHash64", Shape::Hash64},
    {3, "CityHash64WithSeed", Shape::Hash64WithSeed},
    {4, "CityHash64WithSeeds", Shape::Hash64WithSeeds},
    {5, "CityHash128", Shape::Hash128},
    {6, "CityHash128WithSeed", Shape::Hash128WithSeed},
};

// The seeds of the published results.  The two of CityHash64WithSeeds differ,
// so a library that took them in the other order would miss every value.
inline constexpr std::uint64_t kSeed = 1234567;
inline constexpr std::uint64_t kSeedHigh = 0xc3a5c85c97cb3127ULL;
inline constexpr Uint128 kSeed128{kSeed, kSeedHigh};

// A row of the reference vectors and its published result (high is 0 for
// narrower results).
struct Published {
    int row;
    std::uint64_t low;
    std::uint64_t high;
};

// Every published result of the export's shape, row by row.
std::span<const Published> PublishedResults(Shape shape);

// The row's slice of the test buffer as the library sees it: at an odd
// address, since a buffer may start anywhere, or a null pointer for the
// empty input.
class Input {
public:
    explicit Input(int row);
    const char* Data() const { return FBytes.empty() ? nullptr : FStorage.data() + 1; }
    std::uint32_t Length() const { return static_cast<std::uint32_t>(FBytes.size()); }

private:
    std::vector<char> FBytes;
    std::vector<char> FStorage;
};

// The caller's 16-byte result area with guard bytes on both sides.
class ResultArea {
public:
    ResultArea() { FBytes.fill(kGuardByte); }
    void* Area() { return FBytes.data() + kGuard; }
    Uint128 Value() const;
    bool GuardsIntact() const;

private:
    // The area lies 8 bytes past a 16-byte boundary: Uint128 asks for no more
    // than 8-byte alignment, so the callee may not count on more.
    static constexpr std::size_t kGuard = 24;
    static constexpr unsigned char kGuardByte = 0xa5;
    alignas(16) std::array<unsigned char, 16 + 2 * kGuard> FBytes{};
};

enum class Lookup { ByName, ByOrdinal };

// The export's entry point, as GetProcAddress gives it (null if missing).
void* Find(const Export& fn, Lookup lookup);

// Test names and failure messages show the export, not its bytes.
void PrintTo(const Export& fn, std::ostream* out);
void PrintTo(Lookup lookup, std::ostream* out);

using ExportLookup = std::tuple<Export, Lookup>;

// "CityHash64_ByName" and the like, for the parameterised cases.
std::string CaseName(const testing::TestParamInfo<ExportLookup>& info);

} // namespace ostrand::abi
