// SPDX-License-Identifier: MIT
// FlushPlacement.hpp - a copy of the input whose last byte is the last byte of
// its heap allocation, so that a read past the end lands in the allocator's
// red zone and the address sanitizer reports it.
#pragma once

#include <cstddef>
#include <memory>

namespace city::fuzz {

class FlushPlacement {
public:
    // The input starts `misalignment` bytes into an allocation of exactly
    // misalignment + len bytes.  With misalignment 0 both ends of the input
    // touch the red zones; otherwise the bytes in front of it are poisoned as
    // far as the sanitizer's 8-byte granules allow.
    FlushPlacement(const char* bytes, std::size_t len, std::size_t misalignment);
    ~FlushPlacement();
    FlushPlacement(const FlushPlacement&) = delete;
    FlushPlacement& operator=(const FlushPlacement&) = delete;

    const char* data() const { return storage_.get() + misalignment_; }

private:
    std::unique_ptr<char[]> storage_;
    std::size_t misalignment_;
};

} // namespace city::fuzz
