// SPDX-License-Identifier: MIT
// A raw result holds its halves as Uint128 does, low first: the WebAssembly
// module hands a result over as bytes, and a 128-bit result formats with its
// high half first whatever order it is held in.
#include "Functions.hpp"

#include <gtest/gtest.h>

#include <bit>

namespace ostrandsum {
namespace {

TEST(RawResult, HoldsItsHalvesInTheOrderOfUint128) {
    const Uint128 value{0x0123456789abcdefULL, 0xfedcba9876543210ULL};
    const auto raw = std::bit_cast<RawResult>(value);
    EXPECT_EQ(raw.low, value.low);
    EXPECT_EQ(raw.high, value.high);
}

TEST(RawResult, ComputedHalvesFormatHighFirst) {
    const char data[] = "raw result";
    const Selection selection{Function::City128, {}};
    const Uint128 value = CityHash128(data, sizeof data - 1);
    const RawResult raw = Compute(selection, data, sizeof data - 1);
    EXPECT_EQ(raw.low, value.low);
    EXPECT_EQ(raw.high, value.high);
    const HexDigest digest = Format(Function::City128, raw);
    ASSERT_EQ(digest.size(), 32U);
    EXPECT_EQ(std::stoull(digest.substr(0, 16), nullptr, 16), value.high);
    EXPECT_EQ(std::stoull(digest.substr(16), nullptr, 16), value.low);
}

} // namespace
} // namespace ostrandsum
