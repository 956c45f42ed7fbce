// SPDX-License-Identifier: MIT
// The streaming form against the one-shot functions: every function, many
// lengths around the block sizes, and many ways of cutting the input.
#include "StreamingHash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace ostrandsum {
namespace {

// Hashes the same bytes twice, with Compute in one call and with StreamingHash in pieces, and
// expects equal halves. ExpectSame joins the two for one selection, length and list of cuts; the
// tests vary these over fixed pseudo-random data. The last test drives the stream directly, to
// stop feeding it where the body ends.
std::vector<char> RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937_64 random(seed);
    std::vector<char> bytes(size);
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

std::vector<Selection> AllSelections() {
    Seeds seeds;
    // The seed values all differ, so a seed passed in the wrong place should change the hash.
    seeds.seed0 = 0x0123456789abcdefULL;
    seeds.seed1 = 0xfedcba9876543210ULL;
    seeds.seed128 = {0x1111222233334444ULL, 0x5555666677778888ULL};
    return {{Function::City32, {}},
            {Function::City64, {}},
            {Function::City64WithSeed, seeds},
            {Function::City64WithSeeds, seeds},
            {Function::City128, {}},
            {Function::City128WithSeed, seeds}};
}

RawResult Streamed(const Selection& selection, const std::vector<char>& data, std::size_t length,
                   const std::vector<std::size_t>& cuts) {
    // The tail ends at length, not at the end of data, so one buffer serves many lengths. The
    // length must be at least kTailSize, or the pointer falls before the buffer.
    StreamingHash hash(selection, length, data.data() + length - StreamingHash::kTailSize);
    std::size_t at = 0;
    for (std::size_t i = 0; at < length; ++i) {
        // The cuts repeat in turn and the last piece is shortened to fit: 256 bytes with cuts 200
        // and 7 go in as 200, 7 and 49. A list of zeros alone would never end the loop.
        const std::size_t piece = std::min(cuts[i % cuts.size()], length - at);
        hash.Update(data.data() + at, piece);
        at += piece;
    }
    return hash.Finish();
}

void ExpectSame(const Selection& selection, const std::vector<char>& data, std::size_t length,
                const std::vector<std::size_t>& cuts) {
    const RawResult whole = Compute(selection, data.data(), length);
    const RawResult streamed = Streamed(selection, data, length, cuts);
    EXPECT_EQ(whole.high, streamed.high)
        << FunctionName(selection.function) << " length " << length << " cut " << cuts[0];
    EXPECT_EQ(whole.low, streamed.low)
        << FunctionName(selection.function) << " length " << length << " cut " << cuts[0];
}

TEST(StreamingHash, EveryLengthUpTo1500InPiecesAroundTheBlockSizes) {
    const std::vector<char> data = RandomBytes(1500, 1);
    // The cut of 1500 covers every length tested, so it gives the whole input in one piece.
    const std::vector<std::vector<std::size_t>> ways = {
        {1500}, {1}, {19, 21}, {63, 1, 64}, {127, 129}, {16, 96, 3}, {200, 7}};
    for (const Selection& selection : AllSelections()) {
        for (std::size_t length = StreamingHash::kShortest; length <= data.size(); ++length) {
            for (const auto& cuts : ways) {
                ExpectSame(selection, data, length, cuts);
            }
        }
    }
}

TEST(StreamingHash, LongInputsInRandomPieces) {
    const std::vector<char> data = RandomBytes((1u << 21) + 999, 2);
    std::mt19937 random(3);
    for (const Selection& selection : AllSelections()) {
        for (const std::size_t length :
             {std::size_t{4096}, std::size_t{65537}, std::size_t{1u << 20}, data.size()}) {
            std::vector<std::size_t> cuts;
            for (int i = 0; i < 64; ++i) {
                // Adding 1 keeps each cut between 1 and 70000, never zero.
                cuts.push_back(1 + random() % 70000);
            }
            ExpectSame(selection, data, length, cuts);
        }
    }
}

TEST(StreamingHash, BodyEndsBeforeTheTail) {
    const std::vector<char> data = RandomBytes(1000, 4);
    for (const Selection& selection : AllSelections()) {
        StreamingHash hash(selection, data.size(), data.data() + data.size() - 128);
        EXPECT_LE(hash.BodyLength(), data.size());
        // Body and tail together must cover the input, or some bytes would never reach the hash.
        EXPECT_GE(hash.BodyLength() + StreamingHash::kTailSize, data.size());
        // The pieces may stop where the body ends.
        hash.Update(data.data(), static_cast<std::size_t>(hash.BodyLength()));
        const RawResult whole = Compute(selection, data.data(), data.size());
        EXPECT_EQ(hash.Finish().low, whole.low) << FunctionName(selection.function);
        // Finish is const, so a second call reads the same state again.
        EXPECT_EQ(hash.Finish().high, whole.high) << FunctionName(selection.function);
    }
}

} // namespace
} // namespace ostrandsum
