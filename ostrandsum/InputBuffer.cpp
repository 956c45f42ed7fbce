#include "InputBuffer.hpp"

#include <limits>

namespace ostrandsum {

bool InputBuffer::Reserve(std::size_t size) {
    if (size <= capacity_) {
        return true;
    }
    void* grown = std::realloc(data_, size);
    if (grown == nullptr) {
        return false;
    }
    data_ = static_cast<char*>(grown);
    capacity_ = size;
    return true;
}

bool InputBuffer::Grow() {
    constexpr std::size_t kFirst = 64 * 1024;
    const std::size_t limit = std::numeric_limits<std::size_t>::max();
    if (capacity_ == limit) {
        return false;
    }
    const std::size_t size =
        capacity_ < kFirst ? kFirst : (capacity_ > limit / 2 ? limit : capacity_ * 2);
    return Reserve(size);
}

} // namespace ostrandsum
