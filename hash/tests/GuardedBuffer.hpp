// SPDX-License-Identifier: MIT
// GuardedBuffer.hpp - a buffer placed flush against an inaccessible page, so
// that reading one byte past its end (or before its start) faults.
#pragma once

#include <cstddef>

namespace city::test {

class GuardedBuffer {
public:
    enum class Guard { After, Before };

    // Room for up to `capacity` bytes next to the guard page.
    explicit GuardedBuffer(std::size_t capacity);
    ~GuardedBuffer();
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    // Copies `len` bytes so that they touch the guard on the given side, and
    // returns their address.
    const char* Place(const char* bytes, std::size_t len, Guard guard);

private:
    std::size_t page_ = 0;
    std::size_t dataPages_ = 0;
    char* base_ = nullptr; // guard page, data pages, guard page
};

} // namespace city::test
