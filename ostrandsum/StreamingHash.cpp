// SPDX-License-Identifier: MIT
// The long paths of the family, cut where the input may be cut: their start
// from the length and the tail, the block loop, and the end.  Each step is
// the inline back-end's own routine (inline/CityHashInlineSteps.hpp); the
// tests compare every function with the one-shot one over many lengths and
// ways of cutting.
#include "StreamingHash.hpp"

#include "inline/CityHashInlineSteps.hpp"
#include "primitives.hpp"

#include <algorithm>
#include <cstring>

namespace ostrandsum {

namespace {

using city::k2;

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
        uint32_t h;
        uint32_t g;
        uint32_t f;
        Start32(h, g, f, static_cast<uint32_t>(length), end);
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
    Start64(st, length, end);
    st_ = {st.x, st.y, st.z, st.v.low, st.v.high, st.w.low, st.w.high};
}

void StreamingHash::Blocks(const char* data, std::size_t count) {
    const Function function = selection_.function;
    if (IsCity32(function)) {
        uint32_t h = st32_.h;
        uint32_t g = st32_.g;
        uint32_t f = st32_.f;
        for (std::size_t i = 0; i < count; ++i, data += 20) {
            Block32(h, g, f, data);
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
            Start128(st, Uint128{seed_low, seed_high}, length_ - head_size_, data);
            started_ = true;
        }
        for (std::size_t i = 0; i < count; ++i, data += 128) {
            BlockStep128(st, data);
            BlockStep128(st, data + 64);
        }
    } else {
        if (!started_) {
            st.x = st.x * k1 + Fetch64(data);
            started_ = true;
        }
        for (std::size_t i = 0; i < count; ++i, data += 64) {
            BlockStepShortChains(st, data);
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
        return {.low = Finish32(st32_.h, st32_.g, st32_.f)};
    }
    LongState st{st_.x, st_.y, st_.z, {st_.v_low, st_.v_high}, {st_.w_low, st_.w_high}};
    if (IsCity128(function)) {
        // The bytes after the last whole step are all in the tail.
        const auto left = static_cast<std::size_t>((length_ - head_size_) % 128);
        const Uint128 hash = Finish128(st, end, left);
        return {.low = hash.low, .high = hash.high};
    }
    const uint64_t hash = Finish64(st);
    switch (function) {
    case Function::City64WithSeed:
        return {.low = HashLen16(hash - k2, selection_.seeds.seed0)};
    case Function::City64WithSeeds:
        return {.low = HashLen16(hash - selection_.seeds.seed0, selection_.seeds.seed1)};
    default:
        return {.low = hash};
    }
}

} // namespace ostrandsum
