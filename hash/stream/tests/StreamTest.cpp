// SPDX-License-Identifier: MIT
// The streams of the six functions against the one-shot functions: every
// cut of inputs around the block and tail sizes, every length up to 1,500
// in pieces around the block sizes, long inputs in random pieces, and what
// the state promises (copies, repeated digests, bytes past the body).
#include "CityHash.h"
#include "CityHashStream.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using ostrand::Stream;

// The two seeds differ, as do the halves of the 128-bit one, so that swapped arguments do not go
// unnoticed.
constexpr std::uint64_t kSeed0 = 0x0123456789abcdefULL;
constexpr std::uint64_t kSeed1 = 0xfedcba9876543210ULL;
constexpr Uint128 kSeed128{0x1111222233334444ULL, 0x5555666677778888ULL};

// Pairs a stream's start, given the total length and the tail, with the one-shot call it must
// agree with. Both sides have to bind the same seeds.
struct Case {
    const char* name;
    std::function<Stream(std::uint64_t, const char*)> begin;
    std::function<Uint128(const char*, std::size_t)> whole;
};

const std::vector<Case>& Cases() {
    // Built on the first call and kept until the program ends, so the references the tests hold
    // into it stay valid.
    static const std::vector<Case> cases = {
        {"CityHash32", Stream::CityHash32,
         [](const char* s, std::size_t n) {
             // Narrower hashes are widened with a zero high half, the form in which the stream's
             // digest returns them.
             return Uint128{CityHash32(s, n), 0};
         }},
        {"CityHash64", Stream::CityHash64,
         [](const char* s, std::size_t n) {
             return Uint128{CityHash64(s, n), 0};
         }},
        {"CityHash64WithSeed",
         [](std::uint64_t n, const char* t) { return Stream::CityHash64WithSeed(n, t, kSeed0); },
         [](const char* s, std::size_t n) {
             return Uint128{CityHash64WithSeed(s, n, kSeed0), 0};
         }},
        {"CityHash64WithSeeds",
         [](std::uint64_t n, const char* t) {
             return Stream::CityHash64WithSeeds(n, t, kSeed0, kSeed1);
         },
         [](const char* s, std::size_t n) {
             return Uint128{CityHash64WithSeeds(s, n, kSeed0, kSeed1), 0};
         }},
        {"CityHash128", Stream::CityHash128,
         [](const char* s, std::size_t n) { return CityHash128(s, n); }},
        {"CityHash128WithSeed",
         [](std::uint64_t n, const char* t) { return Stream::CityHash128WithSeed(n, t, kSeed128); },
         [](const char* s, std::size_t n) { return CityHash128WithSeed(s, n, kSeed128); }},
    };
    return cases;
}

// The standard fixes this generator's output for a given seed, so a failing length or cut can be
// reproduced.
std::vector<char> RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937_64 random(seed);
    std::vector<char> bytes(size);
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

// The whole input when it is shorter than the tail size, otherwise its last kTailSize bytes.
const char* TailOf(const char* data, std::size_t length) {
    return data + length - std::min<std::size_t>(length, Stream::kTailSize);
}

// The total length and the tail are needed before the first byte of the body, because the long
// paths start from them.
Stream Begin(const Case& c, const char* data, std::size_t length) {
    return c.begin(length, TailOf(data, length));
}

// Pieces of the given sizes in turn, to the end of the input.
Uint128 Streamed(const Case& c, const char* data, std::size_t length,
                 const std::vector<std::size_t>& pieces) {
    Stream stream = Begin(c, data, length);
    std::size_t at = 0;
    for (std::size_t i = 0; at < length; ++i) {
        // The sizes are used in rotation and the last piece is cut to fit: {7} on 20 bytes gives
        // 7, 7 and 6. The list must not be empty, and needs a size above zero for the loop to
        // advance.
        const std::size_t piece = std::min(pieces[i % pieces.size()], length - at);
        stream.Update(data + at, piece);
        at += piece;
    }
    return stream.Digest();
}

// EXPECT rather than ASSERT: a mismatch is recorded with its place and the loops go on to the
// remaining cases.
void ExpectSame(Uint128 expected, Uint128 got, const std::string& where) {
    EXPECT_EQ(expected.low, got.low) << where;
    EXPECT_EQ(expected.high, got.high) << where;
}

TEST(Stream, EveryCutOfInputsAroundTheBlockAndTailSizes) {
    const std::vector<char> data = RandomBytes(1100, 1);
    // The values sit on and beside multiples of the 20-, 64- and 128-byte blocks, and around 256,
    // where the stream changes from gathering the whole input to running the block steps.
    const std::size_t lengths[] = {0,   1,   4,   19,  20,  21,  63,  64,  65,  127, 128, 129,
                                   144, 200, 255, 256, 257, 275, 300, 383, 384, 385, 640, 1100};
    for (const Case& c : Cases()) {
        for (const std::size_t length : lengths) {
            const Uint128 whole = c.whole(data.data(), length);
            // Cuts below 16 also split the head that CityHash128 takes its seed from: with cut 5,
            // the first update stores 5 bytes of it and the second the other 11.
            for (std::size_t cut = 0; cut <= length; ++cut) {
                Stream stream = Begin(c, data.data(), length);
                stream.Update(data.data(), cut);
                stream.Update(data.data() + cut, length - cut);
                ExpectSame(whole, stream.Digest(),
                           std::string(c.name) + " length " + std::to_string(length) + " cut " +
                               std::to_string(cut));
            }
        }
    }
}

TEST(Stream, EveryLengthUpTo1500InPiecesAroundTheBlockSizes) {
    const std::vector<char> data = RandomBytes(1500, 2);
    // A piece one byte off a block size shifts the block boundary with each update. In
    // CityHash32's 20-byte blocks, the first piece of 19 is only gathered; the second gives 1 byte
    // to complete the block and leaves 18 gathered. Pieces of 20 run straight from the input, and
    // 1500 passes any of these inputs in one update.
    const std::size_t pieces[] = {1, 7, 19, 20, 21, 63, 64, 65, 127, 128, 129, 1500};
    for (const Case& c : Cases()) {
        for (std::size_t length = 0; length <= data.size(); ++length) {
            const Uint128 whole = c.whole(data.data(), length);
            for (const std::size_t piece : pieces) {
                ExpectSame(whole, Streamed(c, data.data(), length, {piece}),
                           std::string(c.name) + " length " + std::to_string(length) + " piece " +
                               std::to_string(piece));
            }
        }
    }
}

TEST(Stream, LongInputsInRandomPieces) {
    std::mt19937_64 random(3);
    const std::vector<char> data = RandomBytes(300000, 4);
    for (int round = 0; round < 60; ++round) {
        // Length and pieces are drawn once a round, outside the loop over the cases, so all six
        // functions see the same cuts.
        const std::size_t length = random() % data.size();
        std::vector<std::size_t> pieces(1 + random() % 40);
        for (std::size_t& piece : pieces) {
            // Mostly small, sometimes far past a block.
            piece = random() % 4 == 0 ? random() % 70000 : random() % 300;
        }
        for (const Case& c : Cases()) {
            ExpectSame(c.whole(data.data(), length), Streamed(c, data.data(), length, pieces),
                       std::string(c.name) + " length " + std::to_string(length) + " round " +
                           std::to_string(round));
        }
    }
}

TEST(Stream, TheBodyIsEnoughAndWhatFollowsItIsNotRead) {
    const std::vector<char> data = RandomBytes(5000, 5);
    std::vector<char> other = data;
    for (const Case& c : Cases()) {
        for (const std::size_t length : {std::size_t{0}, std::size_t{100}, std::size_t{200},
                                         std::size_t{256}, std::size_t{999}, std::size_t{5000}}) {
            const Uint128 whole = c.whole(data.data(), length);
            Stream stream = Begin(c, data.data(), length);
            const std::uint64_t body = stream.BodyLength();
            EXPECT_LE(body, length);
            // Whatever the body leaves out must fit in the tail, or those bytes would never reach
            // the hash. At length 999 CityHash64 has a body of 960 bytes and leaves 39 to the
            // tail; CityHash128 has 912 and leaves 87.
            EXPECT_GE(body + Stream::kTailSize, length);
            stream.Update(data.data(), static_cast<std::size_t>(body));
            const std::string where = std::string(c.name) + " length " + std::to_string(length);
            ExpectSame(whole, stream.Digest(), where + ": the body alone");
            // Bytes after the body (here other than the input's) change nothing.
            std::fill(other.begin(), other.end(), '\x5a');
            // The digest above left the state as it was, so the stream can still be updated. It is
            // already at the end of its body and must ignore these bytes; hashing any of them
            // would change the second digest.
            stream.Update(other.data(), length - static_cast<std::size_t>(body));
            ExpectSame(whole, stream.Digest(), where + ": bytes after the body");
        }
    }
}

TEST(Stream, ACopyGoesOnAsTheOriginal) {
    const std::vector<char> data = RandomBytes(4000, 6);
    for (const Case& c : Cases()) {
        Stream stream = Begin(c, data.data(), data.size());
        // 1000 bytes end inside a block for the 64- and 128-bit functions: CityHash64 has run 15
        // blocks and holds 40 gathered bytes, which the copy must carry along with the hash words.
        stream.Update(data.data(), 1000);
        Stream copy = stream;
        stream.Update(data.data() + 1000, 3000);
        // The copy goes on with other cuts than the original and after it has finished, so a state
        // shared between the two would show in the digests.
        copy.Update(data.data() + 1000, 1);
        copy.Update(data.data() + 1001, 2999);
        const Uint128 whole = c.whole(data.data(), data.size());
        ExpectSame(whole, stream.Digest(), c.name);
        ExpectSame(whole, copy.Digest(), std::string(c.name) + " copy");
        // Taking a digest must not alter the stream, so asking again gives the same value.
        ExpectSame(whole, copy.Digest(), std::string(c.name) + " second digest");
    }
}

} // namespace
