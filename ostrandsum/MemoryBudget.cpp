// SPDX-License-Identifier: MIT
#include "MemoryBudget.hpp"

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace ostrandsum {

// Hands out large memory blocks against a shared count of bytes. A SharedBuffer first takes bytes
// from the MemoryBudget, then maps a LargeBlock of that size, and its Release undoes both. The
// mutex guards only the count, so mapping and unmapping run outside it. A block of size zero, or
// one that could not be mapped, keeps a null pointer and size 0.
LargeBlock::LargeBlock(std::size_t size) {
    if (size == 0) {
        return;
    }
#if defined(_WIN32)
    void* memory = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    void* memory = nullptr;
#if defined(MADV_HUGEPAGE)
    // On huge pages, aligned to one, the copy into a piece and the hash out
    // of it take a few TLB entries, not a thousand: a huge page more is
    // mapped, and what lies outside the aligned block is unmapped again.
    constexpr std::size_t kHugePage = 2 * 1024 * 1024;
    if (size % kHugePage == 0) {
        void* wide = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (wide != MAP_FAILED) {
            char* const start = static_cast<char*>(wide);
            // A start 0.5 MiB past a 2 MiB boundary gives a skip of 1.5 MiB and leaves 0.5 MiB to
            // unmap at the end; an aligned start gives 0 and leaves the whole extra 2 MiB there.
            const std::size_t skip =
                (kHugePage - reinterpret_cast<std::uintptr_t>(start) % kHugePage) % kHugePage;
            if (skip != 0) {
                munmap(start, skip);
            }
            munmap(start + skip + size, kHugePage - skip);
            memory = start + skip;
            madvise(memory, size, MADV_HUGEPAGE);
        }
    }
#endif
    if (memory == nullptr) {
        memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            memory = nullptr;
        }
    }
#endif
    if (memory != nullptr) {
        data_ = static_cast<char*>(memory);
        size_ = size;
    }
}

LargeBlock& LargeBlock::operator=(LargeBlock&& other) noexcept {
    if (this != &other) {
        // Takes over the old memory and frees it at the end of this scope.
        LargeBlock gone(std::move(*this));
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

LargeBlock::~LargeBlock() {
    if (data_ == nullptr) {
        return;
    }
#if defined(_WIN32)
    VirtualFree(data_, 0, MEM_RELEASE);
#else
    munmap(data_, size_);
#endif
}

std::size_t MemoryBudget::Take(std::size_t most, std::size_t unit) {
    const std::lock_guard lock(mutex_);
    // The unit must not be zero. With 5 MiB left, 8 MiB asked for and a unit of 2 MiB, this grants
    // 4 MiB; with less than one unit left it grants 0.
    const std::size_t granted = (most < left_ ? most : left_) / unit * unit;
    left_ -= granted;
    return granted;
}

void MemoryBudget::Give(std::size_t bytes) {
    const std::lock_guard lock(mutex_);
    left_ += bytes;
}

SharedBuffer::SharedBuffer(MemoryBudget& budget, std::size_t most, std::size_t unit) {
    const std::size_t granted = budget.Take(most, unit);
    if (granted == 0) {
        return;
    }
    block_ = LargeBlock(granted);
    if (block_.get() == nullptr) {
        // budget_ is still null here, so Release would not return these bytes.
        budget.Give(granted);
        return;
    }
    budget_ = &budget;
}

SharedBuffer& SharedBuffer::operator=(SharedBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        budget_ = other.budget_;
        block_ = std::move(other.block_);
        other.budget_ = nullptr;
    }
    return *this;
}

void SharedBuffer::Release() {
    // Read before the reset, which makes it 0. The memory is freed before its bytes go back, so no
    // other thread is granted them while they are still held.
    const std::size_t size = block_.size();
    block_ = LargeBlock();
    if (budget_ != nullptr) {
        budget_->Give(size);
        budget_ = nullptr;
    }
}

} // namespace ostrandsum
