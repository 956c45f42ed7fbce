// SPDX-License-Identifier: MIT
// CityHashStream.hpp - a C++ class over the streaming functions of
// CityHashStream.h (what "tail first" asks of a caller is said there), for
// C++17 and later.  It holds the state itself, allocates nothing and may be
// copied; it only forwards to the C functions.
//
//     auto stream = ostrand::Stream::CityHash64(size, last_bytes);
//     for (...each piece...) stream.Update(piece, piece_size);
//     std::uint64_t hash = stream.Digest().low;
#pragma once

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#error "CityHashStream.hpp needs C++17 or later; CityHashStream.h serves C and older C++"
#endif

#include "CityHashStream.h"

#include <cstddef>
#include <cstdint>

namespace ostrand {

class Stream {
public:
    // How many of the input's last bytes a stream begins with (all of a
    // shorter input).
    static constexpr std::size_t kTailSize = CITYHASH_STREAM_TAIL_SIZE;

    // One maker per function of the family: the input's whole length, its tail.
    static Stream CityHash32(std::uint64_t length, const char* tail) {
        Stream s;
        ::CityHash32StreamInit(&s.state_, length, tail);
        return s;
    }
    static Stream CityHash64(std::uint64_t length, const char* tail) {
        Stream s;
        ::CityHash64StreamInit(&s.state_, length, tail);
        return s;
    }
    static Stream CityHash64WithSeed(std::uint64_t length, const char* tail, std::uint64_t seed) {
        Stream s;
        ::CityHash64WithSeedStreamInit(&s.state_, length, tail, seed);
        return s;
    }
    static Stream CityHash64WithSeeds(std::uint64_t length, const char* tail, std::uint64_t seed0,
                                      std::uint64_t seed1) {
        Stream s;
        ::CityHash64WithSeedsStreamInit(&s.state_, length, tail, seed0, seed1);
        return s;
    }
    static Stream CityHash128(std::uint64_t length, const char* tail) {
        Stream s;
        ::CityHash128StreamInit(&s.state_, length, tail);
        return s;
    }
    static Stream CityHash128WithSeed(std::uint64_t length, const char* tail, Uint128 seed) {
        Stream s;
        ::CityHash128WithSeedStreamInit(&s.state_, length, tail, seed);
        return s;
    }

    // The input's next bytes, in order from its start.
    void Update(const char* data, std::size_t size) { ::CityHashStreamUpdate(&state_, data, size); }
    // The bytes from the start that Digest needs; the rest is in the tail.
    std::uint64_t BodyLength() const { return ::CityHashStreamBodyLength(&state_); }
    // The result once the body has been given: 32- and 64-bit ones in .low.
    Uint128 Digest() const { return ::CityHashStreamDigest(&state_); }

private:
    Stream() = default;

    CityHashStream state_;
};

} // namespace ostrand
