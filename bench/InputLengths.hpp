// SPDX-License-Identifier: MIT
// InputLengths.hpp - the input lengths every subject is measured at: each
// boundary between two paths of the hashes under test (and of the peers), then
// bulk sizes from the first cache level to well past the last.
#pragma once

#include <array>
#include <cstddef>

namespace bench {

inline constexpr std::size_t kKiB = 1024;
inline constexpr std::size_t kMiB = 1024 * kKiB;

inline constexpr std::array<std::size_t, 26> kInputLengths{
    0,   1,   3,        4,        8,         12,         16,       17,       24,
    32,  33,  48,       64,       65,        96,         127,      128,      144,
    255, 256, 1 * kKiB, 4 * kKiB, 64 * kKiB, 256 * kKiB, 1 * kMiB, 64 * kMiB};

inline constexpr std::size_t kLongestInput = 64 * kMiB;

} // namespace bench
