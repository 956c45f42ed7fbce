// SPDX-License-Identifier: MIT
// xxHash built from its header in this translation unit, with the same
// compiler and flags as the back-ends it is compared with.
#include "XxhashPeers.hpp"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace peers {

[[gnu::noinline]] std::uint64_t Xxh32(const char* s, std::size_t len) {
    return XXH32(s, len, 0);
}

[[gnu::noinline]] std::uint64_t Xxh64(const char* s, std::size_t len) {
    return XXH64(s, len, 0);
}

[[gnu::noinline]] std::uint64_t Xxh3_64(const char* s, std::size_t len) {
    return XXH3_64bits(s, len);
}

[[gnu::noinline]] std::uint64_t Xxh3_128(const char* s, std::size_t len) {
    return XXH3_128bits(s, len).low64;
}

} // namespace peers
