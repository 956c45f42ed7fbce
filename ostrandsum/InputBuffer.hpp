// SPDX-License-Identifier: MIT
// A growing byte buffer for inputs that are read rather than mapped: small
// regular files, pipes, terminals and devices.  One per worker, reused from
// file to file; it never zero-fills.
//
// Small inputs live in a malloc block that grows by realloc.  On Linux an
// input beyond a few megabytes (a pipe, in practice) moves to an address
// range set aside at once and made usable piece by piece: the buffer then
// grows in place, never copied or remapped, and the range is aligned for huge
// pages, which cost one page fault per 2 MiB instead of 512.
#pragma once

#include <cstddef>

namespace ostrandsum {

class InputBuffer {
public:
    InputBuffer() = default;
    InputBuffer(const InputBuffer&) = delete;
    InputBuffer& operator=(const InputBuffer&) = delete;
    ~InputBuffer();

    char* data() const { return data_; }
    std::size_t capacity() const { return capacity_; }
    // True once the buffer lives in a set-aside range: data() stays where it
    // is for the rest of the buffer's life.
    bool GrowsInPlace() const { return range_ != 0; }

    // Makes room for at least `size` bytes, keeping what it holds.  False
    // when the memory cannot be had; the buffer is then unchanged.
    bool Reserve(std::size_t size);
    // Makes room for more: about twice the capacity, or false when that
    // cannot be had or is beyond what a size_t can count.
    bool Grow();

private:
    // The set-aside range: false when there is none or it cannot take `size`.
    bool ReserveInRange(std::size_t size);

    char* data_ = nullptr;
    std::size_t capacity_ = 0;
    // The length of the set-aside range at data_, or zero while the buffer
    // is a malloc block.
    std::size_t range_ = 0;
};

} // namespace ostrandsum
