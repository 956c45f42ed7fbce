// SPDX-License-Identifier: MIT
// Runs work(item, workspace, turn) for each item that source(item) yields, on
// up to `jobs` threads, and hands each result to emit(item, result) on the
// calling thread in the order of the items, as soon as it and all before it
// are done; before it waits for the next one, it calls idle() (to write out
// what it has).  At most `window` items are in flight, so the source may be
// endless.  emit returns false to stop: work not yet started is then
// skipped.  A thread that cannot be started means fewer threads, down to
// the calling thread alone.
#pragma once

#include "Input.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace ostrandsum {

// The turns of the items that are read as streams: each waits until every
// item before it is settled.  Settling is the common case, and costs one
// store: only a waiter, rare, takes the lock.
class StreamTurns {
public:
    StreamTurns(std::size_t window, const std::atomic<std::size_t>& emitted)
        : window_(window), emitted_(emitted), settled_(new std::atomic<std::size_t>[window]) {
        for (std::size_t i = 0; i < window; ++i) {
            settled_[i].store(kNone);
        }
    }
    void WaitBefore(std::size_t index) {
        std::unique_lock lock(mutex_);
        ++waiters_;
        changed_.wait(lock, [&] {
            for (std::size_t j = emitted_.load(); j < index; ++j) {
                if (settled_[j % window_].load() != j) {
                    return false;
                }
            }
            return true;
        });
        --waiters_;
    }
    void Settle(std::size_t index) {
        settled_[index % window_].store(index);
        if (waiters_.load() != 0) {
            const std::lock_guard lock(mutex_);
            changed_.notify_all();
        }
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t window_;
    // Items before it are emitted, so settled long ago.
    const std::atomic<std::size_t>& emitted_;
    // The index of the item last settled in each slot of the window.
    std::unique_ptr<std::atomic<std::size_t>[]> settled_;
    std::atomic<unsigned> waiters_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
};

class IndexTurn final : public StreamTurn {
public:
    IndexTurn(StreamTurns* turns, std::size_t index) : turns_(turns), index_(index) {}
    void Wait() override {
        if (turns_ != nullptr) {
            turns_->WaitBefore(index_);
        }
    }
    void Settle() override {
        if (turns_ != nullptr && !settled_) {
            settled_ = true;
            turns_->Settle(index_);
        }
    }

private:
    StreamTurns* turns_;
    std::size_t index_;
    bool settled_ = false;
};

template <class Item, class Result, class Source, class Work, class Emit, class Idle>
void RunInOrder(unsigned jobs, std::size_t window, Source source, Work work, Emit emit, Idle idle) {
    const auto alone = [&] {
        Workspace workspace;
        Item item;
        while (source(item)) {
            IndexTurn turn(nullptr, 0);
            Result result = work(item, workspace, turn);
            if (!emit(item, std::move(result))) {
                return;
            }
            idle();
        }
    };
    if (jobs <= 1) {
        alone();
        return;
    }
    struct Slot {
        Item item;
        std::optional<Result> result;
        std::atomic<bool> done{false};
    };
    std::unique_ptr<Slot[]> slots(new (std::nothrow) Slot[window]);
    if (!slots) {
        alone();
        return;
    }
    // The counters move on without the lock; the lock and the condition
    // variables serve only a thread that has nothing to do and sleeps.  A
    // thread that makes another's wait end stores first, then looks whether
    // that one sleeps (both sequentially consistent), so no wake-up is lost.
    std::mutex mutex;
    std::condition_variable wake_workers;
    std::condition_variable wake_emitter;
    std::condition_variable wake_source;
    std::atomic<std::size_t> produced{0};
    std::atomic<std::size_t> claimed{0};
    std::atomic<std::size_t> emitted{0};
    StreamTurns turns(window, emitted);
    std::atomic<bool> source_done{false};
    std::atomic<bool> stopped{false};
    std::atomic<unsigned> workers_asleep{0};
    std::atomic<bool> source_asleep{false};
    constexpr std::size_t kNobody = static_cast<std::size_t>(-1);
    constexpr std::chrono::milliseconds kPatience{2};
    std::atomic<std::size_t> awaited{kNobody};

    const auto wake = [&](std::condition_variable& sleeper, bool all) {
        const std::lock_guard lock(mutex);
        if (all) {
            sleeper.notify_all();
        } else {
            sleeper.notify_one();
        }
    };
    const auto worker = [&] {
        Workspace workspace;
        for (;;) {
            std::size_t i = claimed.load();
            if (i >= produced.load()) {
                if (source_done.load() && i >= produced.load()) {
                    return;
                }
                std::unique_lock lock(mutex);
                ++workers_asleep;
                wake_workers.wait(
                    lock, [&] { return claimed.load() < produced.load() || source_done.load(); });
                --workers_asleep;
                continue;
            }
            if (!claimed.compare_exchange_weak(i, i + 1)) {
                continue;
            }
            Slot& slot = slots[i % window];
            IndexTurn turn(&turns, i);
            if (!stopped.load()) {
                slot.result.emplace(work(slot.item, workspace, turn));
            }
            turn.Settle();
            slot.done.store(true);
            if (awaited.load() == i) {
                wake(wake_emitter, false);
            }
        }
    };
    // The first worker is started with the source; the source starts the
    // others while items wait that no sleeping worker would take, so there
    // are never more workers than items, nor more than there is work for.
    const auto producer = [&] {
        std::vector<std::jthread> more_workers;
        bool can_start = jobs > 1;
        for (;;) {
            if (stopped.load()) {
                break;
            }
            const std::size_t n = produced.load();
            if (n - emitted.load() >= window) {
                std::unique_lock lock(mutex);
                source_asleep.store(true);
                wake_source.wait(lock,
                                 [&] { return stopped.load() || n - emitted.load() < window; });
                source_asleep.store(false);
                continue;
            }
            if (!source(slots[n % window].item)) {
                break;
            }
            produced.store(n + 1);
            const unsigned asleep = workers_asleep.load();
            if (asleep != 0) {
                wake(wake_workers, false);
            }
            if (can_start && n + 1 - claimed.load() > asleep) {
                try {
                    more_workers.emplace_back(worker);
                } catch (const std::system_error&) {
                    can_start = false;
                }
                can_start = can_start && more_workers.size() + 1 < jobs;
            }
        }
        source_done.store(true);
        wake(wake_workers, true);
        wake(wake_emitter, false);
    };

    std::vector<std::jthread> threads;
    try {
        threads.emplace_back(worker);
    } catch (const std::system_error&) {
    }
    bool source_started = false;
    if (!threads.empty()) {
        try {
            threads.emplace_back(producer);
            source_started = true;
        } catch (const std::system_error&) {
        }
    }
    if (!source_started) {
        source_done.store(true);
        wake(wake_workers, true);
        threads.clear();
        alone();
        return;
    }

    for (;;) {
        const std::size_t i = emitted.load();
        Slot& slot = slots[i % window];
        if (!slot.done.load()) {
            if (source_done.load() && i == produced.load()) {
                break;
            }
            const auto ready = [&] {
                return slot.done.load() || (source_done.load() && i == produced.load());
            };
            std::unique_lock lock(mutex);
            awaited.store(i);
            // A result of a small input is usually a moment away: the lines
            // before it are written out only if it keeps us waiting, not
            // once per line.
            if (!wake_emitter.wait_for(lock, kPatience, ready)) {
                lock.unlock();
                idle();
                lock.lock();
                wake_emitter.wait(lock, ready);
            }
            awaited.store(kNobody);
            continue;
        }
        const bool go_on =
            !slot.result || stopped.load() || emit(slot.item, std::move(*slot.result));
        slot.result.reset();
        slot.done.store(false);
        emitted.store(i + 1);
        if (!go_on) {
            // Let the workers skip what they have not started.
            stopped.store(true);
        }
        if (source_asleep.load()) {
            wake(wake_source, false);
        }
    }
    stopped.store(true);
    wake(wake_source, false);
}

} // namespace ostrandsum
