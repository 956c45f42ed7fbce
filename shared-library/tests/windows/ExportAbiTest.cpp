// SPDX-License-Identifier: MIT
// The six exports of the shared library, called by hand through the 32-bit
// cdecl convention: each is looked up by name and by ordinal, called with
// published inputs, and checked for its result and for everything the
// convention promises the caller (stack, callee-saved registers, result
// registers, the 128-bit result area).
//
// Usage: ostrand_abi_tests [GoogleTest flags] [--library=FILE]
// FILE defaults to Ostrand.dll; another file checks a library built
// otherwise (the suite must fail on one with the wrong convention).
#include "CdeclCallThunks.hpp"
#include "PublishedCalls.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace ostrand::abi {
namespace {

// 32-bit argument slots the caller pushes, the result area included.
std::int32_t Slots(Shape shape) {
    switch (shape) {
    case Shape::Hash32:
    case Shape::Hash64:
        return 2;
    case Shape::Hash64WithSeed:
        return 4;
    case Shape::Hash64WithSeeds:
        return 6;
    case Shape::Hash128:
        return 3;
    case Shape::Hash128WithSeed:
        return 7;
    }
    return 0;
}

std::uint64_t EdxEax(const CallRecord& record) {
    return (std::uint64_t{record.edx} << 32) | record.eax;
}

void ExpectCallerConventionKept(const CallRecord& record, std::int32_t slots) {
    EXPECT_EQ(record.stackAtReturn, -4 * slots)
        << "the callee removed " << record.stackAtReturn + 4 * slots
        << " bytes of the arguments (the caller removes them all)";
    EXPECT_EQ(record.stackAfterCleanup, 0) << "stack pointer not back where it was";
    EXPECT_EQ(record.ebx, kMarkerEbx) << "EBX not preserved";
    EXPECT_EQ(record.esi, kMarkerEsi) << "ESI not preserved";
    EXPECT_EQ(record.edi, kMarkerEdi) << "EDI not preserved";
    EXPECT_EQ(record.ebp, kMarkerEbp) << "EBP not preserved";
    EXPECT_EQ(record.eflags & kDirectionFlag, 0u) << "direction flag left set";
}

class ExportCall : public testing::TestWithParam<ExportLookup> {};

TEST_P(ExportCall, KeepsTheCdeclConventionAndGivesThePublishedResults) {
    const auto& [fn, lookup] = GetParam();
    const EntryPoint entry = Find(fn, lookup);
    ASSERT_NE(entry, nullptr);

    for (const Published& published : PublishedResults(fn.shape)) {
        SCOPED_TRACE(std::string(fn.name) + " of row " + std::to_string(published.row));
        const Input input(published.row);
        const std::uint64_t seed0 = kSeed;
        const std::uint64_t seed1 = kSeedHigh;
        CallRecord record{};
        ResultArea result;

        switch (fn.shape) {
        case Shape::Hash32:
            AbiCallPointerLength(entry, input.Data(), input.Length(), &record);
            EXPECT_EQ(record.eax, published.low);
            break;
        case Shape::Hash64:
            AbiCallPointerLength(entry, input.Data(), input.Length(), &record);
            EXPECT_EQ(EdxEax(record), published.low);
            break;
        case Shape::Hash64WithSeed:
            AbiCallPointerLengthSeed(entry, input.Data(), input.Length(), &seed0, &record);
            EXPECT_EQ(EdxEax(record), published.low);
            break;
        case Shape::Hash64WithSeeds:
            AbiCallPointerLengthSeeds(entry, input.Data(), input.Length(), &seed0, &seed1, &record);
            EXPECT_EQ(EdxEax(record), published.low);
            break;
        case Shape::Hash128:
        case Shape::Hash128WithSeed:
            if (fn.shape == Shape::Hash128) {
                AbiCallResultAreaPointerLength(entry, result.Area(), input.Data(), input.Length(),
                                               &record);
            } else {
                AbiCallResultAreaPointerLengthSeed128(entry, result.Area(), input.Data(),
                                                      input.Length(), &kSeed128, &record);
            }
            EXPECT_EQ(record.eax, reinterpret_cast<std::uintptr_t>(result.Area()))
                << "EAX does not point at the caller's result area";
            EXPECT_EQ(result.Value().low, published.low) << "low half, first 8 bytes";
            EXPECT_EQ(result.Value().high, published.high) << "high half, next 8 bytes";
            EXPECT_TRUE(result.GuardsIntact()) << "bytes around the result area changed";
            break;
        }
        ExpectCallerConventionKept(record, Slots(fn.shape));
    }
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportCall,
                         testing::Combine(testing::ValuesIn(kExports),
                                          testing::Values(Lookup::ByName, Lookup::ByOrdinal)),
                         CaseName);

} // namespace
} // namespace ostrand::abi
