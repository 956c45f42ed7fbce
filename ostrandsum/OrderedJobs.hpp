// SPDX-License-Identifier: MIT
// Runs work(i, buffer) for i = 0 .. count-1 on up to `jobs` threads and hands
// each result to emit(i, result) on the calling thread, in order of i, as soon
// as it and all before it are done.  Each thread has an InputBuffer of its
// own.  emit returns false to stop: work not yet started is then skipped.
#pragma once

#include "InputBuffer.hpp"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ostrandsum {

template <class Result, class Work, class Emit>
void RunInOrder(std::size_t count, unsigned jobs, Work work, Emit emit) {
    if (jobs <= 1 || count <= 1) {
        InputBuffer buffer;
        for (std::size_t i = 0; i < count; ++i) {
            if (!emit(i, work(i, buffer))) {
                return;
            }
        }
        return;
    }
    struct Slot {
        std::optional<Result> result;
        bool ready = false;
    };
    const auto slots = std::make_unique<Slot[]>(count);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    // Guards the ready flags; the calling thread waits on `done` for the
    // result it needs next, and only it waits.
    std::mutex mutex;
    std::condition_variable done;
    std::size_t awaited = 0;
    const auto worker = [&] {
        InputBuffer buffer;
        for (;;) {
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count) {
                return;
            }
            if (!stopped.load(std::memory_order_relaxed)) {
                slots[i].result.emplace(work(i, buffer));
            }
            bool wanted = false;
            {
                const std::lock_guard lock(mutex);
                slots[i].ready = true;
                wanted = i == awaited;
            }
            if (wanted) {
                done.notify_one();
            }
        }
    };
    const std::size_t threads_wanted = jobs < count ? jobs : count;
    std::vector<std::jthread> threads;
    threads.reserve(threads_wanted);
    for (std::size_t t = 0; t < threads_wanted; ++t) {
        threads.emplace_back(worker);
    }
    for (std::size_t i = 0; i < count && !stopped.load(std::memory_order_relaxed); ++i) {
        {
            std::unique_lock lock(mutex);
            awaited = i;
            done.wait(lock, [&] { return slots[i].ready; });
        }
        if (!emit(i, std::move(*slots[i].result))) {
            stopped.store(true, std::memory_order_relaxed);
        }
        slots[i].result.reset();
    }
}

} // namespace ostrandsum
