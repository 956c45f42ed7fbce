// SPDX-License-Identifier: MIT
// The published results, the caller's buffers, the export table's own test
// and the test program's main().
#include "PublishedCalls.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace ostrand::abi {

// Holds the expected hashes and the helpers that both ABI test programs call, and starts the test
// run. main() loads the library into gLibrary before any test runs, since Find() looks up every
// export through that handle. A test case then takes its rows from PublishedResults(), turns each
// hex string into bytes with Input, makes its call, and reads 128-bit results back through
// ResultArea.
HMODULE gLibrary = nullptr;

namespace {

constexpr Published kHash32[] = {
    {"", 0xdc56d17a, 0},       {"e4", 0x99929334, 0},       {"3be7", 0x4252edb7, 0},
    {"aab0ce", 0xebc34f3c, 0}, {"3b30a72c", 0x26f2b463, 0},
};
constexpr Published kHash64[] = {
    {"", 0x9ae16a3b2f90404fULL, 0},         {"e4", 0x541150e87f415e96ULL, 0},
    {"3be7", 0x0f3786a4b25827c1ULL, 0},     {"aab0ce", 0xef923a7a1af78eabULL, 0},
    {"3b30a72c", 0x11df592596f41d88ULL, 0},
};
// Computed with kSeed as the only seed, so changing that constant invalidates every row.
constexpr Published kHash64WithSeed[] = {
    {"", 0x75106db890237a4aULL, 0},         {"e4", 0x1aef0d24b3148a1aULL, 0},
    {"3be7", 0x34ee1a2bf767bd1cULL, 0},     {"aab0ce", 0x79163b1e1e9a9b18ULL, 0},
    {"3b30a72c", 0x843ec0bce9042f9cULL, 0},
};
constexpr Published kHash64WithSeeds[] = {
    {"", 0x3feac5f636039766ULL, 0},         {"e4", 0xbacc300e1e82345aULL, 0},
    {"3be7", 0x2f15ca2ebfb631f2ULL, 0},     {"aab0ce", 0xdf3b2aca6e1e4a30ULL, 0},
    {"3b30a72c", 0xcce2ea1e08b1eb30ULL, 0},
};
constexpr Published kHash128[] = {
    {"", 0x3df09dfc64c09a2bULL, 0x3cb540c392e51e29ULL},
    {"e4", 0xc3cdc41e1df33513ULL, 0x2c138ff2596d42f6ULL},
    {"3be7", 0x3149ba1dac77270dULL, 0x070e2e076e30703cULL},
    {"1f412460c1cdf8a0", 0x26b6689960ccf81dULL, 0x55f23b27bb9efd94ULL},
    {"08fe8b0699b1481fcdd211877e37ae7a", 0xac059617f5906673ULL, 0x94d50d3dcd3069a7ULL},
};
// The seed here is kSeed128, whose low half is kSeed and high half kSeedHigh. Inputs run up to 32
// hex digits, which is 16 bytes.
constexpr Published kHash128WithSeed[] = {
    {"", 0x06b56343feac0663ULL, 0x5b7bc50fd8e8ad92ULL},
    {"e4", 0xf58e9082aed3055fULL, 0x162e192b2957163dULL},
    {"3be7", 0x059bcc9659bc5296ULL, 0x9ecbc8132ae2f1d7ULL},
    {"1f412460c1cdf8a0", 0x3a17f6166dd765dbULL, 0xc891a8a62931e782ULL},
    {"08fe8b0699b1481fcdd211877e37ae7a", 0x02b26c3b92dea0f0ULL, 0x99b7374cc78fc3fbULL},
};

// Takes two digits per byte, so "3be7" gives 3b, e7. A digit left over at the end is dropped, and
// std::stoi throws if a pair does not start with a hex digit.
std::vector<char> DecodeHex(std::string_view hex) {
    std::vector<char> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

} // namespace

// The spans view static tables, so they stay valid for the whole run.
std::span<const Published> PublishedResults(Shape shape) {
    switch (shape) {
    case Shape::Hash32:
        return kHash32;
    case Shape::Hash64:
        return kHash64;
    case Shape::Hash64WithSeed:
        return kHash64WithSeed;
    case Shape::Hash64WithSeeds:
        return kHash64WithSeeds;
    case Shape::Hash128:
        return kHash128;
    case Shape::Hash128WithSeed:
        return kHash128WithSeed;
    }
    return {};
}

// One spare byte in front puts the input at offset 1 of an aligned heap block, hence at an odd
// address.
Input::Input(std::string_view hex) : FBytes(DecodeHex(hex)), FStorage(FBytes.size() + 1) {
    std::memcpy(FStorage.data() + 1, FBytes.data(), FBytes.size());
}

// Bytes 24 to 31 hold the low half and 32 to 39 the high half.
Uint128 ResultArea::Value() const {
    Uint128 value;
    std::memcpy(&value.low, FBytes.data() + kGuard, 8);
    std::memcpy(&value.high, FBytes.data() + kGuard + 8, 8);
    return value;
}

// With 24 guard bytes on each side, indexes 0 to 23 and 40 to 63 must still hold kGuardByte.
bool ResultArea::GuardsIntact() const {
    for (std::size_t i = 0; i < FBytes.size(); ++i) {
        const bool inArea = i >= kGuard && i < kGuard + 16;
        if (!inArea && FBytes[i] != kGuardByte) {
            return false;
        }
    }
    return true;
}

void* Find(const Export& fn, Lookup lookup) {
    const FARPROC entry = lookup == Lookup::ByName
                              ? GetProcAddress(gLibrary, fn.name)
                              : GetProcAddress(gLibrary, MAKEINTRESOURCEA(fn.ordinal));
    return reinterpret_cast<void*>(entry);
}

void PrintTo(const Export& fn, std::ostream* out) {
    *out << fn.name << " (ordinal " << fn.ordinal << ")";
}

void PrintTo(Lookup lookup, std::ostream* out) {
    *out << (lookup == Lookup::ByName ? "by name" : "by ordinal");
}

// GoogleTest needs unique names made of letters, digits and underscores, hence the underscore and
// no spaces.
std::string CaseName(const testing::TestParamInfo<ExportLookup>& info) {
    const auto& [fn, lookup] = info.param;
    return std::string(fn.name) + (lookup == Lookup::ByName ? "_ByName" : "_ByOrdinal");
}

TEST(ExportTable, NameAndOrdinalGiveTheSameFunctionAndNothingLiesBeyond) {
    for (const Export& fn : kExports) {
        EXPECT_EQ(Find(fn, Lookup::ByName), Find(fn, Lookup::ByOrdinal)) << fn.name;
    }
    // Ordinals run from 1 to 6, so 7 is the first past the end.
    EXPECT_EQ(GetProcAddress(gLibrary, MAKEINTRESOURCEA(7)), nullptr);
}

} // namespace ostrand::abi

int main(int argc, char** argv) {
    // Runs first because it removes GoogleTest's own flags from argv; the loop below ignores
    // whatever else it does not know, and the last --library wins.
    testing::InitGoogleTest(&argc, argv);
    std::string library = "Ostrand.dll";
    constexpr std::string_view kLibraryFlag = "--library=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with(kLibraryFlag)) {
            library = arg.substr(kLibraryFlag.size());
        }
    }
    ostrand::abi::gLibrary = LoadLibraryA(library.c_str());
    if (ostrand::abi::gLibrary == nullptr) {
        std::printf("cannot load %s (error %lu)\n", library.c_str(), GetLastError());
        // Differs from the 0 or 1 of RUN_ALL_TESTS, so a failed load can be told from a failed
        // test.
        return 2;
    }
    const int status = RUN_ALL_TESTS();
    FreeLibrary(ostrand::abi::gLibrary);
    return status;
}
