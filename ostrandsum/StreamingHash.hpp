// SPDX-License-Identifier: MIT
// The six hash functions over a file that arrives piece by piece: the
// library's tail-first stream (CityHashStream.h) begun from ostrandsum's
// selection of function and seeds, for files of kShortest bytes and more
// (shorter ones are read whole and hashed with Compute).
#pragma once

#include "Functions.hpp"

#include "CityHashStream.h"

#include <cstddef>
#include <cstdint>

namespace ostrandsum {

class StreamingHash {
public:
    // The end of the input that must be known before its first byte.
    static constexpr std::size_t kTailSize = CITYHASH_STREAM_TAIL_SIZE;
    // The shortest input that ostrandsum reads in pieces.
    static constexpr std::uint64_t kShortest = 256;

    // `length` >= kShortest; `tail` holds the input's last kTailSize bytes.
    StreamingHash(const Selection& selection, std::uint64_t length, const char* tail);

    // The input's bytes in order from its start, in pieces of any size; the
    // pieces may stop short of the end (the tail is known already) or run
    // on to it.
    void Update(const char* data, std::size_t size) { CityHashStreamUpdate(&state_, data, size); }
    // The result, once Update has been given at least BodyLength() bytes.
    RawResult Finish() const;
    // The bytes from the start that Finish needs; the rest is in the tail.
    std::uint64_t BodyLength() const { return CityHashStreamBodyLength(&state_); }

private:
    CityHashStream state_;
};

} // namespace ostrandsum
