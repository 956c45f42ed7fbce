// SPDX-License-Identifier: MIT
#include "Input.hpp"

#include "StreamingHash.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ostrandsum {

namespace {

// Regular files below this are read in one piece and hashed whole.
constexpr std::uint64_t kWholeBelow = 1024 * 1024;
// A stream is held in memory up to this; beyond it goes to a temporary file.
constexpr std::size_t kHoldInMemory = 16 * 1024 * 1024;
// The pieces of a large regular file: small enough for the processor's
// caches to hold the few that are in flight, large enough that a read costs
// little more than its copy.
constexpr std::size_t kPiece = 4096 * 1024;
// More readers than this bring nothing: three keep up with the hash.
constexpr unsigned kMostReaders = 4;

// A piece's buffer, on huge pages where the system has them: the copy into
// it and the hash out of it then take a few TLB entries, not a thousand.
class PieceBuffer {
public:
    PieceBuffer() = default;
    explicit PieceBuffer(std::size_t size) {
        void* memory = nullptr;
#if defined(MADV_HUGEPAGE)
        constexpr std::size_t kHugePage = 2 * 1024 * 1024;
        if (size % kHugePage == 0 && posix_memalign(&memory, kHugePage, size) == 0) {
            madvise(memory, size, MADV_HUGEPAGE);
        }
#endif
        if (memory == nullptr) {
            memory = std::malloc(size);
        }
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        data_.reset(static_cast<char*>(memory));
    }
    char* get() const {
        return data_.get();
    }

private:
    struct Free {
        void operator()(char* memory) const { std::free(memory); }
    };
    std::unique_ptr<char, Free> data_;
};

// Reads until `size` bytes or the end; `got` tells how many came.
SystemError ReadFull(InputFile& file, std::uint64_t offset, char* data, std::size_t size,
                     std::size_t& got) {
    got = 0;
    while (got < size) {
        std::size_t done = 0;
        if (const SystemError error = file.ReadAt(offset + got, data + got, size - got, done)) {
            return error;
        }
        if (done == 0) {
            break;
        }
        got += done;
    }
    return 0;
}

InputResult Fault(const char* message) {
    return {InputStatus::Failed, message};
}

// The last StreamingHash::kTailSize bytes of what went past.
class TailWatch {
public:
    void Add(const char* data, std::size_t size) {
        constexpr std::size_t kTail = StreamingHash::kTailSize;
        if (size >= kTail) {
            std::memcpy(tail_, data + size - kTail, kTail);
            return;
        }
        std::memmove(tail_, tail_ + size, kTail - size);
        std::memcpy(tail_ + kTail - size, data, size);
    }
    bool Equals(const char* tail) const {
        return std::memcmp(tail_, tail, StreamingHash::kTailSize) == 0;
    }

private:
    char tail_[StreamingHash::kTailSize] = {};
};

// The pieces of [start, start + length) in order, read by up to `readers`
// helper threads ahead of `consume`, or by the calling thread alone.
template <class Consume>
InputResult ReadPieces(InputFile& file, std::uint64_t start, std::uint64_t length, unsigned readers,
                       Workspace& workspace, Consume consume) {
    const std::uint64_t count = (length + kPiece - 1) / kPiece;
    const auto piece_size = [&](std::uint64_t i) {
        return static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, length - i * kPiece));
    };
    if (readers > 0 && count > 1) {
        struct Slot {
            PieceBuffer data;
            std::uint64_t piece = 0;
            bool ready = false;
            SystemError error = 0;
            bool short_read = false;
        };
        const std::size_t slots_wanted = readers + 2;
        std::vector<Slot> slots;
        try {
            slots.resize(slots_wanted);
            for (Slot& slot : slots) {
                slot.data = PieceBuffer(kPiece);
            }
        } catch (const std::bad_alloc&) {
            slots.clear();
        }
        if (!slots.empty()) {
            const std::uint64_t k = slots.size();
            std::mutex mutex;
            std::condition_variable slot_freed;
            std::condition_variable piece_read;
            std::uint64_t next = 0;
            std::uint64_t consumed = 0;
            bool stopped = false;
            const auto reader = [&] {
                std::unique_lock lock(mutex);
                for (;;) {
                    const std::uint64_t i = next;
                    if (stopped || i >= count) {
                        return;
                    }
                    ++next;
                    slot_freed.wait(lock, [&] { return stopped || i < consumed + k; });
                    if (stopped) {
                        return;
                    }
                    Slot& slot = slots[i % k];
                    lock.unlock();
                    const std::size_t wanted = piece_size(i);
                    std::size_t got = 0;
                    const SystemError error =
                        ReadFull(file, start + i * kPiece, slot.data.get(), wanted, got);
                    lock.lock();
                    slot.piece = i;
                    slot.error = error;
                    slot.short_read = got < wanted;
                    slot.ready = true;
                    piece_read.notify_one();
                }
            };
            std::vector<std::jthread> threads;
            for (unsigned t = 0; t < readers; ++t) {
                try {
                    threads.emplace_back(reader);
                } catch (const std::system_error&) {
                    break;
                }
            }
            if (!threads.empty()) {
                InputResult result;
                for (std::uint64_t i = 0; i < count; ++i) {
                    Slot& slot = slots[i % k];
                    {
                        std::unique_lock lock(mutex);
                        piece_read.wait(lock, [&] { return slot.ready && slot.piece == i; });
                    }
                    if (slot.error != 0) {
                        result = Failure(slot.error);
                        break;
                    }
                    if (slot.short_read) {
                        result = Fault(kChangedSize);
                        break;
                    }
                    consume(slot.data.get(), piece_size(i));
                    {
                        const std::lock_guard lock(mutex);
                        slot.ready = false;
                        consumed = i + 1;
                    }
                    slot_freed.notify_all();
                }
                {
                    const std::lock_guard lock(mutex);
                    stopped = true;
                }
                slot_freed.notify_all();
                return result;
            }
        }
    }
    char* const buffer = workspace.Block(kPiece);
    if (buffer == nullptr) {
        return Fault(kNoMemory);
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t wanted = piece_size(i);
        std::size_t got = 0;
        if (const SystemError error = ReadFull(file, start + i * kPiece, buffer, wanted, got)) {
            return Failure(error);
        }
        if (got < wanted) {
            return Fault(kChangedSize);
        }
        consume(buffer, wanted);
    }
    return {};
}

InputResult CheckUnchanged(InputFile& file) {
    std::uint64_t size = 0;
    if (const SystemError error = file.CurrentSize(size)) {
        return Failure(error);
    }
    return size == file.size() ? InputResult{} : Fault(kChangedSize);
}

InputResult HashRegular(InputFile& file, const Selection& selection, Workspace& workspace,
                        ReaderBudget& budget, RawResult& result) {
    const std::uint64_t start = file.start();
    const std::uint64_t length = file.size() - start;
    if (length < kWholeBelow) {
        const auto size = static_cast<std::size_t>(length);
        char* const data = workspace.Block(size + 1);
        if (data == nullptr) {
            return Fault(kNoMemory);
        }
        std::size_t got = 0;
        if (const SystemError error = ReadFull(file, start, data, size, got)) {
            return Failure(error);
        }
        if (got < size) {
            return Fault(kChangedSize);
        }
        InputResult unchanged = CheckUnchanged(file);
        if (unchanged.status != InputStatus::Read) {
            return unchanged;
        }
        result = Compute(selection, data, size);
        file.SkipToEnd();
        return {};
    }
    char tail[StreamingHash::kTailSize];
    std::size_t got = 0;
    const std::uint64_t tail_offset = start + length - sizeof tail;
    if (const SystemError error = ReadFull(file, tail_offset, tail, sizeof tail, got)) {
        return Failure(error);
    }
    if (got < sizeof tail) {
        return Fault(kChangedSize);
    }
    StreamingHash hash(selection, length, tail);
    TailWatch watch;
    const unsigned readers = budget.Take(kMostReaders);
    InputResult read = ReadPieces(file, start, length, readers, workspace,
                                  [&](const char* data, std::size_t size) {
                                      hash.Update(data, size);
                                      watch.Add(data, size);
                                  });
    budget.Give(readers);
    if (read.status != InputStatus::Read) {
        return read;
    }
    InputResult unchanged = CheckUnchanged(file);
    if (unchanged.status != InputStatus::Read) {
        return unchanged;
    }
    if (!watch.Equals(tail)) {
        return Fault(kChanged);
    }
    result = hash.Finish();
    file.SkipToEnd();
    return {};
}

InputResult SpillFailure(SystemError error) {
    return {InputStatus::Failed, "writing a temporary copy: " + ErrorMessage(error)};
}

InputResult HashStream(InputFile& file, const Selection& selection, Workspace& workspace,
                       ReaderBudget& readers, RawResult& result) {
    file.PreferLargePieces();
    char* const data = workspace.Block(kHoldInMemory);
    if (data == nullptr) {
        return Fault(kNoMemory);
    }
    std::size_t held = 0;
    for (;;) {
        std::size_t got = 0;
        if (const SystemError error = file.Read(data + held, kHoldInMemory - held, got)) {
            return Failure(error);
        }
        if (got == 0) {
            result = Compute(selection, data, held);
            return {};
        }
        held += got;
        if (held == kHoldInMemory) {
            break;
        }
    }
    InputFile copy;
    InputResult created = copy.OpenTemporary();
    if (created.status != InputStatus::Read) {
        created.message = "creating a temporary file: " + created.message;
        created.status = InputStatus::Failed;
        return created;
    }
    if (const SystemError error = copy.Append(data, held)) {
        return SpillFailure(error);
    }
    // The rest straight from the stream into the copy where the system can;
    // the first failure to do so may mean only that it cannot here.
    bool moving = true;
    for (bool first = true;; first = false) {
        std::size_t moved = 0;
        const SystemError error = file.MoveTo(copy, kHoldInMemory, moved);
        if (error != 0 && first) {
            moving = false;
            break;
        }
        if (error != 0) {
            return SpillFailure(error);
        }
        if (moved == 0) {
            break;
        }
    }
    held = 0;
    while (!moving) {
        if (const SystemError error = copy.Append(data, held)) {
            return SpillFailure(error);
        }
        std::size_t got = 0;
        if (const SystemError error = file.Read(data, kHoldInMemory, got)) {
            return Failure(error);
        }
        if (got == 0) {
            break;
        }
        held = got;
    }
    copy.Rewind();
    return HashRegular(copy, selection, workspace, readers, result);
}

// Settles the turn when the input is done with, whatever the way out.
class TurnGuard {
public:
    explicit TurnGuard(StreamTurn& turn) : turn_(turn) {}
    TurnGuard(const TurnGuard&) = delete;
    TurnGuard& operator=(const TurnGuard&) = delete;
    ~TurnGuard() { turn_.Settle(); }

private:
    StreamTurn& turn_;
};

} // namespace

char* Workspace::Block(std::size_t size) {
    if (size > size_) {
        block_.reset();
        size_ = 0;
        block_.reset(new (std::nothrow) char[size]);
        if (!block_) {
            return nullptr;
        }
        size_ = size;
    }
    return block_.get();
}

InputResult HashInput(const std::string& name, const Selection& selection, Workspace& workspace,
                      ReaderBudget& readers, StreamTurn& turn, RawResult& result) {
    const TurnGuard guard(turn);
    InputFile file;
    const InputResult opened = file.Open(name);
    if (opened.status != InputStatus::Read) {
        return opened;
    }
    if (file.standard_input() || !file.regular()) {
        turn.Wait();
        // Where standard input stands now, after those before it.
        if (file.standard_input()) {
            const InputResult reopened = file.Open(name);
            if (reopened.status != InputStatus::Read) {
                return reopened;
            }
        }
    } else {
        turn.Settle();
    }
    if (file.regular()) {
        return HashRegular(file, selection, workspace, readers, result);
    }
    return HashStream(file, selection, workspace, readers, result);
}

} // namespace ostrandsum
