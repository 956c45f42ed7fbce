// SPDX-License-Identifier: MIT
#include "InputBytes.hpp"

#include "InputLengths.hpp"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <random>

namespace bench {

namespace {

// Allocates the benchmark input on first call and fills it from a generator with a fixed seed, so
// each run hashes the same bytes.
constexpr std::size_t kCacheLine = 64;

// Memory from the aligned operator new[] must go back through the aligned operator delete[], which
// the default deleter would not call.
struct AlignedDelete {
    void operator()(char* p) const { ::operator delete[](p, std::align_val_t{kCacheLine}); }
};

std::unique_ptr<char[], AlignedDelete> MakeInput() {
    std::unique_ptr<char[], AlignedDelete> bytes(
        static_cast<char*>(::operator new[](kLongestInput, std::align_val_t{kCacheLine})));
    std::mt19937_64 generator(0x5eedf00dULL);
    // 64 MiB is a multiple of 8, so the last word ends exactly at the buffer's end.
    for (std::size_t i = 0; i < kLongestInput; i += sizeof(std::uint64_t)) {
        const std::uint64_t word = generator();
        std::memcpy(bytes.get() + i, &word, sizeof word);
    }
    return bytes;
}

} // namespace

const char* InputBytes() {
    static const auto bytes = MakeInput();
    return bytes.get();
}

} // namespace bench
