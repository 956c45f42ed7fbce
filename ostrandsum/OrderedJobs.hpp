// Runs work(i, buffer) for i = 0 .. count-1 on up to `jobs` threads and hands
// each result to emit(i, result) on the calling thread, in order of i, as soon
// as it and all before it are done.  Each thread has an InputBuffer of its
// own.  emit returns false to stop: work not yet started is then skipped.
#pragma once

#include "InputBuffer.hpp"

#include <atomic>
#include <cstddef>
#include <memory>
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
        std::atomic<bool> ready{false};
    };
    const auto slots = std::make_unique<Slot[]>(count);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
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
            slots[i].ready.store(true, std::memory_order_release);
            slots[i].ready.notify_one();
        }
    };
    const std::size_t threads_wanted = jobs < count ? jobs : count;
    std::vector<std::jthread> threads;
    threads.reserve(threads_wanted);
    for (std::size_t t = 0; t < threads_wanted; ++t) {
        threads.emplace_back(worker);
    }
    for (std::size_t i = 0; i < count && !stopped.load(std::memory_order_relaxed); ++i) {
        slots[i].ready.wait(false, std::memory_order_acquire);
        if (!emit(i, std::move(*slots[i].result))) {
            stopped.store(true, std::memory_order_relaxed);
        }
        slots[i].result.reset();
    }
}

} // namespace ostrandsum
