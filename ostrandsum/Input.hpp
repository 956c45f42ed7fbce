// SPDX-License-Identifier: MIT
// Hashing one input whole, in bounded memory.
//
// A regular file (or a device of known size) is read at offsets: the last
// bytes first (the hash starts from them), then from the start in large
// pieces, which helper threads read ahead while the current piece is hashed.
// Its size before and after, and its last bytes as read first and as read
// last, must agree, or it changed while it was read.  The size is only the
// length it claims: reading goes on to the real end, and a file whose size
// stayed the same but whose content is shorter or longer (the kernel's
// files in /proc and /sys) is read as a stream instead.  A stream (a pipe, a
// terminal, a device of no size) is held in memory up to a bound; a longer
// one goes on into a temporary file, which is then hashed as a regular file.
#pragma once

#include "Functions.hpp"
#include "InputFile.hpp"
#include "MemoryBudget.hpp"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

namespace ostrandsum {

// The message for an input whose memory cannot be had.
inline constexpr const char* kNoMemory = "memory exhausted";
// The messages for a regular file that changed while it was read.
inline constexpr const char* kChangedSize = "file changed size while it was read";
inline constexpr const char* kChanged = "file changed while it was read";

// The memory one worker reuses from input to input.
class Workspace {
public:
    // Its own block of kOwnBlock bytes, or nullptr when it cannot be had.
    char* Own();

private:
    std::unique_ptr<char[]> own_;
};

// Waits for the turn of an input that is read as a stream: inputs that share
// one source (standard input named twice, one pipe under two names) are read
// one after another, in the order they are named, so that the first takes
// all there is.  Settle says that the input is no such stream, or is done.
class StreamTurn {
public:
    virtual void Wait() = 0;
    virtual void Settle() = 0;

protected:
    ~StreamTurn() = default;
};

// The helper threads that may read ahead in large files, shared by all the
// jobs: they come from jobs that have nothing else to do, and what they hold
// stays bounded by the jobs.
class ReaderBudget {
public:
    explicit ReaderBudget(unsigned count) : left_(count) {}
    // Up to `wanted` of them, maybe none.
    unsigned Take(unsigned wanted) {
        unsigned left = left_.load();
        for (;;) {
            const unsigned taken = left < wanted ? left : wanted;
            if (taken == 0 || left_.compare_exchange_weak(left, left - taken)) {
                return taken;
            }
        }
    }
    void Give(unsigned count) { left_ += count; }

private:
    std::atomic<unsigned> left_;
};

// What all the jobs share: the helper threads and the memory of large
// buffers.
struct InputShares {
    explicit InputShares(unsigned reader_threads)
        : readers(reader_threads), memory(kSharedMemory) {}
    ReaderBudget readers;
    MemoryBudget memory;
};

// Hashes all of `name` ("-" is standard input) into `result`, with helper
// threads and buffers from `shares` for a large input.
InputResult HashInput(const std::string& name, const Selection& selection, Workspace& workspace,
                      InputShares& shares, StreamTurn& turn, RawResult& result);

} // namespace ostrandsum
