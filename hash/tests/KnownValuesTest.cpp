// SPDX-License-Identifier: MIT
// Every published result, checked against every back-end.
#include "HashTestSupport.hpp"
#include "PublishedCells.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

namespace city::test {
namespace {

using ostrand::vectors::kPublishedCells;
using ostrand::vectors::PublishedCell;

// Runs each back-end over the published cells, and separately pins the reference buffer to literal
// bytes. A cell's column selects the function, its row selects the input, and Evaluate's result
// must equal its value. The buffer tests call no back-end, so their failure points at the inputs
// rather than at a hash.
class KnownValues : public testing::TestWithParam<Backend> {};

TEST_P(KnownValues, EveryPublishedResultIsReproduced) {
    for (const PublishedCell& cell : kPublishedCells) {
        Fn fn;
        if (!FnOfColumn(cell.column, fn)) {
            continue;
        }
        const std::vector<char> input = RowInput(cell.row);
        EXPECT_EQ(Evaluate(GetParam(), fn, input.data(), input.size()), cell.value)
            << FnName(fn) << " of row " << cell.row;
    }
}

INSTANTIATE_TEST_SUITE_P(AllBackends, KnownValues, testing::ValuesIn(kAllBackends), BackendName());

// Turns each pair of digits into one byte: "3be7" gives 0x3b, then 0xe7. An odd last digit is
// dropped, and std::stoi throws if a pair does not start with a hex digit.
std::vector<char> FromHex(const std::string& hex) {
    std::vector<char> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

TEST(ReferenceBuffer, MatchesItsPublishedBytes) {
    const auto& buffer = ReferenceBuffer();
    // Checking both ends also catches a buffer of the wrong length, since the last four bytes
    // would then differ.
    EXPECT_EQ(std::vector<char>(buffer.begin(), buffer.begin() + 8), FromHex("6ae44a823be7aa66"));
    EXPECT_EQ(std::vector<char>(buffer.end() - 4, buffer.end()), FromHex("88a3a983"));
}

// The short rows are the inputs whose bytes are published with their results,
// so those results hold for the literal bytes whatever the buffer's generator.
TEST(ReferenceBuffer, ShortRowsAreThePublishedInputs) {
    // In these rows the row number equals the input's length: row 4 has eight digits, so four
    // bytes.
    const struct {
        int row;
        const char* hex;
    } kPublishedInputs[] = {{0, ""},
                            {1, "e4"},
                            {2, "3be7"},
                            {3, "aab0ce"},
                            {4, "3b30a72c"},
                            {8, "1f412460c1cdf8a0"},
                            {16, "08fe8b0699b1481fcdd211877e37ae7a"}};
    for (const auto& input : kPublishedInputs) {
        EXPECT_EQ(RowInput(input.row), FromHex(input.hex)) << "row " << input.row;
    }
}

} // namespace
} // namespace city::test
