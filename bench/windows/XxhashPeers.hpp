// SPDX-License-Identifier: MIT
// XxhashPeers.hpp - the xxHash peers of the Windows timing loop, each an
// out-of-line routine of its own, so that they are called like the hashes
// under test and never specialised for a length the compiler can see.
#pragma once

#include <cstddef>
#include <cstdint>

namespace peers {

std::uint64_t Xxh32(const char* s, std::size_t len);
std::uint64_t Xxh64(const char* s, std::size_t len);
std::uint64_t Xxh3_64(const char* s, std::size_t len);
std::uint64_t Xxh3_128(const char* s, std::size_t len);

} // namespace peers
