// SPDX-License-Identifier: MIT
// BatchChecked.cpp - the offsets forms of CityHashBatch.h that take the
// data's length: every offset is checked before any byte of data is read, so
// that a column from outside (a file, another process, a user's array) can
// never send the unchecked form out of bounds; the keys are then hashed by
// the unchecked form, on the path in use.
#include "CityHashBatch.h"
#include "public/BatchOffsetsCheck.hpp"

#include <cstddef>
#include <cstdint>

namespace {

using ostrand::batch::CheckOffsets;

// The checked form of an unchecked one: hash(data, offsets, count, out)
// runs only on offsets that passed.
template <class Offset, class Result, class Hash>
int CheckThenHash(const char* data, std::size_t dataLength, const Offset* offsets,
                  std::size_t count, Result* out, Hash hash) {
    const int status = CheckOffsets(data, dataLength, offsets, count, out);
    if (status == OSTRAND_BATCH_OK) {
        hash(data, offsets, count, out);
    }
    return status;
}

// The seeded forms with their seed bound, in the unseeded forms' shape.
template <class Offset>
auto Seeded(void(OSTRAND_CALL* hash)(const char*, const Offset*, size_t, uint64_t, uint64_t*),
            uint64_t seed) {
    return [hash, seed](const char* data, const Offset* offsets, size_t count, uint64_t* out) {
        hash(data, offsets, count, seed, out);
    };
}

} // namespace

extern "C" {

int OSTRAND_CALL CityHash32ManyOffsets32Checked(const char* data, size_t data_length,
                                                const int32_t* offsets, size_t count,
                                                uint32_t* out) {
    return CheckThenHash(data, data_length, offsets, count, out, CityHash32ManyOffsets32);
}
int OSTRAND_CALL CityHash64ManyOffsets32Checked(const char* data, size_t data_length,
                                                const int32_t* offsets, size_t count,
                                                uint64_t* out) {
    return CheckThenHash(data, data_length, offsets, count, out, CityHash64ManyOffsets32);
}
int OSTRAND_CALL CityHash64WithSeedManyOffsets32Checked(const char* data, size_t data_length,
                                                        const int32_t* offsets, size_t count,
                                                        uint64_t seed, uint64_t* out) {
    return CheckThenHash(data, data_length, offsets, count, out,
                         Seeded(CityHash64WithSeedManyOffsets32, seed));
}
int OSTRAND_CALL CityHash128ManyOffsets32Checked(const char* data, size_t data_length,
                                                 const int32_t* offsets, size_t count,
                                                 Uint128* out) {
    return CheckThenHash(data, data_length, offsets, count, out, CityHash128ManyOffsets32);
}

int OSTRAND_CALL CityHash32ManyOffsets64Checked(const char* data, size_t data_length,
                                                const int64_t* offsets, size_t count,
                                                uint32_t* out) {
    return CheckThenHash(data, data_length, offsets, count, out, CityHash32ManyOffsets64);
}
int OSTRAND_CALL CityHash64ManyOffsets64Checked(const char* data, size_t data_length,
                                                const int64_t* offsets, size_t count,
                                                uint64_t* out) {
    return CheckThenHash(data, data_length, offsets, count, out, CityHash64ManyOffsets64);
}
int OSTRAND_CALL CityHash64WithSeedManyOffsets64Checked(const char* data, size_t data_length,
                                                        const int64_t* offsets, size_t count,
                                                        uint64_t seed, uint64_t* out) {
    return CheckThenHash(data, data_length, offsets, count, out,
                         Seeded(CityHash64WithSeedManyOffsets64, seed));
}
int OSTRAND_CALL CityHash128ManyOffsets64Checked(const char* data, size_t data_length,
                                                 const int64_t* offsets, size_t count,
                                                 Uint128* out) {
    return CheckThenHash(data, data_length, offsets, count, out, CityHash128ManyOffsets64);
}

} // extern "C"
