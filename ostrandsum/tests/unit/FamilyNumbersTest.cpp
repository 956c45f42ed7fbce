// SPDX-License-Identifier: MIT
// ostrandsum's functions are numbered as the family's description numbers
// them: the WebAssembly module takes a function's number for its place in
// ostrandsum::Function, and the JavaScript package numbers them from the
// description.
#include "Functions.hpp"
#include "OstrandFamily.hpp"

#include <gtest/gtest.h>

#include <iterator>

namespace ostrandsum {
namespace family = ostrand::family;
namespace {

TEST(FamilyNumbers, EachNumberIsTheFunctionOfThatNameAndWidth) {
    ASSERT_EQ(std::size(family::kFunctions), 6U);
    for (std::size_t number = 0; number < std::size(family::kFunctions); ++number) {
        const auto function = static_cast<Function>(number);
        EXPECT_EQ(FunctionName(function), family::kFunctions[number].name) << number;
        EXPECT_EQ(ResultBits(function), family::kFunctions[number].bits) << number;
    }
}

} // namespace
} // namespace ostrandsum
