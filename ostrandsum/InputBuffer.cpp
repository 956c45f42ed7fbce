// SPDX-License-Identifier: MIT
#include "InputBuffer.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ostrandsum {

namespace {

#if defined(__linux__) && UINTPTR_MAX > 0xffffffffu
// Beyond this a buffer moves to a set-aside range.
constexpr std::size_t kRangeFrom = 8 * 1024 * 1024;
// Address space only, not memory: committed piece by piece as the input
// grows.  Where a system cannot set aside this much, buffers stay malloc
// blocks.
constexpr std::size_t kRangeLength = std::size_t{1} << 40;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;

// A range of kRangeLength that starts on a huge page, or nullptr.
char* SetAsideRange() {
    void* raw = mmap(nullptr, kRangeLength + kHugePage, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    const auto begin = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (begin + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > begin) {
        munmap(raw, aligned - begin);
    }
    const std::uintptr_t tail = begin + kHugePage - aligned;
    if (tail > 0) {
        munmap(reinterpret_cast<void*>(aligned + kRangeLength), tail);
    }
    auto* range = reinterpret_cast<char*>(aligned);
#if defined(MADV_HUGEPAGE)
    madvise(range, kRangeLength, MADV_HUGEPAGE);
#endif
    return range;
}
#endif

} // namespace

InputBuffer::~InputBuffer() {
#if defined(__linux__)
    if (range_ != 0) {
        munmap(data_, range_);
        return;
    }
#endif
    std::free(data_);
}

bool InputBuffer::ReserveInRange([[maybe_unused]] std::size_t size) {
#if defined(__linux__) && UINTPTR_MAX > 0xffffffffu
    if (size > kRangeLength || (range_ == 0 && size < kRangeFrom)) {
        return false;
    }
    char* range = range_ != 0 ? data_ : SetAsideRange();
    if (range == nullptr) {
        return false;
    }
    // Committed in whole huge pages, so that every piece can be one.
    const std::size_t committed = range_ != 0 ? capacity_ : 0;
    std::size_t wanted = (size + kHugePage - 1) / kHugePage * kHugePage;
    wanted = wanted < kRangeLength ? wanted : kRangeLength;
    if (mprotect(range + committed, wanted - committed, PROT_READ | PROT_WRITE) != 0) {
        if (range_ == 0) {
            munmap(range, kRangeLength);
        }
        return false;
    }
    if (range_ == 0) {
        std::memcpy(range, data_, capacity_);
        std::free(data_);
        data_ = range;
        range_ = kRangeLength;
    }
    capacity_ = wanted;
    return true;
#else
    return false;
#endif
}

bool InputBuffer::Reserve(std::size_t size) {
    if (size <= capacity_) {
        return true;
    }
    if (ReserveInRange(size)) {
        return true;
    }
    if (range_ != 0) {
        // Beyond the set-aside range: more than any memory of today.
        return false;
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
