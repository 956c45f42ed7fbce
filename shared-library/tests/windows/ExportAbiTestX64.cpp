// SPDX-License-Identifier: MIT
// The six exports of the x64 shared library, called by hand through the
// Microsoft x64 convention: each is looked up by name and by ordinal, called
// with published inputs, and checked for its result and for everything the
// convention promises the caller (callee-saved registers, stack, the 128-bit
// result area and seed).
//
// Usage: ostrand_abi_tests [GoogleTest flags] [--library=FILE]
// FILE defaults to Ostrand.dll; another file checks a library built
// otherwise (the suite must fail on one that breaks the convention).
#include "PublishedCalls.hpp"
#include "X64CallThunk.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace ostrand::abi {
namespace {

std::uint64_t Address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

void ExpectCallerConventionKept(const CallRecord64& record) {
    EXPECT_EQ(record.stackAlignmentAtCall, 0u) << "the test called with RSP off 16-byte alignment";
    EXPECT_EQ(record.stackAtReturn, 0)
        << "RSP came back " << record.stackAtReturn << " bytes off (the callee removes nothing)";
    EXPECT_EQ(record.rbx, kMarkerRbx) << "RBX not preserved";
    EXPECT_EQ(record.rbp, kMarkerRbp) << "RBP not preserved";
    EXPECT_EQ(record.rdi, kMarkerRdi) << "RDI not preserved";
    EXPECT_EQ(record.rsi, kMarkerRsi) << "RSI not preserved";
    for (std::size_t i = 0; i < kMarkerR12ToR15.size(); ++i) {
        EXPECT_EQ(record.r12ToR15[i], kMarkerR12ToR15[i]) << "R" << 12 + i << " not preserved";
    }
    for (std::size_t i = 0; i < kMarkerXmm.size(); ++i) {
        EXPECT_EQ(record.xmm6ToXmm15[i], kMarkerXmm[i])
            << "XMM" << 6 + i / 2 << " not preserved (" << (i % 2 == 0 ? "low" : "high")
            << " quadword)";
    }
    for (std::size_t i = 0; i < kCanaries.size(); ++i) {
        EXPECT_EQ(record.slotsAboveShadow[i], kCanaries[i])
            << "the callee wrote the caller's stack slot " << 5 + i << ", above its shadow area";
    }
    EXPECT_EQ(record.mxcsrAfter, record.mxcsrBefore) << "MXCSR changed";
    EXPECT_EQ(record.rflags & kDirectionFlag, 0u) << "direction flag left set";
}

class ExportCall : public testing::TestWithParam<ExportLookup> {};

TEST_P(ExportCall, KeepsTheX64ConventionAndGivesThePublishedResults) {
    const auto& [fn, lookup] = GetParam();
    void* const entry = Find(fn, lookup);
    ASSERT_NE(entry, nullptr);

    for (const Published& published : PublishedResults(fn.shape)) {
        SCOPED_TRACE(std::string(fn.name) + " of row " + std::to_string(published.row));
        const Input input(published.row);
        const std::uint64_t s = Address(input.Data());
        const std::uint64_t len = input.Length();
        // The 16-byte seed goes by reference to a copy that the caller makes,
        // 16-byte aligned; the callee may change the copy.
        alignas(16) Uint128 seedCopy = kSeed128;
        CallRecord64 record{};
        ResultArea result;
        // RCX, RDX, R8, R9; the 128-bit functions take the result area first.
        std::array<std::uint64_t, 4> arguments{};
        switch (fn.shape) {
        case Shape::Hash32:
        case Shape::Hash64:
            arguments = {s, len, 0, 0};
            break;
        case Shape::Hash64WithSeed:
            arguments = {s, len, kSeed, 0};
            break;
        case Shape::Hash64WithSeeds:
            arguments = {s, len, kSeed, kSeedHigh};
            break;
        case Shape::Hash128:
            arguments = {Address(result.Area()), s, len, 0};
            break;
        case Shape::Hash128WithSeed:
            arguments = {Address(result.Area()), s, len, Address(&seedCopy)};
            break;
        }
        AbiCallX64(entry, arguments.data(), &record);

        switch (fn.shape) {
        case Shape::Hash32:
            EXPECT_EQ(static_cast<std::uint32_t>(record.rax), published.low) << "EAX";
            break;
        case Shape::Hash64:
        case Shape::Hash64WithSeed:
        case Shape::Hash64WithSeeds:
            EXPECT_EQ(record.rax, published.low) << "RAX";
            break;
        case Shape::Hash128:
        case Shape::Hash128WithSeed:
            EXPECT_EQ(record.rax, Address(result.Area()))
                << "RAX does not point at the caller's result area";
            EXPECT_EQ(result.Value().low, published.low) << "low half, first 8 bytes";
            EXPECT_EQ(result.Value().high, published.high) << "high half, next 8 bytes";
            EXPECT_TRUE(result.GuardsIntact()) << "bytes around the result area changed";
            break;
        }
        ExpectCallerConventionKept(record);
    }
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportCall,
                         testing::Combine(testing::ValuesIn(kExports),
                                          testing::Values(Lookup::ByName, Lookup::ByOrdinal)),
                         CaseName);

} // namespace
} // namespace ostrand::abi
