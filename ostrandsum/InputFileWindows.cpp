// SPDX-License-Identifier: MIT
// Inputs on Windows: CreateFileW on the UTF-16 form of the name; a disk file
// is read at offsets (ReadFile with an OVERLAPPED offset on a synchronous
// handle), anything else in order.
#include "InputFile.hpp"

#include "WindowsText.hpp"

#include <windows.h>
#include <winioctl.h>

namespace ostrandsum {

// Carries out the input operations on a Win32 handle and passes failures on as GetLastError codes,
// zero meaning success. Open sorts handles by GetFileType: a disk handle gets a size and a start,
// any other is a stream. Reads at offsets move the file pointer here, so ReadInOrder and SkipTo
// set it explicitly before anything reads in order from the handle. A temporary file is filled by
// Append, which keeps size_ up to date, and Rewind then makes it readable at offsets; MoveTo moves
// nothing, which sends its caller to Read and Append.
std::string ErrorMessage(SystemError error) {
    return SystemMessage(error);
}

// A missing folder on the way to the file counts as missing too, not only a missing last part of
// the name.
InputResult Failure(SystemError error) {
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return {missing ? InputStatus::Missing : InputStatus::Failed, ErrorMessage(error)};
}

namespace {

// Each ReadFile asks for at most this much; a DWORD counts the bytes.
constexpr std::size_t kLargestRead = 1u << 30;

// Call it right after the failing call. A zero code is replaced, because callers would take it for
// success.
SystemError LastError() {
    const DWORD error = GetLastError();
    return error != 0 ? error : ERROR_READ_FAULT;
}

// The size of a file, or of a disk or volume opened as one (which has no
// file size); false with the system's error where it has neither.
bool SizeOf(HANDLE handle, std::uint64_t& size, bool& device) {
    LARGE_INTEGER length{};
    if (GetFileSizeEx(handle, &length)) {
        size = static_cast<std::uint64_t>(length.QuadPart);
        device = false;
        return true;
    }
    // Kept so that, when the disk query fails as well, the caller's LastError reports why the file
    // size could not be had rather than the second failure.
    const DWORD error = GetLastError();
    GET_LENGTH_INFORMATION disk{};
    DWORD returned = 0;
    if (DeviceIoControl(handle, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &disk, sizeof disk,
                        &returned, nullptr)) {
        size = static_cast<std::uint64_t>(disk.Length.QuadPart);
        device = true;
        return true;
    }
    SetLastError(error);
    return false;
}

} // namespace

InputFile::~InputFile() {
    Close();
}

void InputFile::Close() {
    // Null and INVALID_HANDLE_VALUE both mean no handle; the standard input handle belongs to the
    // process and is left open.
    if (owned_ && handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
    }
    handle_ = nullptr;
    owned_ = false;
}

InputResult InputFile::Open(const std::string& name) {
    Close();
    standard_input_ = name == "-";
    HANDLE raw = INVALID_HANDLE_VALUE;
    if (standard_input_) {
        raw = GetStdHandle(STD_INPUT_HANDLE);
    } else {
        const std::wstring wide = WideFromUtf8(name);
        // Checked first because CreateFileW, without a flag for folders, refuses one with a mere
        // access error. If the attributes cannot be had, CreateFileW goes ahead and supplies the
        // error.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return {InputStatus::Failed, "Is a directory"};
        }
        // Full sharing lets other programs go on writing, renaming or deleting the file while it
        // is read.
        raw = CreateFileW(wide.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    }
    // GetStdHandle gives null when the process has no standard input, and INVALID_HANDLE_VALUE
    // when it fails.
    if (raw == INVALID_HANDLE_VALUE || raw == nullptr) {
        return Failure(LastError());
    }
    handle_ = raw;
    owned_ = !standard_input_;
    regular_ = GetFileType(handle_) == FILE_TYPE_DISK;
    if (!regular_) {
        return {};
    }
    if (!SizeOf(handle_, size_, device_)) {
        return Failure(LastError());
    }
    start_ = 0;
    if (standard_input_) {
        LARGE_INTEGER offset{};
        LARGE_INTEGER zero{};
        // Moving by zero from the current position only asks where the pointer is; a handle that
        // cannot tell is read as a stream.
        if (!SetFilePointerEx(handle_, zero, &offset, FILE_CURRENT)) {
            regular_ = false;
            return {};
        }
        const auto at = static_cast<std::uint64_t>(offset.QuadPart);
        // With the pointer at 150 in a file of 100 bytes, start_ becomes 100 and nothing is left
        // to read.
        start_ = at < size_ ? at : size_;
    }
    return {};
}

std::string InputFile::TemporaryFolder() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // On success the length excludes the final null; a folder that does not fit gives the size
    // needed instead, which is above MAX_PATH.
    if (length == 0 || length > MAX_PATH) {
        return "the folder for temporary files";
    }
    return Utf8FromWide(std::wstring_view(folder, length));
}

InputResult InputFile::OpenTemporary() {
    Close();
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        return Failure(LastError());
    }
    // A fresh name, created only if nobody holds it, shared with nobody, and
    // deleted by the system when closed.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        LARGE_INTEGER counter{};
        QueryPerformanceCounter(&counter);
        // The process id keeps processes apart, and adding the attempt changes the name even if
        // the counter stands still: 5000 on attempt 2 gives 5002.
        const std::wstring path = std::wstring(folder) + L"ostrandsum-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(counter.QuadPart + attempt) + L".tmp";
        handle_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle_ != INVALID_HANDLE_VALUE) {
            break;
        }
        // Only a name already taken is worth another try; an error such as a denied folder would
        // come back each time.
        if (GetLastError() != ERROR_FILE_EXISTS) {
            handle_ = nullptr;
            return Failure(LastError());
        }
    }
    // All 100 names were taken.
    if (handle_ == INVALID_HANDLE_VALUE) {
        handle_ = nullptr;
        return Failure(ERROR_FILE_EXISTS);
    }
    owned_ = true;
    // Stays false while the file is being written; Rewind sets it.
    regular_ = false;
    device_ = false;
    standard_input_ = false;
    size_ = 0;
    start_ = 0;
    return {};
}

SystemError InputFile::Read(char* data, std::size_t size, std::size_t& got) {
    // Set first, so that a closed pipe returns success with zero bytes, which is how callers see
    // the end.
    got = 0;
    DWORD done = 0;
    if (!ReadFile(handle_, data, static_cast<DWORD>(size < kLargestRead ? size : kLargestRead),
                  &done, nullptr)) {
        const DWORD error = GetLastError();
        // The writing end of a pipe was closed: that is its end.
        return error == ERROR_BROKEN_PIPE ? 0 : LastError();
    }
    got = done;
    return 0;
}

SystemError InputFile::ReadAt(std::uint64_t offset, char* data, std::size_t size,
                              std::size_t& got) {
    got = 0;
    OVERLAPPED at{};
    // The offset is split into two 32-bit halves: 5 GiB, 0x140000000, becomes 0x40000000 with 1 in
    // OffsetHigh.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    if (!ReadFile(handle_, data, static_cast<DWORD>(size < kLargestRead ? size : kLargestRead),
                  &done, &at)) {
        const DWORD error = GetLastError();
        // A read that starts at or past the end fails with this code; it is turned into success
        // with zero bytes, as pread reports it.
        return error == ERROR_HANDLE_EOF ? 0 : LastError();
    }
    got = done;
    return 0;
}

SystemError InputFile::MoveTo(InputFile&, std::size_t, std::size_t& moved) {
    moved = 0;
    return ERROR_NOT_SUPPORTED;
}

// Each round writes at most kLargestRead, so 3 GiB takes at least three. size_ grows with each
// finished round and stays right if a later one fails.
SystemError InputFile::Append(const char* data, std::size_t size) {
    while (size > 0) {
        DWORD done = 0;
        if (!WriteFile(handle_, data, static_cast<DWORD>(size < kLargestRead ? size : kLargestRead),
                       &done, nullptr)) {
            return LastError();
        }
        data += done;
        size -= done;
        size_ += done;
    }
    return 0;
}

SystemError InputFile::CurrentSize(std::uint64_t& size) {
    bool device = false;
    return SizeOf(handle_, size, device) ? 0 : LastError();
}

// Asks about the temporary folder rather than the handle; the first figure is what this user may
// still take, which a quota can make smaller than the free space.
SystemError InputFile::FreeSpace(std::uint64_t& available, std::uint64_t& total) {
    const std::wstring folder = WideFromUtf8(TemporaryFolder());
    ULARGE_INTEGER free_to_us{};
    ULARGE_INTEGER whole{};
    if (!GetDiskFreeSpaceExW(folder.c_str(), &free_to_us, &whole, nullptr)) {
        return LastError();
    }
    available = free_to_us.QuadPart;
    total = whole.QuadPart;
    return 0;
}

void InputFile::ReadInOrder() {
    // A read at an offset moves a synchronous handle's file pointer.
    LARGE_INTEGER at{};
    // Not simply 0, as standard input may have been handed over part-way through.
    at.QuadPart = static_cast<LONGLONG>(start_);
    SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN);
    regular_ = false;
}

// Reads at offsets leave the pointer after whichever read came last, which need not be the end.
void InputFile::SkipTo(std::uint64_t end) {
    if (standard_input_ && regular_) {
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(end);
        SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN);
    }
}

// size_ already holds what Append wrote, and ReadAt brings its own offsets, so the pointer can
// stay where it is.
void InputFile::Rewind() {
    regular_ = true;
    start_ = 0;
}

void InputFile::PreferLargePieces() {}

} // namespace ostrandsum
