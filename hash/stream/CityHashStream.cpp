// SPDX-License-Identifier: MIT
// The functions of CityHashStream.h: the long paths of the family, cut where
// the input may be cut (their start from the length and the tail, the block
// loop, and the end).  Each step is the inline back-end's own routine
// (inline/CityHashInlineSteps.hpp), so a tuning of those steps changes both
// alike.  Inputs shorter than kShortest are gathered in the state and hashed
// whole by the one-shot functions, which take paths of their own below it.
#include "CityHashStream.h"

#include "inline/CityHashInlineSteps.hpp"
#include "primitives.hpp"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

using city::k2;

// The shortest input that runs through the steps: the tail then covers the
// end that every long path begins with, and no long path is a short one.
constexpr uint64_t kShortest = 256;
constexpr size_t kTailSize = CITYHASH_STREAM_TAIL_SIZE;

// In the order of CityHash.h.
enum class Function : uint32_t {
    City32,
    City64,
    City64WithSeed,
    City64WithSeeds,
    City128,
    City128WithSeed
};

struct State {
    uint64_t length;
    // The input bytes [head_size, body_end) run through the block steps; the
    // first head_size bytes (CityHash128's seed) are kept in head.  Below
    // kShortest the body is gathered in partial instead.
    uint64_t body_end;
    uint64_t position;
    uint64_t seed0, seed1;
    uint64_t x, y, z, v_low, v_high, w_low, w_high;
    uint32_t h, g, f;
    Function function;
    uint32_t block;
    uint32_t head_size;
    uint32_t partial_size;
    bool started;
    char tail[kTailSize];
    char head[16];
    char partial[128];
};

static_assert(sizeof(State) <= sizeof(CityHashStream));
static_assert(alignof(State) <= alignof(CityHashStream));

State& Of(CityHashStream* stream) {
    return *std::launder(reinterpret_cast<State*>(stream->opaque));
}

const State& Of(const CityHashStream* stream) {
    return *std::launder(reinterpret_cast<const State*>(stream->opaque));
}

bool IsShort(const State& s) {
    return s.length < kShortest;
}

LongState Words(const State& s) {
    return LongState{s.x, s.y, s.z, {s.v_low, s.v_high}, {s.w_low, s.w_high}};
}

void Keep(State& s, const LongState& st) {
    s.x = st.x;
    s.y = st.y;
    s.z = st.z;
    s.v_low = st.v.low;
    s.v_high = st.v.high;
    s.w_low = st.w.low;
    s.w_high = st.w.high;
}

void Begin(CityHashStream* stream, Function function, uint64_t length, const char* tail,
           uint64_t seed0, uint64_t seed1) {
    State& s = *new (stream->opaque) State{};
    s.function = function;
    s.length = length;
    s.seed0 = seed0;
    s.seed1 = seed1;
    if (length < kShortest) {
        const auto kept = static_cast<size_t>(std::min<uint64_t>(length, kTailSize));
        if (kept != 0) {
            std::memcpy(s.tail, tail, kept);
        }
        s.body_end = length - kept;
        s.block = sizeof s.partial;
        return;
    }
    std::memcpy(s.tail, tail, kTailSize);
    const char* const end = s.tail + kTailSize;
    if (function == Function::City32) {
        s.block = 20;
        s.body_end = (length - 1) / 20 * 20;
        Start32(s.h, s.g, s.f, static_cast<uint32_t>(length), end);
        return;
    }
    if (function == Function::City128 || function == Function::City128WithSeed) {
        s.block = 128;
        s.head_size = function == Function::City128 ? 16 : 0;
        s.body_end = s.head_size + (length - s.head_size) / 128 * 128;
        return;
    }
    s.block = 64;
    s.body_end = (length - 1) & ~uint64_t{63};
    LongState st;
    Start64(st, length, end);
    Keep(s, st);
}

// `count` whole blocks of the body.
void Blocks(State& s, const char* data, size_t count) {
    if (s.function == Function::City32) {
        uint32_t h = s.h;
        uint32_t g = s.g;
        uint32_t f = s.f;
        for (size_t i = 0; i < count; ++i, data += 20) {
            Block32(h, g, f, data);
            const uint32_t old_f = f;
            f = g;
            g = h;
            h = old_f;
        }
        s.h = h;
        s.g = g;
        s.f = f;
        return;
    }
    LongState st = Words(s);
    if (s.function == Function::City128 || s.function == Function::City128WithSeed) {
        if (!s.started) {
            // The seed: the caller's, or CityHash128's first 16 bytes.
            const uint64_t seed_low = s.head_size != 0 ? Fetch64(s.head) : s.seed0;
            const uint64_t seed_high = s.head_size != 0 ? Fetch64(s.head + 8) + k0 : s.seed1;
            Start128(st, Uint128{seed_low, seed_high}, s.length - s.head_size, data);
            s.started = true;
        }
        for (size_t i = 0; i < count; ++i, data += 128) {
            BlockStep128(st, data);
            BlockStep128(st, data + 64);
        }
    } else {
        if (!s.started) {
            st.x = st.x * k1 + Fetch64(data);
            s.started = true;
        }
        for (size_t i = 0; i < count; ++i, data += 64) {
            BlockStepShortChains(st, data);
        }
    }
    Keep(s, st);
}

// A short input, its body and tail joined, through the one-shot functions.
Uint128 DigestShort(const State& s) {
    char whole[kShortest];
    const auto body = static_cast<size_t>(s.body_end);
    const auto length = static_cast<size_t>(s.length);
    std::memcpy(whole, s.partial, body);
    std::memcpy(whole + body, s.tail, length - body);
    switch (s.function) {
    case Function::City32:
        return Uint128{CityHash32(whole, length), 0};
    case Function::City64:
        return Uint128{CityHash64(whole, length), 0};
    case Function::City64WithSeed:
        return Uint128{CityHash64WithSeed(whole, length, s.seed0), 0};
    case Function::City64WithSeeds:
        return Uint128{CityHash64WithSeeds(whole, length, s.seed0, s.seed1), 0};
    case Function::City128:
        return CityHash128(whole, length);
    case Function::City128WithSeed:
        break;
    }
    return CityHash128WithSeed(whole, length, Uint128{s.seed0, s.seed1});
}

} // namespace

extern "C" {

void OSTRAND_CALL CityHash32StreamInit(CityHashStream* stream, uint64_t length, const char* tail) {
    Begin(stream, Function::City32, length, tail, 0, 0);
}

void OSTRAND_CALL CityHash64StreamInit(CityHashStream* stream, uint64_t length, const char* tail) {
    Begin(stream, Function::City64, length, tail, 0, 0);
}

void OSTRAND_CALL CityHash64WithSeedStreamInit(CityHashStream* stream, uint64_t length,
                                               const char* tail, uint64_t seed) {
    Begin(stream, Function::City64WithSeed, length, tail, seed, 0);
}

void OSTRAND_CALL CityHash64WithSeedsStreamInit(CityHashStream* stream, uint64_t length,
                                                const char* tail, uint64_t seed0, uint64_t seed1) {
    Begin(stream, Function::City64WithSeeds, length, tail, seed0, seed1);
}

void OSTRAND_CALL CityHash128StreamInit(CityHashStream* stream, uint64_t length, const char* tail) {
    Begin(stream, Function::City128, length, tail, 0, 0);
}

void OSTRAND_CALL CityHash128WithSeedStreamInit(CityHashStream* stream, uint64_t length,
                                                const char* tail, Uint128 seed) {
    Begin(stream, Function::City128WithSeed, length, tail, seed.low, seed.high);
}

void OSTRAND_CALL CityHashStreamUpdate(CityHashStream* stream, const char* data, size_t size) {
    State& s = Of(stream);
    while (size > 0) {
        size_t taken = 0;
        if (s.position < s.head_size) {
            taken = std::min<size_t>(size, s.head_size - static_cast<uint32_t>(s.position));
            std::memcpy(s.head + s.position, data, taken);
        } else if (s.position >= s.body_end) {
            return;
        } else {
            const uint64_t left = s.body_end - s.position;
            const size_t usable = left < size ? static_cast<size_t>(left) : size;
            if (IsShort(s)) {
                taken = usable;
                std::memcpy(s.partial + s.position, data, taken);
            } else if (s.partial_size > 0 || usable < s.block) {
                taken = std::min<size_t>(usable, s.block - s.partial_size);
                std::memcpy(s.partial + s.partial_size, data, taken);
                s.partial_size += static_cast<uint32_t>(taken);
                if (s.partial_size == s.block) {
                    Blocks(s, s.partial, 1);
                    s.partial_size = 0;
                }
            } else {
                const size_t count = usable / s.block;
                Blocks(s, data, count);
                taken = count * s.block;
            }
        }
        data += taken;
        size -= taken;
        s.position += taken;
    }
}

uint64_t OSTRAND_CALL CityHashStreamBodyLength(const CityHashStream* stream) {
    return Of(stream).body_end;
}

Uint128 OSTRAND_CALL CityHashStreamDigest(const CityHashStream* stream) {
    const State& s = Of(stream);
    if (IsShort(s)) {
        return DigestShort(s);
    }
    const char* const end = s.tail + kTailSize;
    if (s.function == Function::City32) {
        return Uint128{Finish32(s.h, s.g, s.f), 0};
    }
    LongState st = Words(s);
    if (s.function == Function::City128 || s.function == Function::City128WithSeed) {
        // The bytes after the last whole step are all in the tail.
        const size_t left = static_cast<uint32_t>((s.length - s.head_size) % 128);
        return Finish128(st, end, left);
    }
    const uint64_t hash = Finish64(st);
    switch (s.function) {
    case Function::City64WithSeed:
        return Uint128{HashLen16(hash - k2, s.seed0), 0};
    case Function::City64WithSeeds:
        return Uint128{HashLen16(hash - s.seed0, s.seed1), 0};
    default:
        return Uint128{hash, 0};
    }
}

} // extern "C"
