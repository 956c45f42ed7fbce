// SPDX-License-Identifier: MIT
#include "FlushPlacement.hpp"

#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
// Places a copy of an input at a chosen offset so that its last byte is the last of the heap
// allocation. The poison macros act only under AddressSanitizer and otherwise just evaluate their
// arguments.
#define CITY_FUZZ_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define CITY_FUZZ_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#endif
#endif
#if !defined(CITY_FUZZ_POISON)
#define CITY_FUZZ_POISON(address, size) ((void)(address), (void)(size))
#define CITY_FUZZ_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace city::fuzz {

// With misalignment 3 and length 5, eight bytes are allocated and the copy fills offsets 3 to 7.
FlushPlacement::FlushPlacement(const char* bytes, std::size_t len, std::size_t misalignment)
    : storage_(new char[misalignment + len]), misalignment_(misalignment) {
    // memcpy must not be given a null pointer, even for zero bytes, and an empty input may have
    // one.
    if (len > 0) {
        std::memcpy(storage_.get() + misalignment_, bytes, len);
    }
    CITY_FUZZ_POISON(storage_.get(), misalignment_);
}

FlushPlacement::~FlushPlacement() {
    // Runs before storage_ is released, since members are destroyed after this body.
    CITY_FUZZ_UNPOISON(storage_.get(), misalignment_);
}

} // namespace city::fuzz
