// SPDX-License-Identifier: MIT
// Inputs on Windows: CreateFileW on the UTF-16 form of the name, then a file
// mapping for large disk files and ReadFile for everything else.  Windows
// refuses to shrink a file while a view of it is mapped, so a mapped input
// cannot be truncated under the hash.
#include "Input.hpp"

#include "WindowsText.hpp"

#include <utility>

#include <windows.h>

namespace ostrandsum {

namespace {

InputResult Failure(DWORD error) {
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return {missing ? InputStatus::Missing : InputStatus::Failed, SystemMessage(error)};
}

class Handle {
public:
    Handle(HANDLE handle, bool owned) : handle_(handle), owned_(owned) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (owned_ && handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
    bool owned_;
};

InputResult ConsumeMapped(HANDLE file, std::size_t size, InputConsumer consume, void* context) {
    const Handle mapping(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr), true);
    if (mapping.get() == nullptr) {
        return Failure(GetLastError());
    }
    const void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, size);
    if (view == nullptr) {
        const DWORD error = GetLastError();
        if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_COMMITMENT_LIMIT) {
            return {InputStatus::Failed, kTooLarge};
        }
        return Failure(error);
    }
    consume(static_cast<const char*>(view), size, context);
    UnmapViewOfFile(view);
    return {};
}

// Reads to the end of the input.  `expected` is the size of a disk file
// (zero for anything else): a short read of a disk file is its end.
InputResult ConsumeRead(HANDLE file, std::size_t expected, InputBuffer& buffer,
                        InputConsumer consume, void* context) {
    if (expected > 0 && !buffer.Reserve(expected + 1)) {
        return {InputStatus::Failed, kTooLarge};
    }
    constexpr std::size_t kLargestRead = 1u << 30;
    std::size_t size = 0;
    for (;;) {
        if (size == buffer.capacity() && !buffer.Grow()) {
            return {InputStatus::Failed, kTooLarge};
        }
        const std::size_t room = buffer.capacity() - size;
        DWORD got = 0;
        if (!ReadFile(file, buffer.data() + size,
                      static_cast<DWORD>(room < kLargestRead ? room : kLargestRead), &got,
                      nullptr)) {
            const DWORD error = GetLastError();
            // The writing end of a pipe was closed: that is its end.
            if (error == ERROR_BROKEN_PIPE) {
                break;
            }
            return Failure(error);
        }
        size += got;
        if (got == 0 || (expected > 0 && size < buffer.capacity())) {
            break;
        }
    }
    consume(buffer.data(), size, context);
    return {};
}

} // namespace

InputResult ReadWholeInput(const std::string& name, InputBuffer& buffer, unsigned spare_threads,
                           InputConsumer consume, void* context) {
    // The system's own read-ahead of mapped views serves well enough here.
    static_cast<void>(spare_threads);
    const bool standard_input = name == "-";
    HANDLE raw = INVALID_HANDLE_VALUE;
    if (standard_input) {
        raw = GetStdHandle(STD_INPUT_HANDLE);
    } else {
        const std::wstring wide = WideFromUtf8(name);
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return {InputStatus::Failed, "Is a directory"};
        }
        raw = CreateFileW(wide.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    }
    if (raw == INVALID_HANDLE_VALUE || raw == nullptr) {
        return Failure(GetLastError());
    }
    const Handle file(raw, !standard_input);
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        return ConsumeRead(file.get(), 0, buffer, consume, context);
    }
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(file.get(), &length)) {
        return Failure(GetLastError());
    }
    if (!std::in_range<std::size_t>(length.QuadPart) ||
        static_cast<std::size_t>(length.QuadPart) == static_cast<std::size_t>(-1)) {
        return {InputStatus::Failed, kTooLarge};
    }
    const auto size = static_cast<std::size_t>(length.QuadPart);
    if (size < kMapThreshold || standard_input) {
        return ConsumeRead(file.get(), size, buffer, consume, context);
    }
    return ConsumeMapped(file.get(), size, consume, context);
}

} // namespace ostrandsum
