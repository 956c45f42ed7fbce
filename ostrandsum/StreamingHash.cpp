// SPDX-License-Identifier: MIT
// The long paths of the family, cut where the input may be cut: their start
// from the length and the tail, the block loop, and the end.  Each step is
// the hash core's own, on its shared primitives; the tests compare every
// function with the one-shot one over many lengths and ways of cutting.
#include "StreamingHash.hpp"

#include "primitives.hpp"

#include <algorithm>
#include <cstring>

namespace ostrandsum {

namespace {

using city::c1;
using city::Fetch32;
using city::Fetch64;
using city::k0;
using city::k1;
using city::k2;
using city::kMul;
using city::kMurAdd;
using city::Mix32;
using city::Rotate;
using city::Rotate32;
using city::ShiftMix;
using std::uint32_t;
using std::uint64_t;

CITY_ALWAYS_INLINE uint64_t HashLen16(uint64_t u, uint64_t v) {
    uint64_t a = (u ^ v) * kMul;
    a ^= a >> 47;
    uint64_t b = (v ^ a) * kMul;
    b ^= b >> 47;
    return b * kMul;
}

struct Pair {
    uint64_t low, high;
};

CITY_ALWAYS_INLINE Pair WeakHashLen32WithSeeds(const char* p, uint64_t a, uint64_t b) {
    const uint64_t w = Fetch64(p);
    const uint64_t x = Fetch64(p + 8);
    const uint64_t y = Fetch64(p + 16);
    const uint64_t z = Fetch64(p + 24);
    a += w;
    b = Rotate(b + a + z, 21);
    const uint64_t c = a;
    a += x;
    a += y;
    b += Rotate(a, 44);
    return {a + z, b + c};
}

// The 64-byte block step of CityHash64 and CityHash128WithSeed.
struct LongState {
    uint64_t x, y, z;
    Pair v, w;
};

CITY_ALWAYS_INLINE void BlockStep(LongState& st, const char* p) {
    st.x = Rotate(st.x + st.y + st.v.low + Fetch64(p + 8), 37) * k1;
    st.y = Rotate(st.y + st.v.high + Fetch64(p + 48), 42) * k1;
    st.x ^= st.w.high;
    st.y += st.v.low + Fetch64(p + 40);
    st.z = Rotate(st.z + st.w.low, 33) * k1;
    st.v = WeakHashLen32WithSeeds(p, st.v.high * k1, st.x + st.w.low);
    st.w = WeakHashLen32WithSeeds(p + 32, st.z + st.w.high, st.y + Fetch64(p + 16));
    std::swap(st.z, st.x);
}

uint32_t Bswap32(uint32_t v) {
    return __builtin_bswap32(v);
}

bool IsCity32(Function function) {
    return function == Function::City32;
}

bool IsCity128(Function function) {
    return function == Function::City128 || function == Function::City128WithSeed;
}

} // namespace

StreamingHash::StreamingHash(const Selection& selection, std::uint64_t length, const char* tail)
    : selection_(selection), length_(length) {
    std::memcpy(tail_, tail, kTailSize);
    const char* const end = reinterpret_cast<const char*>(tail_) + kTailSize;
    const Function function = selection.function;
    if (IsCity32(function)) {
        block_ = 20;
        body_end_ = (length - 1) / 20 * 20;
        const auto len32 = static_cast<uint32_t>(length);
        uint32_t h = len32;
        uint32_t g = c1 * len32;
        uint32_t f = g;
        const uint32_t a0 = Mix32(Fetch32(end - 4));
        const uint32_t a1 = Mix32(Fetch32(end - 8));
        const uint32_t a2 = Mix32(Fetch32(end - 16));
        const uint32_t a3 = Mix32(Fetch32(end - 12));
        const uint32_t a4 = Mix32(Fetch32(end - 20));
        h ^= a0;
        h = Rotate32(h, 19) * 5 + kMurAdd;
        h ^= a2;
        h = Rotate32(h, 19) * 5 + kMurAdd;
        g ^= a1;
        g = Rotate32(g, 19) * 5 + kMurAdd;
        g ^= a3;
        g = Rotate32(g, 19) * 5 + kMurAdd;
        f += a4;
        f = Rotate32(f, 19) * 5 + kMurAdd;
        st32_ = {h, g, f};
        return;
    }
    if (IsCity128(function)) {
        block_ = 128;
        head_size_ = function == Function::City128 ? 16 : 0;
        const uint64_t inner = length - head_size_;
        body_end_ = head_size_ + inner / 128 * 128;
        return;
    }
    block_ = 64;
    body_end_ = (length - 1) & ~uint64_t{63};
    LongState st;
    st.x = Fetch64(end - 40);
    st.y = Fetch64(end - 16) + Fetch64(end - 56);
    st.z = HashLen16(Fetch64(end - 48) + length, Fetch64(end - 24));
    st.v = WeakHashLen32WithSeeds(end - 64, length, st.z);
    st.w = WeakHashLen32WithSeeds(end - 32, st.y + k1, st.x);
    st_ = {st.x, st.y, st.z, st.v.low, st.v.high, st.w.low, st.w.high};
}

void StreamingHash::Blocks(const char* data, std::size_t count) {
    const Function function = selection_.function;
    if (IsCity32(function)) {
        uint32_t h = st32_.h;
        uint32_t g = st32_.g;
        uint32_t f = st32_.f;
        for (std::size_t i = 0; i < count; ++i, data += 20) {
            const uint32_t a0 = Mix32(Fetch32(data));
            const uint32_t a1 = Fetch32(data + 4);
            const uint32_t a2 = Mix32(Fetch32(data + 8));
            const uint32_t a3 = Mix32(Fetch32(data + 12));
            const uint32_t a4 = Fetch32(data + 16);
            h ^= a0;
            h = Rotate32(h, 18) * 5 + kMurAdd;
            f += a1;
            f = Rotate32(f, 19) * c1;
            g += a2;
            g = Rotate32(g, 18) * 5 + kMurAdd;
            h ^= a3 + a1;
            h = Rotate32(h, 19) * 5 + kMurAdd;
            g ^= a4;
            g = Bswap32(g) * 5;
            h += a4 * 5;
            h = Bswap32(h);
            f += a0;
            const uint32_t old_f = f;
            f = g;
            g = h;
            h = old_f;
        }
        st32_ = {h, g, f};
        return;
    }
    LongState st{st_.x, st_.y, st_.z, {st_.v_low, st_.v_high}, {st_.w_low, st_.w_high}};
    if (IsCity128(function)) {
        if (!started_) {
            // The seed: the command line's, or CityHash128's first 16 bytes.
            const uint64_t seed_low =
                head_size_ != 0 ? Fetch64(head_) : selection_.seeds.seed128.low;
            const uint64_t seed_high =
                head_size_ != 0 ? Fetch64(head_ + 8) + k0 : selection_.seeds.seed128.high;
            st.x = seed_low;
            st.y = seed_high;
            st.z = (length_ - head_size_) * k1;
            st.v.low = Rotate(st.y ^ k1, 49) * k1 + Fetch64(data);
            st.v.high = Rotate(st.v.low, 42) * k1 + Fetch64(data + 8);
            st.w.low = Rotate(st.y + st.z, 35) * k1 + st.x;
            st.w.high = Rotate(st.x + Fetch64(data + 88), 53) * k1;
            started_ = true;
        }
        for (std::size_t i = 0; i < count; ++i, data += 128) {
            BlockStep(st, data);
            BlockStep(st, data + 64);
        }
    } else {
        if (!started_) {
            st.x = st.x * k1 + Fetch64(data);
            started_ = true;
        }
        for (std::size_t i = 0; i < count; ++i, data += 64) {
            BlockStep(st, data);
        }
    }
    st_ = {st.x, st.y, st.z, st.v.low, st.v.high, st.w.low, st.w.high};
}

void StreamingHash::Update(const char* data, std::size_t size) {
    while (size > 0) {
        std::size_t taken = 0;
        if (position_ < head_size_) {
            taken = std::min<std::size_t>(size, head_size_ - static_cast<std::size_t>(position_));
            std::memcpy(head_ + position_, data, taken);
        } else if (position_ >= body_end_) {
            return;
        } else {
            const uint64_t left = body_end_ - position_;
            const std::size_t usable = left < size ? static_cast<std::size_t>(left) : size;
            if (partial_size_ > 0 || usable < block_) {
                taken = std::min(usable, block_ - partial_size_);
                std::memcpy(partial_ + partial_size_, data, taken);
                partial_size_ += taken;
                if (partial_size_ == block_) {
                    Blocks(partial_, 1);
                    partial_size_ = 0;
                }
            } else {
                const std::size_t count = usable / block_;
                Blocks(data, count);
                taken = count * block_;
            }
        }
        data += taken;
        size -= taken;
        position_ += taken;
    }
}

RawResult StreamingHash::Finish() const {
    const char* const end = reinterpret_cast<const char*>(tail_) + kTailSize;
    const Function function = selection_.function;
    if (IsCity32(function)) {
        uint32_t h = st32_.h;
        uint32_t g = st32_.g;
        uint32_t f = st32_.f;
        g = Rotate32(g, 11) * c1;
        g = Rotate32(g, 17) * c1;
        f = Rotate32(f, 11) * c1;
        f = Rotate32(f, 17) * c1;
        h = Rotate32(h + g, 19);
        h = h * 5 + kMurAdd;
        h = Rotate32(h, 17) * c1;
        h = Rotate32(h + f, 19);
        h = h * 5 + kMurAdd;
        h = Rotate32(h, 17) * c1;
        return {0, h};
    }
    LongState st{st_.x, st_.y, st_.z, {st_.v_low, st_.v_high}, {st_.w_low, st_.w_high}};
    if (IsCity128(function)) {
        st.x += Rotate(st.v.low + st.z, 49) * k0;
        st.y = st.y * k0 + Rotate(st.w.high, 37);
        st.z = st.z * k0 + Rotate(st.w.low, 27);
        st.w.low *= 9;
        st.v.low *= k0;
        // Up to four 32-byte chunks backwards from the end, all in the tail.
        const uint64_t left = (length_ - head_size_) % 128;
        for (uint64_t t = 0; t < left;) {
            t += 32;
            const char* const chunk = end - t;
            st.y = Rotate(st.x + st.y, 42) * k0 + st.v.high;
            st.w.low += Fetch64(chunk + 16);
            st.x = st.x * k0 + st.w.low;
            st.z += st.w.high + Fetch64(chunk);
            st.w.high += st.v.low;
            st.v = WeakHashLen32WithSeeds(chunk, st.v.low + st.z, st.v.high);
            st.v.low *= k0;
        }
        const uint64_t x = HashLen16(st.x, st.v.low);
        const uint64_t y = HashLen16(st.y + st.z, st.w.low);
        return {HashLen16(x + st.w.high, y + st.v.high), HashLen16(x + st.v.high, st.w.high) + y};
    }
    const uint64_t hash = HashLen16(HashLen16(st.v.low, st.w.low) + ShiftMix(st.y) * k1 + st.z,
                                    HashLen16(st.v.high, st.w.high) + st.x);
    switch (function) {
    case Function::City64WithSeed:
        return {0, HashLen16(hash - k2, selection_.seeds.seed0)};
    case Function::City64WithSeeds:
        return {0, HashLen16(hash - selection_.seeds.seed0, selection_.seeds.seed1)};
    default:
        return {0, hash};
    }
}

} // namespace ostrandsum
