// A growing byte buffer for inputs that are read rather than mapped: small
// regular files, pipes, terminals and devices.  One per worker, reused from
// file to file.  It grows by realloc (which moves large blocks by remapping
// their pages rather than copying them) and never zero-fills.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace ostrandsum {

class InputBuffer {
public:
    InputBuffer() = default;
    InputBuffer(const InputBuffer&) = delete;
    InputBuffer& operator=(const InputBuffer&) = delete;
    ~InputBuffer() { std::free(data_); }

    char* data() const { return data_; }
    std::size_t capacity() const { return capacity_; }

    // Makes room for at least `size` bytes, keeping what it holds.  False
    // when the memory cannot be had; the buffer is then unchanged.
    bool Reserve(std::size_t size);
    // Makes room for more: about twice the capacity, or false when that
    // cannot be had or is beyond what a size_t can count.
    bool Grow();

private:
    char* data_ = nullptr;
    std::size_t capacity_ = 0;
};

} // namespace ostrandsum
