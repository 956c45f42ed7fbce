// SPDX-License-Identifier: MIT
// A first-fit heap over the memory above the linker's __heap_base.  Blocks lie
// one after another up to the heap's end, each behind a header with its own
// size and its predecessor's, so that a freed block merges with free
// neighbours on both sides in constant time.  The JavaScript side holds few
// blocks at a time (its input area, the buffers and streaming states users
// hold), so a walk over all of them is short.
#include "Allocator.hpp"

#include <cstdint>
#include <new>

extern "C" unsigned char __heap_base;

namespace ostrand_wasm {

namespace {

constexpr std::uint64_t kPageSize = 65536;
// The most a 32-bit address space holds; block sizes stay below it.
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;

struct Header {
    // The whole block's size, header included; a multiple of kAlignment.
    std::uint32_t size;
    // The size of the block before this one, 0 for the first.
    std::uint32_t previous_size;
    std::uint32_t used;
    std::uint32_t unused_padding;
};
static_assert(sizeof(Header) == kAlignment);

// The smallest free block worth splitting off a larger one.
constexpr std::uint32_t kSmallestBlock = 2 * kAlignment;

std::uintptr_t heap_start = 0;
std::uintptr_t heap_end = 0;

Header* At(std::uintptr_t address) {
    return reinterpret_cast<Header*>(address);
}

std::uintptr_t AddressOf(const Header* header) {
    return reinterpret_cast<std::uintptr_t>(header);
}

Header* Next(Header* block) {
    const std::uintptr_t next = AddressOf(block) + block->size;
    return next < heap_end ? At(next) : nullptr;
}

std::uint64_t MemoryBytes() {
    return static_cast<std::uint64_t>(__builtin_wasm_memory_size(0)) * kPageSize;
}

// Makes the memory reach `end` (an address below 2^32), page by page.
bool Reach(std::uint64_t end) {
    const std::uint64_t have = MemoryBytes();
    if (end <= have) {
        return true;
    }
    const std::uint64_t pages = (end - have + kPageSize - 1) / kPageSize;
    return __builtin_wasm_memory_grow(0, static_cast<std::size_t>(pages)) !=
           static_cast<std::size_t>(-1);
}

// Cuts `block` to `size` bytes when the rest makes a block of its own.
void Split(Header* block, std::uint32_t size) {
    const std::uint32_t rest = block->size - size;
    if (rest < kSmallestBlock) {
        return;
    }
    Header* const tail = new (At(AddressOf(block) + size)) Header{rest, size, 0, 0};
    if (Header* const after = Next(tail)) {
        after->previous_size = rest;
    }
    block->size = size;
}

// Merges `block` with the free block after it, if there is one.
void MergeWithNext(Header* block) {
    Header* const next = Next(block);
    if (next == nullptr || next->used != 0) {
        return;
    }
    block->size += next->size;
    if (Header* const after = Next(block)) {
        after->previous_size = block->size;
    }
}

} // namespace

void* Allocate(std::size_t size) noexcept {
    if (heap_start == 0) {
        heap_start = (reinterpret_cast<std::uintptr_t>(&__heap_base) + kAlignment - 1) &
                     ~std::uintptr_t{kAlignment - 1};
        heap_end = heap_start;
    }
    const std::uint64_t wanted =
        (std::uint64_t{size} + sizeof(Header) + kAlignment - 1) & ~std::uint64_t{kAlignment - 1};
    if (wanted >= kAddressSpace - heap_start) {
        return nullptr;
    }
    const auto need = static_cast<std::uint32_t>(wanted);

    Header* last = nullptr;
    for (std::uintptr_t at = heap_start; at < heap_end; at += At(at)->size) {
        Header* const block = At(at);
        if (block->used == 0 && block->size >= need) {
            Split(block, need);
            block->used = 1;
            return block + 1;
        }
        last = block;
    }

    // No free block fits: the heap grows at its end, taking in a free last
    // block.  A new block's header lies at the heap's end, which may be the
    // memory's end: the memory grows first, and only then is it written, so
    // that a growth refused leaves the heap as it was.
    const bool extend_last = last != nullptr && last->used == 0;
    const std::uintptr_t start = extend_last ? AddressOf(last) : heap_end;
    const std::uint64_t end = std::uint64_t{start} + need;
    if (end >= kAddressSpace || !Reach(end)) {
        return nullptr;
    }
    Header* const block =
        extend_last ? last : new (At(start)) Header{0, last != nullptr ? last->size : 0, 0, 0};
    block->size = need;
    block->used = 1;
    heap_end = static_cast<std::uintptr_t>(end);
    return block + 1;
}

void Free(void* pointer) noexcept {
    if (pointer == nullptr) {
        return;
    }
    Header* block = static_cast<Header*>(pointer) - 1;
    block->used = 0;
    MergeWithNext(block);
    if (block->previous_size != 0) {
        Header* const previous = At(AddressOf(block) - block->previous_size);
        if (previous->used == 0) {
            MergeWithNext(previous);
        }
    }
}

} // namespace ostrand_wasm
