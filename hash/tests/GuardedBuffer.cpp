// SPDX-License-Identifier: MIT
#include "GuardedBuffer.hpp"

#include <cstring>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace city::test {

// Reserves one block of pages with all access denied, then opens all but the first and last, which
// stay behind as guards. Place copies input against either guard, so a stray read by the caller
// hits a protected page. With 4096-byte pages, capacity 5000 gives 2 + 1 = 3 data pages and 5 in
// total; capacity 0 still gives one data page.
GuardedBuffer::GuardedBuffer(std::size_t capacity) {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
#else
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
    dataPages_ = (capacity + page_ - 1) / page_ + 1;
    const std::size_t total = (dataPages_ + 2) * page_;
#if defined(_WIN32)
    base_ =
        static_cast<char*>(VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS));
    DWORD old = 0;
    if (base_ == nullptr ||
        !VirtualProtect(base_ + page_, dataPages_ * page_, PAGE_READWRITE, &old)) {
        throw std::runtime_error("cannot map a guarded buffer");
    }
#else
    void* mapping = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        throw std::runtime_error("cannot map a guarded buffer");
    }
    base_ = static_cast<char*>(mapping);
    if (mprotect(base_ + page_, dataPages_ * page_, PROT_READ | PROT_WRITE) != 0) {
        throw std::runtime_error("cannot open the guarded buffer's data pages");
    }
#endif
}

GuardedBuffer::~GuardedBuffer() {
#if defined(_WIN32)
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, (dataPages_ + 2) * page_);
#endif
}

const char* GuardedBuffer::Place(const char* bytes, std::size_t len, Guard guard) {
    char* const dataStart = base_ + page_;
    char* const dataEnd = dataStart + dataPages_ * page_;
    // The caller must keep len within the data pages, as no check is made here. A zero length with
    // Guard::After returns the guard page's own address.
    char* const target = (guard == Guard::After) ? dataEnd - len : dataStart;
    // memcpy must not be given a null source, even for zero bytes.
    if (len > 0) {
        std::memcpy(target, bytes, len);
    }
    return target;
}

} // namespace city::test
