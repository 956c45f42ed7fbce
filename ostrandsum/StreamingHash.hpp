// SPDX-License-Identifier: MIT
// The six hash functions over an input that arrives piece by piece.  The
// long paths of the family begin with the input's length and its last bytes
// (up to 128) and then run over whole blocks from the start, so an input
// whose length and tail are known first can be hashed as its bytes come,
// with no more memory than one block.  The results are those of the one-shot
// functions of the hash core, bit for bit, lengths of 4 GiB and more
// included (as a 64-bit build computes them, also on a 32-bit build).
#pragma once

#include "Functions.hpp"

#include <cstddef>
#include <cstdint>

namespace ostrandsum {

class StreamingHash {
public:
    // The end of the input that must be known before its first byte.
    static constexpr std::size_t kTailSize = 128;
    // The shortest input taken; shorter ones are hashed whole, with Compute.
    static constexpr std::uint64_t kShortest = 256;

    // `length` >= kShortest; `tail` holds the input's last kTailSize bytes.
    StreamingHash(const Selection& selection, std::uint64_t length, const char* tail);

    // The input's bytes in order from its start, in pieces of any size; the
    // pieces may stop short of the end (the tail is known already) or run
    // on to it.
    void Update(const char* data, std::size_t size);
    // The result, once Update has been given at least BodyLength() bytes.
    RawResult Finish() const;
    // The bytes from the start that Finish needs; the rest is in the tail.
    std::uint64_t BodyLength() const { return body_end_; }

private:
    struct Words {
        std::uint64_t x, y, z;
        std::uint64_t v_low, v_high, w_low, w_high;
    };
    struct Words32 {
        std::uint32_t h, g, f;
    };

    void Blocks(const char* data, std::size_t count);

    Selection selection_;
    std::uint64_t length_;
    unsigned char tail_[kTailSize];
    // The input bytes [head_size_, body_end_) run through the block steps;
    // the first head_size_ bytes (CityHash128's seed) are kept in head_.
    std::size_t head_size_ = 0;
    std::uint64_t body_end_ = 0;
    std::size_t block_ = 64;
    std::uint64_t position_ = 0;
    bool started_ = false;
    char head_[16] = {};
    char partial_[128] = {};
    std::size_t partial_size_ = 0;
    Words st_{};
    Words32 st32_{};
};

} // namespace ostrandsum
