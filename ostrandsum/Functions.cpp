// SPDX-License-Identifier: MIT
#include "Functions.hpp"

#include "CityHash.h"

#include <array>

namespace ostrandsum {

namespace {

struct FunctionInfo {
    Function function;
    std::string_view name;
    int bits;
};

// Rows stand in the order of the enumerators in Function, because Info uses the enumerator's value
// as the index; a new function needs its row at the same position.
constexpr std::array<FunctionInfo, 6> kFunctions{{
    {Function::City32, "CityHash32", 32},
    {Function::City64, "CityHash64", 64},
    {Function::City64WithSeed, "CityHash64WithSeed", 64},
    {Function::City64WithSeeds, "CityHash64WithSeeds", 64},
    {Function::City128, "CityHash128", 128},
    {Function::City128WithSeed, "CityHash128WithSeed", 128},
}};

const FunctionInfo& Info(Function function) {
    return kFunctions[static_cast<std::size_t>(function)];
}

// Takes four bits at a time from the top, so leading zeros are kept: 0x2a with 8 digits starts at
// shift 28 and appends 0000002a.
void AppendHex(HexDigest& out, std::uint64_t value, int digits) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out.push_back(kDigits[(value >> shift) & 0xf]);
    }
}

} // namespace

std::string_view FunctionName(Function function) {
    return Info(function).name;
}

// The match is exact, case included; an unknown name gives nothing.
std::optional<Function> FunctionFromName(std::string_view name) {
    for (const FunctionInfo& info : kFunctions) {
        if (info.name == name) {
            return info.function;
        }
    }
    return std::nullopt;
}

int ResultBits(Function function) {
    return Info(function).bits;
}

bool TakesSeed(Function function) {
    return function == Function::City64WithSeed || function == Function::City64WithSeeds ||
           function == Function::City128WithSeed;
}

// Only the seeds that the selected function takes are read. Results of 32 and 64 bits leave `high`
// at zero.
RawResult Compute(const Selection& selection, const char* data, std::size_t size) noexcept {
    const Seeds& seeds = selection.seeds;
    switch (selection.function) {
    case Function::City32:
        return {.low = CityHash32(data, size)};
    case Function::City64:
        return {.low = CityHash64(data, size)};
    case Function::City64WithSeed:
        return {.low = CityHash64WithSeed(data, size, seeds.seed0)};
    case Function::City64WithSeeds:
        return {.low = CityHash64WithSeeds(data, size, seeds.seed0, seeds.seed1)};
    case Function::City128: {
        const Uint128 value = CityHash128(data, size);
        return {.low = value.low, .high = value.high};
    }
    case Function::City128WithSeed: {
        const Uint128 value = CityHash128WithSeed(data, size, seeds.seed128);
        return {.low = value.low, .high = value.high};
    }
    }
    // Every enumerator has returned by here, so only a value outside the enumeration gets this
    // zero result.
    return {};
}

HexDigest Format(Function function, RawResult result) {
    HexDigest out;
    const int bits = ResultBits(function);
    // The high half goes first, though RawResult holds low first, so the 32 digits read as one
    // number.
    if (bits == 128) {
        AppendHex(out, result.high, 16);
    }
    // A 128-bit result adds its low half here as 16 more digits.
    AppendHex(out, result.low, bits == 32 ? 8 : 16);
    return out;
}

} // namespace ostrandsum
