// SPDX-License-Identifier: MIT
// CdeclCallThunks.hpp - the hand-written cdecl calls of CdeclCallThunks.S and
// what each records about the callee.
#pragma once

#include "CityHash.h"

#include <cstdint>

namespace ostrand::abi {

// The registers the callee-saved convention protects, as the thunk loads them
// before the call.
inline constexpr std::uint32_t kMarkerEbx = 0x0B0B1E5E;
inline constexpr std::uint32_t kMarkerEsi = 0x05105E5E;
inline constexpr std::uint32_t kMarkerEdi = 0x0D10DE5E;
inline constexpr std::uint32_t kMarkerEbp = 0x0B9B9E5E;

inline constexpr std::uint32_t kDirectionFlag = 1u << 10;

// Laid out as the thunks write it; see CdeclCallThunks.S.
struct CallRecord {
    std::uint32_t eax;
    std::uint32_t edx;
    std::uint32_t ebx;
    std::uint32_t esi;
    std::uint32_t edi;
    std::uint32_t ebp;
    std::uint32_t eflags;
    // ESP right after the call, minus ESP before the first push.
    std::int32_t stackAtReturn;
    // ESP after the caller removed its slots, minus the same.
    std::int32_t stackAfterCleanup;
};
static_assert(sizeof(CallRecord) == 36);

// An entry point of unknown type, as GetProcAddress returns it.
using EntryPoint = void*;

} // namespace ostrand::abi

extern "C" {
void AbiCallPointerLength(ostrand::abi::EntryPoint entry, const char* s, std::uint32_t len,
                          ostrand::abi::CallRecord* record);
void AbiCallPointerLengthSeed(ostrand::abi::EntryPoint entry, const char* s, std::uint32_t len,
                              const std::uint64_t* seed, ostrand::abi::CallRecord* record);
void AbiCallPointerLengthSeeds(ostrand::abi::EntryPoint entry, const char* s, std::uint32_t len,
                               const std::uint64_t* seed0, const std::uint64_t* seed1,
                               ostrand::abi::CallRecord* record);
void AbiCallResultAreaPointerLength(ostrand::abi::EntryPoint entry, void* area, const char* s,
                                    std::uint32_t len, ostrand::abi::CallRecord* record);
void AbiCallResultAreaPointerLengthSeed128(ostrand::abi::EntryPoint entry, void* area,
                                           const char* s, std::uint32_t len, const Uint128* seed,
                                           ostrand::abi::CallRecord* record);
}
