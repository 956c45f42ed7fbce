// SPDX-License-Identifier: MIT
#include "Input.hpp"

#include "StreamingHash.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace ostrandsum {

namespace {

// Regular files below this are read in one piece and hashed whole.
constexpr std::uint64_t kWholeBelow = 1024 * 1024;
// A stream is held in memory up to this; beyond it goes to a temporary file.
constexpr std::size_t kHoldInMemory = 16 * 1024 * 1024;
// Each buffer a stream is moved to is this many times the last.
constexpr std::size_t kGrowth = 4;
// The pieces of a large regular file: small enough for the processor's
// caches to hold the few that are in flight, large enough that a read costs
// little more than its copy.
constexpr std::size_t kPiece = 4096 * 1024;
// More readers than this bring nothing: three keep up with the hash.
constexpr unsigned kMostReaders = 4;
// A temporary copy stops before its file system has less free than this,
// or than a twentieth of its size where that is more: the copy of an
// endless input must not leave the system without room (nor, on a tmpfs,
// without memory).
constexpr std::uint64_t kLeastLeftFree = 64 * 1024 * 1024;
constexpr std::uint64_t kLeftFreeShare = 20;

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

// A file whose content ended elsewhere than its size said: if its size
// changed too, the file changed while it was read; else the size was never
// its length (a file of the kernel's), and `unsized` says to read it as a
// stream.
InputResult ChangedOrUnsized(InputFile& file, bool& unsized) {
    std::uint64_t size = 0;
    if (const SystemError error = file.CurrentSize(size)) {
        return Failure(error);
    }
    if (size != file.size()) {
        return Fault(kChangedSize);
    }
    unsized = true;
    return {};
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
// helper threads ahead of `consume` where the budget has buffers for them,
// else by the calling thread alone, in one buffer from the budget or in the
// worker's own block.  `short_read` tells that the file ended early.
template <class Consume>
InputResult ReadPieces(InputFile& file, std::uint64_t start, std::uint64_t length, unsigned readers,
                       Workspace& workspace, MemoryBudget& memory, bool& short_read,
                       Consume consume) {
    short_read = false;
    std::vector<SharedBuffer> buffers;
    if (readers > 0 && length > kPiece) {
        const std::size_t wanted = readers + 2;
        try {
            buffers.reserve(wanted);
            while (buffers.size() < wanted) {
                SharedBuffer buffer(memory, kPiece, kPiece);
                if (buffer.get() == nullptr) {
                    break;
                }
                buffers.push_back(std::move(buffer));
            }
        } catch (const std::bad_alloc&) {
            buffers.clear();
        }
    }
    const std::uint64_t count = (length + kPiece - 1) / kPiece;
    const auto piece_size = [&](std::uint64_t i) {
        return static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, length - i * kPiece));
    };
    // One reading ahead needs two buffers: one read into, one hashed.
    if (buffers.size() >= 2) {
        struct Slot {
            std::uint64_t piece = 0;
            bool ready = false;
            SystemError error = 0;
            bool short_read = false;
        };
        std::vector<Slot> slots(buffers.size());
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
                char* const data = buffers[i % k].get();
                lock.unlock();
                const std::size_t wanted = piece_size(i);
                std::size_t got = 0;
                const SystemError error = ReadFull(file, start + i * kPiece, data, wanted, got);
                lock.lock();
                slot.piece = i;
                slot.error = error;
                slot.short_read = got < wanted;
                slot.ready = true;
                piece_read.notify_one();
            }
        };
        const unsigned threads_wanted = std::min<unsigned>(readers, k - 1);
        std::vector<std::jthread> threads;
        for (unsigned t = 0; t < threads_wanted; ++t) {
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
                    short_read = true;
                    break;
                }
                consume(buffers[i % k].get(), piece_size(i));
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
            threads.clear();
            return result;
        }
    }
    // Alone: in a large buffer if there is one, else in the worker's own.
    buffers.resize(std::min<std::size_t>(buffers.size(), 1));
    if (buffers.empty()) {
        SharedBuffer buffer(memory, kPiece, kPiece);
        if (buffer.get() != nullptr) {
            buffers.push_back(std::move(buffer));
        }
    }
    char* const buffer = buffers.empty() ? workspace.Own() : buffers.front().get();
    if (buffer == nullptr) {
        return Fault(kNoMemory);
    }
    const std::size_t piece = buffers.empty() ? kOwnBlock : kPiece;
    for (std::uint64_t offset = 0; offset < length;) {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece, length - offset));
        std::size_t got = 0;
        if (const SystemError error = ReadFull(file, start + offset, buffer, wanted, got)) {
            return Failure(error);
        }
        if (got < wanted) {
            short_read = true;
            return {};
        }
        consume(buffer, wanted);
        offset += wanted;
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

// A file of fewer than kWholeBelow bytes, read whole in one buffer, the byte
// after its size included, which shows where it really ends.
InputResult HashWhole(InputFile& file, const Selection& selection, char* data, RawResult& result,
                      bool& unsized) {
    const std::uint64_t start = file.start();
    auto size = static_cast<std::size_t>(file.size() - start);
    std::size_t got = 0;
    if (const SystemError error = ReadFull(file, start, data, size + 1, got)) {
        return Failure(error);
    }
    if (got != size) {
        InputResult changed = ChangedOrUnsized(file, unsized);
        if (changed.status != InputStatus::Read || got > size) {
            return changed;
        }
        // Shorter than its size said, and read to its end: that is all.
        unsized = false;
        size = got;
    } else if (InputResult unchanged = CheckUnchanged(file);
               unchanged.status != InputStatus::Read) {
        return unchanged;
    }
    result = Compute(selection, data, size);
    file.SkipTo(start + size);
    return {};
}

InputResult HashRegular(InputFile& file, const Selection& selection, Workspace& workspace,
                        InputShares& shares, RawResult& result, bool& unsized) {
    unsized = false;
    const std::uint64_t start = file.start();
    const std::uint64_t length = file.size() - start;
    if (length < kWholeBelow) {
        const auto size = static_cast<std::size_t>(length);
        if (size < kOwnBlock) {
            char* const data = workspace.Own();
            if (data == nullptr) {
                return Fault(kNoMemory);
            }
            return HashWhole(file, selection, data, result, unsized);
        }
        const SharedBuffer buffer(shares.memory, size + 1, 1);
        if (buffer.get() != nullptr) {
            return HashWhole(file, selection, buffer.get(), result, unsized);
        }
        // No memory to spare: in pieces, as a large file.
    }
    char tail[StreamingHash::kTailSize];
    std::size_t got = 0;
    const std::uint64_t tail_offset = start + length - sizeof tail;
    if (const SystemError error = ReadFull(file, tail_offset, tail, sizeof tail, got)) {
        return Failure(error);
    }
    if (got < sizeof tail) {
        return ChangedOrUnsized(file, unsized);
    }
    StreamingHash hash(selection, length, tail);
    TailWatch watch;
    const unsigned readers = shares.readers.Take(kMostReaders);
    bool short_read = false;
    InputResult read = ReadPieces(file, start, length, readers, workspace, shares.memory,
                                  short_read, [&](const char* data, std::size_t size) {
                                      hash.Update(data, size);
                                      watch.Add(data, size);
                                  });
    shares.readers.Give(readers);
    if (read.status != InputStatus::Read) {
        return read;
    }
    if (short_read) {
        return ChangedOrUnsized(file, unsized);
    }
    InputResult unchanged = CheckUnchanged(file);
    if (unchanged.status != InputStatus::Read) {
        return unchanged;
    }
    if (!watch.Equals(tail)) {
        return Fault(kChanged);
    }
    // Its real end is where its size says: nothing comes after.
    char after = 0;
    if (const SystemError error = file.ReadAt(start + length, &after, 1, got)) {
        return Failure(error);
    }
    if (got != 0) {
        return ChangedOrUnsized(file, unsized);
    }
    result = hash.Finish();
    file.SkipTo(start + length);
    return {};
}

std::string SpillPlace() {
    return "writing a temporary copy in " + InputFile::TemporaryFolder();
}

InputResult SpillFailure(SystemError error) {
    return {InputStatus::Failed, SpillPlace() + ": " + ErrorMessage(error)};
}

// Whether `size` more bytes of the temporary copy leave its file system the
// room it must keep.  A file system that cannot tell is not stopped.
InputResult RoomFor(InputFile& copy, std::uint64_t size) {
    std::uint64_t available = 0;
    std::uint64_t total = 0;
    if (copy.FreeSpace(available, total) != 0) {
        return {};
    }
    const std::uint64_t keep = std::max(kLeastLeftFree, total / kLeftFreeShare);
    if (available >= keep && available - keep >= size) {
        return {};
    }
    constexpr std::uint64_t kMiB = 1024 * 1024;
    return {InputStatus::Failed, SpillPlace() +
                                     ": stopped, as its file system would have less than " +
                                     std::to_string((keep + kMiB - 1) / kMiB) + " MiB free (" +
                                     kTemporaryFolderSetting + " chooses the folder)"};
}

// The rest of a stream, after the `held` bytes at `data`, into a temporary
// copy, read and written in `capacity` bytes at `data`.
InputResult Spill(InputFile& file, InputFile& copy, char* data, std::size_t capacity,
                  std::size_t held) {
    InputResult created = copy.OpenTemporary();
    if (created.status != InputStatus::Read) {
        created.message =
            "creating a temporary file in " + InputFile::TemporaryFolder() + ": " + created.message;
        created.status = InputStatus::Failed;
        return created;
    }
    InputResult room = RoomFor(copy, held);
    if (room.status != InputStatus::Read) {
        return room;
    }
    if (const SystemError error = copy.Append(data, held)) {
        return SpillFailure(error);
    }
    // The rest straight from the stream into the copy where the system can;
    // the first failure to do so may mean only that it cannot here.
    bool moving = true;
    for (bool first = true;; first = false) {
        room = RoomFor(copy, kHoldInMemory);
        if (room.status != InputStatus::Read) {
            return room;
        }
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
    while (!moving) {
        std::size_t got = 0;
        if (const SystemError error = file.Read(data, capacity, got)) {
            return Failure(error);
        }
        if (got == 0) {
            break;
        }
        room = RoomFor(copy, got);
        if (room.status != InputStatus::Read) {
            return room;
        }
        if (const SystemError error = copy.Append(data, got)) {
            return SpillFailure(error);
        }
    }
    return {};
}

// Reads into data[held, capacity) until it is full or the stream ends.
SystemError Fill(InputFile& file, char* data, std::size_t capacity, std::size_t& held, bool& end) {
    end = false;
    while (held < capacity) {
        std::size_t got = 0;
        if (const SystemError error = file.Read(data + held, capacity - held, got)) {
            return error;
        }
        if (got == 0) {
            end = true;
            return 0;
        }
        held += got;
    }
    return 0;
}

InputResult HashStream(InputFile& file, const Selection& selection, Workspace& workspace,
                       InputShares& shares, RawResult& result) {
    file.PreferLargePieces();
    char* data = workspace.Own();
    if (data == nullptr) {
        return Fault(kNoMemory);
    }
    std::size_t capacity = kOwnBlock;
    std::size_t held = 0;
    bool end = false;
    if (const SystemError error = Fill(file, data, capacity, held, end)) {
        return Failure(error);
    }
    // Longer than the worker's own block: held in larger buffers, each four
    // times the last (what a short stream takes stays small), as far as the
    // budget has them.
    SharedBuffer hold;
    while (!end && capacity < kHoldInMemory) {
        SharedBuffer larger(shares.memory, std::min(capacity * kGrowth, kHoldInMemory), kOwnBlock);
        if (larger.size() <= capacity) {
            break;
        }
        std::memcpy(larger.get(), data, held);
        hold = std::move(larger);
        data = hold.get();
        capacity = hold.size();
        if (const SystemError error = Fill(file, data, capacity, held, end)) {
            return Failure(error);
        }
    }
    if (end) {
        result = Compute(selection, data, held);
        return {};
    }
    InputFile copy;
    InputResult spilled = Spill(file, copy, data, capacity, held);
    if (spilled.status != InputStatus::Read) {
        return spilled;
    }
    hold = SharedBuffer();
    copy.Rewind();
    bool unsized = false;
    return HashRegular(copy, selection, workspace, shares, result, unsized);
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

char* Workspace::Own() {
    if (!own_) {
        own_.reset(new (std::nothrow) char[kOwnBlock]);
    }
    return own_.get();
}

InputResult HashInput(const std::string& name, const Selection& selection, Workspace& workspace,
                      InputShares& shares, StreamTurn& turn, RawResult& result) {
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
        bool unsized = false;
        InputResult hashed = HashRegular(file, selection, workspace, shares, result, unsized);
        if (!unsized) {
            return hashed;
        }
        file.ReadInOrder();
    }
    return HashStream(file, selection, workspace, shares, result);
}

} // namespace ostrandsum
