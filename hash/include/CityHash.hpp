// CityHash.hpp - C++ overloads of the six hash functions of CityHash.h over
// std::string_view and, in C++20, std::span<const std::byte>.
//
// They are inline and only forward to the C functions of whichever back-end
// the program is built with; the shared library exports nothing for them.
#pragma once

#include "CityHash.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#if __has_include(<version>)
#include <version>
#endif
#if defined(__cpp_lib_span)
#include <span>
#endif

namespace ostrand {

inline std::uint32_t CityHash32(std::string_view s) noexcept {
    return ::CityHash32(s.data(), s.size());
}

inline std::uint64_t CityHash64(std::string_view s) noexcept {
    return ::CityHash64(s.data(), s.size());
}

inline std::uint64_t CityHash64WithSeed(std::string_view s, std::uint64_t seed) noexcept {
    return ::CityHash64WithSeed(s.data(), s.size(), seed);
}

inline std::uint64_t CityHash64WithSeeds(std::string_view s, std::uint64_t seed0,
                                         std::uint64_t seed1) noexcept {
    return ::CityHash64WithSeeds(s.data(), s.size(), seed0, seed1);
}

inline Uint128 CityHash128(std::string_view s) noexcept {
    return ::CityHash128(s.data(), s.size());
}

inline Uint128 CityHash128WithSeed(std::string_view s, Uint128 seed) noexcept {
    return ::CityHash128WithSeed(s.data(), s.size(), seed);
}

#if defined(__cpp_lib_span)

// Byte spans reach the C functions as the same address, read as characters.
inline std::string_view AsChars(std::span<const std::byte> bytes) noexcept {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline std::uint32_t CityHash32(std::span<const std::byte> bytes) noexcept {
    return CityHash32(AsChars(bytes));
}

inline std::uint64_t CityHash64(std::span<const std::byte> bytes) noexcept {
    return CityHash64(AsChars(bytes));
}

inline std::uint64_t CityHash64WithSeed(std::span<const std::byte> bytes,
                                        std::uint64_t seed) noexcept {
    return CityHash64WithSeed(AsChars(bytes), seed);
}

inline std::uint64_t CityHash64WithSeeds(std::span<const std::byte> bytes, std::uint64_t seed0,
                                         std::uint64_t seed1) noexcept {
    return CityHash64WithSeeds(AsChars(bytes), seed0, seed1);
}

inline Uint128 CityHash128(std::span<const std::byte> bytes) noexcept {
    return CityHash128(AsChars(bytes));
}

inline Uint128 CityHash128WithSeed(std::span<const std::byte> bytes, Uint128 seed) noexcept {
    return CityHash128WithSeed(AsChars(bytes), seed);
}

#endif

} // namespace ostrand
