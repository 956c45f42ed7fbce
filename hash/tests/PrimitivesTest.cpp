// SPDX-License-Identifier: MIT
// The shared one-line primitives: little-endian loads at any address on any
// host, and right rotations.
#include "primitives.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Checks the small building blocks of the hashes against values worked out independently. Loads
// are compared with words assembled byte by byte, from the highest address down, so the
// expectation holds on a host of either byte order. Offsets 0 to 8 cover each alignment within a
// word, and the furthest load ends at byte 15 of 24.
TEST(Primitives, LoadsAreLittleEndianAtOddAddresses) {
    alignas(8) unsigned char bytes[24];
    for (unsigned i = 0; i < sizeof bytes; ++i) {
        bytes[i] = static_cast<unsigned char>(0x11 * (i + 1) + (i >> 2));
    }
    for (unsigned offset = 0; offset < 9; ++offset) {
        const char* p = reinterpret_cast<const char*>(bytes) + offset;
        std::uint64_t expected64 = 0;
        for (int i = 7; i >= 0; --i) {
            expected64 = (expected64 << 8) | bytes[offset + static_cast<unsigned>(i)];
        }
        std::uint32_t expected32 = 0;
        for (int i = 3; i >= 0; --i) {
            expected32 = (expected32 << 8) | bytes[offset + static_cast<unsigned>(i)];
        }
        EXPECT_EQ(city::Fetch64(p), expected64) << "offset " << offset;
        EXPECT_EQ(city::Fetch32(p), expected32) << "offset " << offset;
    }
}

TEST(Primitives, RotationsGoRight) {
    EXPECT_EQ(city::Rotate(1, 1), 0x8000000000000000ULL);
    EXPECT_EQ(city::Rotate32(1, 1), 0x80000000U);
    // The low byte ef moves to the top; a left rotation would give 23456789abcdef01.
    EXPECT_EQ(city::Rotate(0x0123456789abcdefULL, 8), 0xef0123456789abcdULL);
    EXPECT_EQ(city::Rotate32(0x01234567U, 4), 0x70123456U);
}

TEST(Primitives, ShiftMixFoldsTheTop17BitsIntoTheBottom) {
    EXPECT_EQ(city::ShiftMix(0), 0U);
    // Bit 63 shifted right by 47 lands on bit 16, and the original bit stays set.
    EXPECT_EQ(city::ShiftMix(std::uint64_t{1} << 63), (std::uint64_t{1} << 63) | (1U << 16));
}

TEST(Primitives, LengthMultiplierWrapsInTheWidthOfTheLength) {
    EXPECT_EQ(city::LengthMultiplier(16), city::k2 + 32);
    // This is the top bit of size_t alone; doubling it wraps to zero and leaves just k2.
    const std::size_t half = (~std::size_t{0} >> 1) + 1;
    EXPECT_EQ(city::LengthMultiplier(half), city::k2);
}

} // namespace
