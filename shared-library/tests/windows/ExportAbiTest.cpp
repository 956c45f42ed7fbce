// The six exports of the shared library, called by hand through the 32-bit
// cdecl convention: each is looked up by name and by ordinal, called with
// published inputs, and checked for its result and for everything the
// convention promises the caller (stack, callee-saved registers, result
// registers, the 128-bit result area).
//
// Usage: ostrand_abi_tests [GoogleTest flags] [--library=FILE]
// FILE defaults to Ostrand.dll; another file checks a library built
// otherwise (the suite must fail on one with the wrong convention).
#include "CdeclCallThunks.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace ostrand::abi {
namespace {

HMODULE gLibrary = nullptr;

enum class Shape { Hash32, Hash64, Hash64WithSeed, Hash64WithSeeds, Hash128, Hash128WithSeed };

struct Export {
    unsigned ordinal;
    const char* name;
    Shape shape;
    // 32-bit argument slots the caller pushes, the result area included.
    std::int32_t slots;
};

constexpr Export kExports[] = {
    {1, "CityHash32", Shape::Hash32, 2},
    {2, "CityHash64", Shape::Hash64, 2},
    {3, "CityHash64WithSeed", Shape::Hash64WithSeed, 4},
    {4, "CityHash64WithSeeds", Shape::Hash64WithSeeds, 6},
    {5, "CityHash128", Shape::Hash128, 3},
    {6, "CityHash128WithSeed", Shape::Hash128WithSeed, 7},
};

// The seeds of the published results.  The two of CityHash64WithSeeds differ,
// so a library that took them in the other order would miss every value.
constexpr std::uint64_t kSeed = 1234567;
constexpr std::uint64_t kSeedHigh = 0xc3a5c85c97cb3127ULL;
constexpr Uint128 kSeed128{kSeed, kSeedHigh};

// An input in hex and its published result (high is 0 for narrower results).
struct Published {
    const char* hex;
    std::uint64_t low;
    std::uint64_t high;
};

constexpr Published kHash32[] = {
    {"", 0xdc56d17a, 0},       {"e4", 0x99929334, 0},       {"3be7", 0x4252edb7, 0},
    {"aab0ce", 0xebc34f3c, 0}, {"3b30a72c", 0x26f2b463, 0},
};
constexpr Published kHash64[] = {
    {"", 0x9ae16a3b2f90404fULL, 0},         {"e4", 0x541150e87f415e96ULL, 0},
    {"3be7", 0x0f3786a4b25827c1ULL, 0},     {"aab0ce", 0xef923a7a1af78eabULL, 0},
    {"3b30a72c", 0x11df592596f41d88ULL, 0},
};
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
constexpr Published kHash128WithSeed[] = {
    {"", 0x06b56343feac0663ULL, 0x5b7bc50fd8e8ad92ULL},
    {"e4", 0xf58e9082aed3055fULL, 0x162e192b2957163dULL},
    {"3be7", 0x059bcc9659bc5296ULL, 0x9ecbc8132ae2f1d7ULL},
    {"1f412460c1cdf8a0", 0x3a17f6166dd765dbULL, 0xc891a8a62931e782ULL},
    {"08fe8b0699b1481fcdd211877e37ae7a", 0x02b26c3b92dea0f0ULL, 0x99b7374cc78fc3fbULL},
};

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

std::vector<char> DecodeHex(std::string_view hex) {
    std::vector<char> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// The input as the library sees it: at an odd address, since a buffer may
// start anywhere, or a null pointer for the empty input.
class Input {
public:
    explicit Input(std::string_view hex) : FBytes(DecodeHex(hex)), FStorage(FBytes.size() + 1) {
        std::memcpy(FStorage.data() + 1, FBytes.data(), FBytes.size());
    }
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
    Uint128 Value() const {
        Uint128 value;
        std::memcpy(&value.low, FBytes.data() + kGuard, 8);
        std::memcpy(&value.high, FBytes.data() + kGuard + 8, 8);
        return value;
    }
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < FBytes.size(); ++i) {
            const bool inArea = i >= kGuard && i < kGuard + 16;
            if (!inArea && FBytes[i] != kGuardByte) {
                return false;
            }
        }
        return true;
    }

private:
    static constexpr std::size_t kGuard = 12;
    static constexpr unsigned char kGuardByte = 0xa5;
    std::array<unsigned char, 16 + 2 * kGuard> FBytes{};
};

enum class Lookup { ByName, ByOrdinal };

EntryPoint Find(const Export& fn, Lookup lookup) {
    const FARPROC entry = lookup == Lookup::ByName
                              ? GetProcAddress(gLibrary, fn.name)
                              : GetProcAddress(gLibrary, MAKEINTRESOURCEA(fn.ordinal));
    return reinterpret_cast<EntryPoint>(entry);
}

std::uint64_t EdxEax(const CallRecord& record) {
    return (std::uint64_t{record.edx} << 32) | record.eax;
}

void ExpectCallerConventionKept(const CallRecord& record, std::int32_t slots) {
    EXPECT_EQ(record.stackAtReturn, -4 * slots)
        << "the callee removed " << record.stackAtReturn + 4 * slots
        << " bytes of the arguments (the caller removes them all)";
    EXPECT_EQ(record.stackAfterCleanup, 0) << "stack pointer not back where it was";
    EXPECT_EQ(record.ebx, kMarkerEbx) << "EBX not preserved";
    EXPECT_EQ(record.esi, kMarkerEsi) << "ESI not preserved";
    EXPECT_EQ(record.edi, kMarkerEdi) << "EDI not preserved";
    EXPECT_EQ(record.ebp, kMarkerEbp) << "EBP not preserved";
    EXPECT_EQ(record.eflags & kDirectionFlag, 0u) << "direction flag left set";
}

// Test names and failure messages show the export, not its bytes.
void PrintTo(const Export& fn, std::ostream* out) {
    *out << fn.name << " (ordinal " << fn.ordinal << ")";
}
void PrintTo(Lookup lookup, std::ostream* out) {
    *out << (lookup == Lookup::ByName ? "by name" : "by ordinal");
}

using ExportLookup = std::tuple<Export, Lookup>;

class ExportCall : public testing::TestWithParam<ExportLookup> {};

TEST_P(ExportCall, KeepsTheCdeclConventionAndGivesThePublishedResults) {
    const auto& [fn, lookup] = GetParam();
    const EntryPoint entry = Find(fn, lookup);
    ASSERT_NE(entry, nullptr);

    for (const Published& published : PublishedResults(fn.shape)) {
        SCOPED_TRACE(std::string(fn.name) + " of \"" + published.hex + "\"");
        const Input input(published.hex);
        const std::uint64_t seed0 = kSeed;
        const std::uint64_t seed1 = kSeedHigh;
        CallRecord record{};
        ResultArea result;

        switch (fn.shape) {
        case Shape::Hash32:
            AbiCallPointerLength(entry, input.Data(), input.Length(), &record);
            EXPECT_EQ(record.eax, published.low);
            break;
        case Shape::Hash64:
            AbiCallPointerLength(entry, input.Data(), input.Length(), &record);
            EXPECT_EQ(EdxEax(record), published.low);
            break;
        case Shape::Hash64WithSeed:
            AbiCallPointerLengthSeed(entry, input.Data(), input.Length(), &seed0, &record);
            EXPECT_EQ(EdxEax(record), published.low);
            break;
        case Shape::Hash64WithSeeds:
            AbiCallPointerLengthSeeds(entry, input.Data(), input.Length(), &seed0, &seed1, &record);
            EXPECT_EQ(EdxEax(record), published.low);
            break;
        case Shape::Hash128:
        case Shape::Hash128WithSeed:
            if (fn.shape == Shape::Hash128) {
                AbiCallResultAreaPointerLength(entry, result.Area(), input.Data(), input.Length(),
                                               &record);
            } else {
                AbiCallResultAreaPointerLengthSeed128(entry, result.Area(), input.Data(),
                                                      input.Length(), &kSeed128, &record);
            }
            EXPECT_EQ(record.eax, reinterpret_cast<std::uintptr_t>(result.Area()))
                << "EAX does not point at the caller's result area";
            EXPECT_EQ(result.Value().low, published.low) << "low half, first 8 bytes";
            EXPECT_EQ(result.Value().high, published.high) << "high half, next 8 bytes";
            EXPECT_TRUE(result.GuardsIntact()) << "bytes around the result area changed";
            break;
        }
        ExpectCallerConventionKept(record, fn.slots);
    }
}

std::string CaseName(const testing::TestParamInfo<ExportLookup>& info) {
    const auto& [fn, lookup] = info.param;
    return std::string(fn.name) + (lookup == Lookup::ByName ? "_ByName" : "_ByOrdinal");
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportCall,
                         testing::Combine(testing::ValuesIn(kExports),
                                          testing::Values(Lookup::ByName, Lookup::ByOrdinal)),
                         CaseName);

TEST(ExportTable, NameAndOrdinalGiveTheSameFunctionAndNothingLiesBeyond) {
    for (const Export& fn : kExports) {
        EXPECT_EQ(Find(fn, Lookup::ByName), Find(fn, Lookup::ByOrdinal)) << fn.name;
    }
    EXPECT_EQ(GetProcAddress(gLibrary, MAKEINTRESOURCEA(7)), nullptr);
}

} // namespace
} // namespace ostrand::abi

int main(int argc, char** argv) {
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
        return 2;
    }
    const int status = RUN_ALL_TESTS();
    FreeLibrary(ostrand::abi::gLibrary);
    return status;
}
