// SPDX-License-Identifier: MIT
// The memory for the inputs' data, bounded for the whole process whatever
// the inputs and the jobs: each worker has a small block of its own, and the
// large buffers (a piece of a large file, a stream held in memory) come from
// one shared budget while an input is read and go back to it when the input
// is done.  Nothing waits for the budget: an input that finds it spent is
// read in the worker's own block instead, a stream goes on into its
// temporary file sooner; the results are the same.
#pragma once

#include <cstddef>
#include <mutex>
#include <utility>

namespace ostrandsum {

// Every worker's own block: small files are read whole into it, and it is
// the smallest piece a large one is read in.
inline constexpr std::size_t kOwnBlock = 128 * 1024;
// The large buffers of all inputs in flight together.
inline constexpr std::size_t kSharedMemory = 40 * 1024 * 1024;
// No more workers than this, so that their own blocks stay bounded too.
inline constexpr unsigned kMostWorkers = 64;

// Memory from the system, given back to it when freed (so that what the
// process holds falls when an input is done), on huge pages where the
// system has them and `size` is a multiple of one.
class LargeBlock {
public:
    LargeBlock() = default;
    explicit LargeBlock(std::size_t size);
    LargeBlock(LargeBlock&& other) noexcept : data_(other.data_), size_(other.size_) {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    LargeBlock& operator=(LargeBlock&& other) noexcept;
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;
    ~LargeBlock();

    // nullptr when the memory could not be had.
    char* get() const { return data_; }
    std::size_t size() const { return size_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

class MemoryBudget {
public:
    explicit MemoryBudget(std::size_t bytes) : left_(bytes) {}
    // Up to `most` bytes, in whole `unit`s, maybe none; never waits.
    std::size_t Take(std::size_t most, std::size_t unit);
    void Give(std::size_t bytes);

private:
    std::mutex mutex_;
    std::size_t left_;
};

// A buffer from the budget, given back when it goes; empty (get() is
// nullptr) when the budget or the system had none.
class SharedBuffer {
public:
    SharedBuffer() = default;
    // Up to `most` bytes in whole `unit`s.
    SharedBuffer(MemoryBudget& budget, std::size_t most, std::size_t unit);
    SharedBuffer(SharedBuffer&& other) noexcept
        : budget_(std::exchange(other.budget_, nullptr)), block_(std::move(other.block_)) {}
    SharedBuffer& operator=(SharedBuffer&& other) noexcept;
    SharedBuffer(const SharedBuffer&) = delete;
    SharedBuffer& operator=(const SharedBuffer&) = delete;
    ~SharedBuffer() { Release(); }

    char* get() const { return block_.get(); }
    std::size_t size() const { return block_.size(); }

private:
    void Release();

    MemoryBudget* budget_ = nullptr;
    LargeBlock block_;
};

} // namespace ostrandsum
