// SPDX-License-Identifier: MIT
// WrongConvention.cpp - a library with the right names, ordinals and results
// but the wrong 32-bit convention, for the ABI test to reject: the four
// narrow functions are stdcall (the callee removes every argument) and the
// two 128-bit ones remove their hidden result-area argument themselves
// ("ret 4").  The results come from the inline back-end.
#include "CityHash.h"

#include <cstddef>
#include <cstdint>

extern "C" {

uint32_t OSTRAND_CALL Inline_CityHash32(const char* s, size_t len);
uint64_t OSTRAND_CALL Inline_CityHash64(const char* s, size_t len);
uint64_t OSTRAND_CALL Inline_CityHash64WithSeed(const char* s, size_t len, uint64_t seed);
uint64_t OSTRAND_CALL Inline_CityHash64WithSeeds(const char* s, size_t len, uint64_t seed0,
                                                 uint64_t seed1);
Uint128 OSTRAND_CALL Inline_CityHash128(const char* s, size_t len);
Uint128 OSTRAND_CALL Inline_CityHash128WithSeed(const char* s, size_t len, Uint128 seed);

// Exported under the real names by WrongConvention.def.
uint32_t __stdcall WrongCityHash32(const char* s, size_t len) {
    return Inline_CityHash32(s, len);
}

uint64_t __stdcall WrongCityHash64(const char* s, size_t len) {
    return Inline_CityHash64(s, len);
}

uint64_t __stdcall WrongCityHash64WithSeed(const char* s, size_t len, uint64_t seed) {
    return Inline_CityHash64WithSeed(s, len, seed);
}

uint64_t __stdcall WrongCityHash64WithSeeds(const char* s, size_t len, uint64_t seed0,
                                            uint64_t seed1) {
    return Inline_CityHash64WithSeeds(s, len, seed0, seed1);
}

__attribute__((callee_pop_aggregate_return(1))) Uint128 WrongCityHash128(const char* s,
                                                                         size_t len) {
    return Inline_CityHash128(s, len);
}

__attribute__((callee_pop_aggregate_return(1))) Uint128
WrongCityHash128WithSeed(const char* s, size_t len, Uint128 seed) {
    return Inline_CityHash128WithSeed(s, len, seed);
}

} // extern "C"
