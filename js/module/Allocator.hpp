// SPDX-License-Identifier: MIT
// The module's heap: blocks of its linear memory handed to the JavaScript
// side (inputs copied in, buffers users fill in place, streaming states).
#pragma once

#include <cstddef>

namespace ostrand_wasm {

// Every block starts on this boundary, so 64-bit results and states may lie in any.
inline constexpr std::size_t kAlignment = 16;

// A block of at least `size` bytes, growing the memory when no free block is
// large enough; null when the memory cannot grow that far.
void* Allocate(std::size_t size) noexcept;
// Gives a block back; neighbouring free blocks merge, so a freed block's room
// serves any later request that fits.  Null is ignored.
void Free(void* block) noexcept;

} // namespace ostrand_wasm
