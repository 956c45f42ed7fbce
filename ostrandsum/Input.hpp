// SPDX-License-Identifier: MIT
// Whole inputs, held at once: the hash functions read the end of a long input
// before its start, so they cannot take it piece by piece.  Large regular
// files are mapped; everything else is read into the worker's InputBuffer.
// One implementation per platform (InputPosix.cpp, InputWindows.cpp).
#pragma once

#include "InputBuffer.hpp"

#include <cstddef>
#include <string>

namespace ostrandsum {

enum class InputStatus {
    Read,
    // The name does not exist (for --ignore-missing).
    Missing,
    Failed,
};

struct InputResult {
    InputStatus status = InputStatus::Read;
    // Why the input could not be read, for "ostrandsum: NAME: MESSAGE".
    std::string message;
};

// Regular files below this size are read, larger ones mapped: for them a read
// costs less than mapping and unmapping.
inline constexpr std::size_t kMapThreshold = 256 * 1024;

// The message for an input that cannot be held in memory at once.
inline constexpr const char* kTooLarge = "too large to hold in memory";
// The message for a mapped file that shrank while it was hashed.
inline constexpr const char* kShrank = "file shrank while it was read";

using InputConsumer = void (*)(const char* data, std::size_t size, void* context);

// Reads the whole of `name` ("-" is standard input) and calls `consume` once
// with its bytes while they are held.  Up to `spare_threads` more threads may
// help to bring a large mapped file into memory.  `consume` must not throw or own
// anything that needs cleaning up: on a mapped file that shrinks under it,
// it is abandoned where it stands.
InputResult ReadWholeInput(const std::string& name, InputBuffer& buffer, unsigned spare_threads,
                           InputConsumer consume, void* context);

template <class Consumer>
InputResult ReadWholeInput(const std::string& name, InputBuffer& buffer, unsigned spare_threads,
                           Consumer& consumer) {
    return ReadWholeInput(
        name, buffer, spare_threads,
        [](const char* data, std::size_t size, void* context) {
            (*static_cast<Consumer*>(context))(data, size);
        },
        &consumer);
}

} // namespace ostrandsum
