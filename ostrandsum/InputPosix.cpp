// SPDX-License-Identifier: MIT
// Inputs on POSIX systems: open, fstat, then mmap for large regular files and
// read for everything else.
//
// A mapped file that another process truncates raises SIGBUS on the first
// access beyond its new end.  The handler jumps back to the worker that
// touched the mapping (the signal is delivered to the faulting thread), which
// reports the file as unreadable; a SIGBUS anywhere else takes its default
// course.
#include "Input.hpp"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrandsum {

namespace {

struct MappingGuard {
    const char* begin;
    const char* end;
    sigjmp_buf* jump;
};
thread_local MappingGuard* t_guard = nullptr;

void OnBusError(int signal, siginfo_t* info, void*) {
    const MappingGuard* guard = t_guard;
    const char* address = static_cast<const char*>(info->si_addr);
    if (guard != nullptr && address >= guard->begin && address < guard->end) {
        siglongjmp(*guard->jump, 1);
    }
    // Not a mapped input: the fault repeats on return and ends the program.
    std::signal(signal, SIG_DFL);
}

void InstallBusErrorHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, nullptr);
    });
}

// Setting up the page tables of a mapping costs more than hashing it when the
// file is in the page cache: a few threads fill them in ahead of the hash,
// chunk by chunk from the start, the order in which the hash reads.
class PageTableFiller {
public:
    PageTableFiller(const char* data, std::size_t size, unsigned threads)
        : data_(data), size_(size) {
#if defined(MADV_POPULATE_READ)
        constexpr std::size_t kWorthIt = 64 * 1024 * 1024;
        constexpr unsigned kMostThreads = 3;
        if (size < kWorthIt) {
            return;
        }
        threads = threads < kMostThreads ? threads : kMostThreads;
        for (unsigned t = 0; t < threads; ++t) {
            threads_.emplace_back([this] { Fill(); });
        }
#else
        static_cast<void>(threads);
#endif
    }
    PageTableFiller(const PageTableFiller&) = delete;
    PageTableFiller& operator=(const PageTableFiller&) = delete;
    ~PageTableFiller() {
        Stop();
    }

    void Stop() {
        stopped_.store(true, std::memory_order_relaxed);
        threads_.clear();
    }

private:
    void Fill() {
#if defined(MADV_POPULATE_READ)
        constexpr std::size_t kChunk = 8 * 1024 * 1024;
        while (!stopped_.load(std::memory_order_relaxed)) {
            const std::size_t start = next_.fetch_add(kChunk, std::memory_order_relaxed);
            if (start >= size_) {
                return;
            }
            const std::size_t length = size_ - start < kChunk ? size_ - start : kChunk;
            // The mapping starts on a page; chunks are whole pages.  A kernel
            // without MADV_POPULATE_READ, or a file that shrank, ends the help
            // (EINVAL, EFAULT); the hash itself then faults the pages in.
            if (madvise(const_cast<char*>(data_ + start), length, MADV_POPULATE_READ) != 0) {
                return;
            }
        }
#endif
    }

    const char* data_;
    std::size_t size_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stopped_{false};
    std::vector<std::jthread> threads_;
};

InputResult Failure(int error) {
    return {error == ENOENT ? InputStatus::Missing : InputStatus::Failed, std::strerror(error)};
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd, bool owned) : fd_(fd), owned_(owned) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (owned_ && fd_ >= 0) {
            close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
    bool owned_;
};

InputResult ConsumeMapped(int fd, std::size_t size, unsigned spare_threads, InputConsumer consume,
                          void* context) {
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
        return errno == ENOMEM ? InputResult{InputStatus::Failed, kTooLarge} : Failure(errno);
    }
    const char* data = static_cast<const char*>(mapped);
    madvise(mapped, size, MADV_WILLNEED);
    InstallBusErrorHandler();
    sigjmp_buf jump;
    MappingGuard guard{data, data + size, &jump};
    PageTableFiller filler(data, size, spare_threads);
    InputResult result;
    if (sigsetjmp(jump, 1) == 0) {
        t_guard = &guard;
        consume(data, size, context);
    } else {
        result = {InputStatus::Failed, kShrank};
    }
    t_guard = nullptr;
    filler.Stop();
    munmap(mapped, size);
    return result;
}

// Zeroing the fresh pages of the buffer costs a pipe's reader as much as the
// copying does.  Once the buffer grows in place (InputBuffer::GrowsInPlace:
// its pages never move), a helper thread fills them in a few megabytes ahead
// of the reads, so that the reader only copies.  Only advice: where the
// system has no such call the reader takes the faults itself.
class PageFiller {
public:
    explicit PageFiller(const InputBuffer& buffer) : buffer_(buffer) {}
    PageFiller(const PageFiller&) = delete;
    PageFiller& operator=(const PageFiller&) = delete;
    ~PageFiller() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_one();
    }

    // Called with the offset that the next read writes to.
    void Before(std::size_t offset) {
#if defined(MADV_POPULATE_WRITE)
        if (!buffer_.GrowsInPlace()) {
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            offset_ = offset;
            capacity_ = buffer_.capacity();
        }
        if (!helper_.joinable()) {
            helper_ = std::jthread([this] { Fill(); });
        } else {
            wake_.notify_one();
        }
#else
        static_cast<void>(offset);
#endif
    }

private:
    void Fill() {
#if defined(MADV_POPULATE_WRITE)
        constexpr std::size_t kAhead = 64 * 1024 * 1024;
        // The buffer and its committed length are whole huge pages; each call
        // covers whole ones too, as madvise wants a page-aligned start.
        constexpr std::size_t kHugePage = 2 * 1024 * 1024;
        char* const data = buffer_.data();
        std::size_t filled = 0;
        std::unique_lock lock(mutex_);
        while (!stopped_) {
            const std::size_t ahead = (offset_ + kAhead + kHugePage - 1) / kHugePage * kHugePage;
            const std::size_t target = ahead < capacity_ ? ahead : capacity_;
            if (filled >= target) {
                wake_.wait(lock);
                continue;
            }
            const std::size_t from = (filled > offset_ ? filled : offset_) / kHugePage * kHugePage;
            lock.unlock();
            const bool done = madvise(data + from, target - from, MADV_POPULATE_WRITE) == 0;
            lock.lock();
            if (!done) {
                return;
            }
            filled = target;
        }
#endif
    }

    const InputBuffer& buffer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::size_t offset_ = 0;
    std::size_t capacity_ = 0;
    bool stopped_ = false;
    // Last: it is joined before the members that it uses go.
    std::jthread helper_;
};

// Reads to the end of the input.  `expected` is the size of a regular file
// (zero for anything else): a short read of a regular file is its end, so
// the usual small file costs one read.
InputResult ConsumeRead(int fd, std::size_t expected, InputBuffer& buffer, InputConsumer consume,
                        void* context) {
    if (expected > 0 && !buffer.Reserve(expected + 1)) {
        return {InputStatus::Failed, kTooLarge};
    }
    std::size_t size = 0;
    PageFiller filler(buffer);
    for (;;) {
        if (size == buffer.capacity() && !buffer.Grow()) {
            return {InputStatus::Failed, kTooLarge};
        }
        filler.Before(size);
        const ssize_t got = read(fd, buffer.data() + size, buffer.capacity() - size);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Failure(errno);
        }
        size += static_cast<std::size_t>(got);
        if (got == 0 || (expected > 0 && size < buffer.capacity())) {
            break;
        }
    }
    consume(buffer.data(), size, context);
    return {};
}

} // namespace

InputResult ReadWholeInput(const std::string& name, InputBuffer& buffer, unsigned spare_threads,
                           InputConsumer consume, void* context) {
    const bool standard_input = name == "-";
    const int fd = standard_input ? STDIN_FILENO : open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Failure(errno);
    }
    const FileDescriptor file(fd, !standard_input);
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        return Failure(errno);
    }
    if (S_ISDIR(status.st_mode)) {
        return Failure(EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
#if defined(F_SETPIPE_SZ)
        // A larger pipe takes fewer wake-ups of writer and reader.
        if (S_ISFIFO(status.st_mode)) {
            fcntl(fd, F_SETPIPE_SZ, 1024 * 1024);
        }
#endif
        return ConsumeRead(fd, 0, buffer, consume, context);
    }
    if (!std::in_range<std::size_t>(status.st_size) ||
        static_cast<std::size_t>(status.st_size) == static_cast<std::size_t>(-1)) {
        return {InputStatus::Failed, kTooLarge};
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    // Standard input may be a regular file read part-way already.
    if (size < kMapThreshold || standard_input) {
        return ConsumeRead(fd, size, buffer, consume, context);
    }
    return ConsumeMapped(fd, size, spare_threads, consume, context);
}

} // namespace ostrandsum
