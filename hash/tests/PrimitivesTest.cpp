// SPDX-License-Identifier: MIT
// The one shared primitive whose fault the published values cannot show: the
// length multiplier wraps in the width of size_t, at lengths no test can hash.
// The loads, rotations and shifts are covered by the known values on both
// byte orders and at every alignment.
#include "primitives.hpp"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

TEST(Primitives, LengthMultiplierWrapsInTheWidthOfTheLength) {
    EXPECT_EQ(city::LengthMultiplier(16), city::k2 + 32);
    // This is the top bit of size_t alone; doubling it wraps to zero and leaves just k2.
    const std::size_t half = (~std::size_t{0} >> 1) + 1;
    EXPECT_EQ(city::LengthMultiplier(half), city::k2);
}

} // namespace
