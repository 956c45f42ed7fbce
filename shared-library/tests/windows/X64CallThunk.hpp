// SPDX-License-Identifier: MIT
// X64CallThunk.hpp - the hand-written x64 call of X64CallThunk.S and what it
// records about the callee.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ostrand::abi {

// The values the thunk loads into the callee-saved registers before the call.
inline constexpr std::uint64_t kMarkerRbx = 0x0B0B1E5E0B0B1E5EULL;
inline constexpr std::uint64_t kMarkerRbp = 0x0B9B9E5E0B9B9E5EULL;
inline constexpr std::uint64_t kMarkerRdi = 0x0D10DE5E0D10DE5EULL;
inline constexpr std::uint64_t kMarkerRsi = 0x05105E5E05105E5EULL;
inline constexpr std::array<std::uint64_t, 4> kMarkerR12ToR15 = {
    0x1212C0DE1212C0DEULL, 0x1313C0DE1313C0DEULL, 0x1414C0DE1414C0DEULL, 0x1515C0DE1515C0DEULL};
// XMM6 to XMM15, low then high quadword of each.
inline constexpr std::size_t kSavedXmmCount = 10;
inline constexpr std::array<std::uint64_t, 2 * kSavedXmmCount> kMarkerXmm = {
    0x0606A0A00606A0A0ULL, 0x0606B0B00606B0B0ULL, 0x0707A0A00707A0A0ULL, 0x0707B0B00707B0B0ULL,
    0x0808A0A00808A0A0ULL, 0x0808B0B00808B0B0ULL, 0x0909A0A00909A0A0ULL, 0x0909B0B00909B0B0ULL,
    0x1010A0A01010A0A0ULL, 0x1010B0B01010B0B0ULL, 0x1111A0A01111A0A0ULL, 0x1111B0B01111B0B0ULL,
    0x1212A0A01212A0A0ULL, 0x1212B0B01212B0B0ULL, 0x1313A0A01313A0A0ULL, 0x1313B0B01313B0B0ULL,
    0x1414A0A01414A0A0ULL, 0x1414B0B01414B0B0ULL, 0x1515A0A01515A0A0ULL, 0x1515B0B01515B0B0ULL};
// The four stack slots above the callee's shadow area, where a fifth to eighth
// argument would lie.  No export takes one, so the callee must neither read
// them as arguments nor write them.
inline constexpr std::array<std::uint64_t, 4> kCanaries = {
    0xCA0A1E5ECA0A1E05ULL, 0xCA0A1E5ECA0A1E06ULL, 0xCA0A1E5ECA0A1E07ULL, 0xCA0A1E5ECA0A1E08ULL};

inline constexpr std::uint64_t kDirectionFlag = 1u << 10;

// Laid out as the thunk writes it; see X64CallThunk.S.
struct CallRecord64 {
    std::uint64_t rax;
    std::uint64_t rbx;
    std::uint64_t rbp;
    std::uint64_t rdi;
    std::uint64_t rsi;
    std::array<std::uint64_t, 4> r12ToR15;
    std::array<std::uint64_t, 2 * kSavedXmmCount> xmm6ToXmm15;
    std::uint64_t rflags;
    std::uint32_t mxcsrBefore;
    std::uint32_t mxcsrAfter;
    // RSP right after the call minus RSP at the call (0 when the callee
    // removed nothing).
    std::int64_t stackAtReturn;
    // RSP at the call instruction, modulo 16 (the convention asks for 0).
    std::uint64_t stackAlignmentAtCall;
    // The four slots above the shadow area, read after the call.
    std::array<std::uint64_t, 4> slotsAboveShadow;
};
static_assert(sizeof(CallRecord64) == 296);
static_assert(offsetof(CallRecord64, xmm6ToXmm15) == 72);
static_assert(offsetof(CallRecord64, rflags) == 232);
static_assert(offsetof(CallRecord64, slotsAboveShadow) == 264);

} // namespace ostrand::abi

extern "C" {
// Calls `entry` with the four register arguments RCX, RDX, R8 and R9 taken
// from `arguments`, under the conditions above, and fills `record`.
void AbiCallX64(void* entry, const std::uint64_t* arguments, ostrand::abi::CallRecord64* record);
}
