// SPDX-License-Identifier: MIT
// Runs work(item, workspace, turn) for each item that source(item) yields, on
// up to `jobs` threads, and hands each result to emit(item, result) on the
// calling thread in the order of the items, as soon as it and all before it
// are done; before it waits for the next one, it calls idle() (to write out
// what it has).  At most a few items per job are in flight, so the source
// may be endless.  emit returns false to stop: work not yet started is then
// skipped.  A thread that cannot be started means fewer threads, down to
// the calling thread alone.
#pragma once

#include "Input.hpp"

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
// item before it is settled.
class StreamTurns {
public:
    void WaitBefore(std::size_t index) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return frontier_ >= index; });
    }
    void Settle(std::size_t index) {
        {
            const std::lock_guard lock(mutex_);
            settled_.insert(index);
            while (!settled_.empty() && *settled_.begin() == frontier_) {
                settled_.erase(settled_.begin());
                ++frontier_;
            }
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Every index below it is settled; settled_ holds those above it.
    std::size_t frontier_ = 0;
    std::set<std::size_t> settled_;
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
void RunInOrder(unsigned jobs, Source source, Work work, Emit emit, Idle idle) {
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
    };
    const std::size_t window = std::size_t{jobs} * 4;
    std::unique_ptr<Slot[]> slots(new (std::nothrow) Slot[window]);
    if (!slots) {
        alone();
        return;
    }
    StreamTurns turns;
    std::mutex mutex;
    std::condition_variable produced_more;
    std::condition_variable finished_one;
    std::condition_variable emitted_one;
    std::size_t produced = 0;
    std::size_t claimed = 0;
    std::size_t emitted = 0;
    bool source_done = false;
    bool stopped = false;
    std::vector<bool> done(window, false);

    const auto worker = [&] {
        Workspace workspace;
        std::unique_lock lock(mutex);
        for (;;) {
            produced_more.wait(lock, [&] { return stopped || claimed < produced || source_done; });
            if (claimed >= produced) {
                if (stopped || source_done) {
                    return;
                }
                continue;
            }
            const std::size_t i = claimed++;
            const bool skip = stopped;
            lock.unlock();
            Slot& slot = slots[i % window];
            IndexTurn turn(&turns, i);
            if (!skip) {
                slot.result.emplace(work(slot.item, workspace, turn));
            }
            turn.Settle();
            lock.lock();
            done[i % window] = true;
            if (i == emitted) {
                finished_one.notify_one();
            }
        }
    };
    const auto producer = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            emitted_one.wait(lock, [&] { return stopped || produced - emitted < window; });
            if (stopped) {
                break;
            }
            lock.unlock();
            Item item;
            const bool more = source(item);
            lock.lock();
            if (!more) {
                break;
            }
            slots[produced % window].item = std::move(item);
            ++produced;
            produced_more.notify_one();
        }
        source_done = true;
        produced_more.notify_all();
        finished_one.notify_one();
    };

    std::vector<std::jthread> threads;
    for (unsigned t = 0; t < jobs; ++t) {
        try {
            threads.emplace_back(worker);
        } catch (const std::system_error&) {
            break;
        }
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
        {
            const std::lock_guard lock(mutex);
            stopped = true;
        }
        produced_more.notify_all();
        threads.clear();
        alone();
        return;
    }

    std::unique_lock lock(mutex);
    for (;;) {
        const std::size_t i = emitted;
        if (!done[i % window]) {
            if (source_done && i == produced) {
                break;
            }
            lock.unlock();
            idle();
            lock.lock();
            finished_one.wait(
                lock, [&] { return done[i % window] || (source_done && emitted == produced); });
            continue;
        }
        lock.unlock();
        Slot& slot = slots[i % window];
        const bool go_on = !slot.result || emit(slot.item, std::move(*slot.result));
        slot.result.reset();
        lock.lock();
        done[i % window] = false;
        ++emitted;
        if (!go_on) {
            stopped = true;
            produced_more.notify_all();
        }
        emitted_one.notify_one();
        if (stopped) {
            // Let the workers skip what they have not started.
            while (emitted < produced || !source_done) {
                finished_one.wait(lock, [&] {
                    return done[emitted % window] || (source_done && emitted == produced);
                });
                if (done[emitted % window]) {
                    slots[emitted % window].result.reset();
                    done[emitted % window] = false;
                    ++emitted;
                    emitted_one.notify_one();
                }
            }
            break;
        }
    }
    stopped = true;
    produced_more.notify_all();
    emitted_one.notify_all();
    lock.unlock();
}

} // namespace ostrandsum
