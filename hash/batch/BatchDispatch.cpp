// SPDX-License-Identifier: MIT
// BatchDispatch.cpp - the batch functions of CityHashBatch.h: the path for
// this processor, chosen once, and the C entry points, which only describe
// their keys and hand them to it.
#include "CityHashBatch.h"

#include "BatchTable.hpp"
#include "BatchTargets.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>

#if OSTRAND_BATCH_X86_VECTORS
#include <cpuid.h>
#endif

namespace ostrand::batch {
namespace {

#if OSTRAND_BATCH_X86_VECTORS
// Both flags start false, so every early return from Probe reports a processor without vector
// paths.
struct Cpu {
    bool avx2 = false;
    bool avx512 = false;
};

// Asks in three steps, each allowed by the one before: leaf 1 for OSXSAVE and AVX, then the
// register states the system has enabled, then leaf 7 for the AVX2 and AVX-512 feature bits. A
// processor feature counts only when its register state is enabled too.
Cpu Probe() {
    Cpu cpu;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // A zero return means the processor does not offer leaf 1, and the output registers hold
    // nothing to test.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return cpu;
    }
    const bool osxsave = (ecx & (1U << 27)) != 0;
    const bool avx = (ecx & (1U << 28)) != 0;
    // xgetbv is an invalid instruction unless OSXSAVE is set, so this test has to come before it.
    // The highest leaf is checked here because __cpuid_count, used for leaf 7 below, does not
    // check it.
    if (!osxsave || !avx || __get_cpuid_max(0, nullptr) < 7) {
        return cpu;
    }
    // Which register states the operating system saves: the vector
    // instructions fault where it does not.
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    // Bits 1 and 2 stand for the XMM and YMM states. The AVX-512 mask adds bits 5 to 7, for the
    // mask registers and the two parts of the ZMM state. A low word of 0x07 thus allows AVX2 only,
    // while 0xe7 allows both.
    const bool ymmState = (low & 0x6U) == 0x6U;
    const bool zmmState = (low & 0xe6U) == 0xe6U;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    cpu.avx2 = ymmState && (ebx & (1U << 5)) != 0;
    const unsigned avx512 = (1U << 16) | (1U << 17) | (1U << 30) | (1U << 31); // F DQ BW VL
    // All four features are needed together, because the AVX-512 kernels are compiled for all of
    // them. Requiring avx2 as well means that a processor reported as avx512 can also fall back to
    // the AVX2 path.
    cpu.avx512 = cpu.avx2 && zmmState && (ebx & avx512) == avx512;
    return cpu;
}
#endif

// Looks only at what was compiled in, not at what the processor can run; TableFor puts that
// question first. The vector tables are null in builds without the vector code, and a value
// outside the enumeration also gives null.
const Table* Built(Path path) {
    switch (path) {
    case Path::Scalar:
        return &kScalarTable;
    case Path::Avx2:
        return Avx2Table();
    case Path::Avx512:
        return Avx512Table();
    }
    return nullptr;
}

// The fastest path the processor runs, at most the one OSTRAND_BATCH_PATH
// asks for.
const Table* Choose() {
    // Starts at the highest path, so an unset variable or an unknown name sets no limit.
    int limit = kPathCount - 1;
    if (const char* asked = std::getenv("OSTRAND_BATCH_PATH")) {
        // The position of a name is later cast to Path, so this order has to follow the values of
        // the enumeration. The match is exact and case-sensitive.
        const char* const names[kPathCount] = {"scalar", "avx2", "avx512"};
        for (int p = 0; p < kPathCount; ++p) {
            if (std::strcmp(asked, names[p]) == 0) {
                limit = p;
            }
        }
    }
    // Steps down until a path is both built and supported. Asking for "avx512" on a processor with
    // only AVX2 starts at 2, gets null, and settles on 1; asking for "scalar" gives a limit of 0
    // and skips the loop.
    for (int p = limit; p > 0; --p) {
        if (const Table* table = TableFor(static_cast<Path>(p))) {
            return table;
        }
    }
    return &kScalarTable;
}

// Null until the first call of Current that needs a choice. Once set it is not replaced, so later
// changes to OSTRAND_BATCH_PATH have no effect in the running process.
std::atomic<const Table*> chosen{nullptr};

#if OSTRAND_BATCH_X86_VECTORS
// The probe's answer, once known: bit 0 set, AVX2 in bit 1, AVX-512 in bit
// 2.  (An atomic rather than a static object, which would need the C++
// run-time's guards in C programs that link the library.)
std::atomic<unsigned> cpuBits{0};

// Relaxed order is enough, since the value stands alone and guards no other data. Threads that
// race here just repeat the probe and store the same bits. With AVX2 but no AVX-512 the result is
// 3; with neither it is 1, which still differs from the 0 of "not probed yet".
unsigned CpuBits() {
    unsigned bits = cpuBits.load(std::memory_order_relaxed);
    if (bits == 0) {
        const Cpu cpu = Probe();
        bits = 1U | (cpu.avx2 ? 2U : 0U) | (cpu.avx512 ? 4U : 0U);
        cpuBits.store(bits, std::memory_order_relaxed);
    }
    return bits;
}
#endif

} // namespace

bool Supported(Path path) {
#if OSTRAND_BATCH_X86_VECTORS
    switch (path) {
    case Path::Scalar:
        return true;
    case Path::Avx2:
        return (CpuBits() & 2U) != 0;
    case Path::Avx512:
        return (CpuBits() & 4U) != 0;
    }
    return false;
#else
    return path == Path::Scalar;
#endif
}

// Null means either that the processor cannot run the path or that it was not built; Choose takes
// both as a reason to try the next lower one.
const Table* TableFor(Path path) {
    return Supported(path) ? Built(path) : nullptr;
}

// After the first call this costs one atomic load. The reference is always valid, because Choose
// ends at the scalar table when nothing else fits.
const Table& Current() {
    const Table* table = chosen.load(std::memory_order_acquire);
    if (table == nullptr) {
        // Threads that meet here choose alike; the first store wins.
        table = Choose();
        const Table* expected = nullptr;
        // On failure the exchange writes the pointer already stored into expected, so the losing
        // thread continues with the winner's table.
        if (!chosen.compare_exchange_strong(expected, table, std::memory_order_acq_rel)) {
            table = expected;
        }
    }
    return *table;
}

} // namespace ostrand::batch

namespace {

using ostrand::batch::Current;
using ostrand::batch::KeySet;
using ostrand::batch::Shape;

// The set only points at the caller's arrays, which must stay valid during the call.
// Value-initialisation leaves the fields of the other shapes zero.
KeySet Pointers(const char* const* keys, const size_t* lengths, size_t count) {
    KeySet set{};
    set.shape = Shape::Pointers;
    set.count = count;
    set.keys = keys;
    set.lengths = lengths;
    return set;
}

// Key i starts at data + i * width, so no lengths or offsets are needed.
KeySet Fixed(const char* data, size_t width, size_t count) {
    KeySet set{};
    set.shape = Shape::Fixed;
    set.count = count;
    set.data = data;
    set.width = width;
    return set;
}

// The shape records which of the two offset fields is filled in, and so which one may be read.
KeySet Offsets(const char* data, const int32_t* offsets, size_t count) {
    KeySet set{};
    set.shape = Shape::Offsets32;
    set.count = count;
    set.data = data;
    set.offsets32 = offsets;
    return set;
}

KeySet Offsets(const char* data, const int64_t* offsets, size_t count) {
    KeySet set{};
    set.shape = Shape::Offsets64;
    set.count = count;
    set.data = data;
    set.offsets64 = offsets;
    return set;
}

// Below this many keys, the C entry points hash them in order through the
// single-key function before anything else, as the caller's own loop would:
// at so few keys the path's table, the key set passed to it and its choice
// of a form cost as much as the hashing itself.
constexpr size_t kLoopKeys = 16;

// The hash is a template parameter and the loop is forced inline, so each entry point gets its own
// loop with no call through a pointer.
template <class Out, class Hash>
[[gnu::always_inline]] inline void LoopPointers(const char* const* keys, const size_t* lengths,
                                                size_t count, Out* out, Hash hash) {
    for (size_t i = 0; i < count; ++i) {
        ostrand::batch::Put(out[i], hash(keys[i], lengths[i]));
    }
}
// With a width of 8, key 3 covers bytes 24 to 31. A width of 0 hashes the empty key count times.
template <class Out, class Hash>
[[gnu::always_inline]] inline void LoopFixed(const char* data, size_t width, size_t count, Out* out,
                                             Hash hash) {
    for (size_t i = 0; i < count; ++i) {
        ostrand::batch::Put(out[i], hash(data + i * width, width));
    }
}
// Reads count + 1 offsets, as each key ends where the next begins: offsets 0, 3, 3, 10 describe
// three keys of lengths 3, 0 and 7. The offsets must not decrease, because a negative difference
// would turn into a huge size_t. Nothing is checked here; the Checked forms test the offsets
// before they call these entry points.
template <class Offset, class Out, class Hash>
[[gnu::always_inline]] inline void LoopOffsets(const char* data, const Offset* offsets,
                                               size_t count, Out* out, Hash hash) {
    for (size_t i = 0; i < count; ++i) {
        ostrand::batch::Put(
            out[i], hash(data + offsets[i], static_cast<size_t>(offsets[i + 1] - offsets[i])));
    }
}

const auto kHash32 = [](const char* s, size_t n) { return CityHash32(s, n); };
const auto kHash64 = [](const char* s, size_t n) { return CityHash64(s, n); };
const auto kHash128 = [](const char* s, size_t n) { return CityHash128(s, n); };
// Carries the seed inside the callable, so that the seeded hash fits the same two-argument loops
// as the others.
struct Hash64Seeded {
    uint64_t seed;
    uint64_t operator()(const char* s, size_t n) const { return CityHash64WithSeed(s, n, seed); }
};

} // namespace

extern "C" {

// The pattern of all the hashing entry points: up to 15 keys are looped over here without touching
// Current, and from 16 on a key set goes to the chosen table. Both routes must give identical
// results, or a key's hash would depend on the size of its batch.
void OSTRAND_CALL CityHash32Many(const char* const* keys, const size_t* lengths, size_t count,
                                 uint32_t* out) {
    if (count < kLoopKeys) {
        LoopPointers(keys, lengths, count, out, kHash32);
        return;
    }
    const KeySet set = Pointers(keys, lengths, count);
    Current().hash32(set, out);
}
void OSTRAND_CALL CityHash64Many(const char* const* keys, const size_t* lengths, size_t count,
                                 uint64_t* out) {
    if (count < kLoopKeys) {
        LoopPointers(keys, lengths, count, out, kHash64);
        return;
    }
    const KeySet set = Pointers(keys, lengths, count);
    Current().hash64(set, out);
}
void OSTRAND_CALL CityHash64WithSeedMany(const char* const* keys, const size_t* lengths,
                                         size_t count, uint64_t seed, uint64_t* out) {
    if (count < kLoopKeys) {
        LoopPointers(keys, lengths, count, out, Hash64Seeded{seed});
        return;
    }
    const KeySet set = Pointers(keys, lengths, count);
    Current().hash64WithSeed(set, seed, out);
}
void OSTRAND_CALL CityHash128Many(const char* const* keys, const size_t* lengths, size_t count,
                                  Uint128* out) {
    if (count < kLoopKeys) {
        LoopPointers(keys, lengths, count, out, kHash128);
        return;
    }
    const KeySet set = Pointers(keys, lengths, count);
    Current().hash128(set, out);
}

// The keys lie back to back, so data must hold count * width bytes.
void OSTRAND_CALL CityHash32ManyFixed(const char* data, size_t width, size_t count, uint32_t* out) {
    if (count < kLoopKeys) {
        LoopFixed(data, width, count, out, kHash32);
        return;
    }
    const KeySet set = Fixed(data, width, count);
    Current().hash32(set, out);
}
void OSTRAND_CALL CityHash64ManyFixed(const char* data, size_t width, size_t count, uint64_t* out) {
    if (count < kLoopKeys) {
        LoopFixed(data, width, count, out, kHash64);
        return;
    }
    const KeySet set = Fixed(data, width, count);
    Current().hash64(set, out);
}
void OSTRAND_CALL CityHash64WithSeedManyFixed(const char* data, size_t width, size_t count,
                                              uint64_t seed, uint64_t* out) {
    if (count < kLoopKeys) {
        LoopFixed(data, width, count, out, Hash64Seeded{seed});
        return;
    }
    const KeySet set = Fixed(data, width, count);
    Current().hash64WithSeed(set, seed, out);
}
void OSTRAND_CALL CityHash128ManyFixed(const char* data, size_t width, size_t count, Uint128* out) {
    if (count < kLoopKeys) {
        LoopFixed(data, width, count, out, kHash128);
        return;
    }
    const KeySet set = Fixed(data, width, count);
    Current().hash128(set, out);
}

// The offsets array needs count + 1 entries even though only count results are written.
void OSTRAND_CALL CityHash32ManyOffsets32(const char* data, const int32_t* offsets, size_t count,
                                          uint32_t* out) {
    if (count < kLoopKeys) {
        LoopOffsets(data, offsets, count, out, kHash32);
        return;
    }
    const KeySet set = Offsets(data, offsets, count);
    Current().hash32(set, out);
}
void OSTRAND_CALL CityHash64ManyOffsets32(const char* data, const int32_t* offsets, size_t count,
                                          uint64_t* out) {
    if (count < kLoopKeys) {
        LoopOffsets(data, offsets, count, out, kHash64);
        return;
    }
    const KeySet set = Offsets(data, offsets, count);
    Current().hash64(set, out);
}
void OSTRAND_CALL CityHash64WithSeedManyOffsets32(const char* data, const int32_t* offsets,
                                                  size_t count, uint64_t seed, uint64_t* out) {
    if (count < kLoopKeys) {
        LoopOffsets(data, offsets, count, out, Hash64Seeded{seed});
        return;
    }
    const KeySet set = Offsets(data, offsets, count);
    Current().hash64WithSeed(set, seed, out);
}
void OSTRAND_CALL CityHash128ManyOffsets32(const char* data, const int32_t* offsets, size_t count,
                                           Uint128* out) {
    if (count < kLoopKeys) {
        LoopOffsets(data, offsets, count, out, kHash128);
        return;
    }
    const KeySet set = Offsets(data, offsets, count);
    Current().hash128(set, out);
}

// The 64-bit offsets select the other overload of Offsets, and with it the shape Offsets64.
void OSTRAND_CALL CityHash32ManyOffsets64(const char* data, const int64_t* offsets, size_t count,
                                          uint32_t* out) {
    if (count < kLoopKeys) {
        LoopOffsets(data, offsets, count, out, kHash32);
        return;
    }
    const KeySet set = Offsets(data, offsets, count);
    Current().hash32(set, out);
}
void OSTRAND_CALL CityHash64ManyOffsets64(const char* data, const int64_t* offsets, size_t count,
                                          uint64_t* out) {
    if (count < kLoopKeys) {
        LoopOffsets(data, offsets, count, out, kHash64);
        return;
    }
    const KeySet set = Offsets(data, offsets, count);
    Current().hash64(set, out);
}
void OSTRAND_CALL CityHash64WithSeedManyOffsets64(const char* data, const int64_t* offsets,
                                                  size_t count, uint64_t seed, uint64_t* out) {
    if (count < kLoopKeys) {
        LoopOffsets(data, offsets, count, out, Hash64Seeded{seed});
        return;
    }
    const KeySet set = Offsets(data, offsets, count);
    Current().hash64WithSeed(set, seed, out);
}
void OSTRAND_CALL CityHash128ManyOffsets64(const char* data, const int64_t* offsets, size_t count,
                                           Uint128* out) {
    if (count < kLoopKeys) {
        LoopOffsets(data, offsets, count, out, kHash128);
        return;
    }
    const KeySet set = Offsets(data, offsets, count);
    Current().hash128(set, out);
}

// Makes the choice of path if no call has done so yet. The name describes the table used from 16
// keys on; smaller batches do not go through it.
const char* OSTRAND_CALL CityHashManyPath(void) {
    return Current().name;
}

} // extern "C"
