// SPDX-License-Identifier: MIT
// An open input as the system gives it: a file or a device that tells its
// size, read at offsets, or a stream (a pipe, a terminal, a device of no
// size), read in order; and the temporary file that holds a long stream.  One implementation per
// platform (InputFilePosix.cpp, InputFileWindows.cpp); what is read how lives in Input.cpp, the
// same for all.
#pragma once

#include <cstddef>
#include <cstdint>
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

// What chooses the folder for temporary files, for messages.
#if defined(_WIN32)
inline constexpr const char* kTemporaryFolderSetting = "TMP";
#else
inline constexpr const char* kTemporaryFolderSetting = "TMPDIR";
#endif

// A system error code (errno, or GetLastError on Windows); zero for none.
using SystemError = unsigned long;

std::string ErrorMessage(SystemError error);
InputResult Failure(SystemError error);

class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Opens `name`, "-" being standard input.
    InputResult Open(const std::string& name);
    // Creates an empty temporary file, deleted when closed, in
    // TemporaryFolder().
    InputResult OpenTemporary();
    // The system's folder for temporary files (TMPDIR on POSIX systems), as
    // messages name it.
    static std::string TemporaryFolder();

    // A regular file or a device of known size, read with ReadAt; else a
    // stream, read with Read.
    bool regular() const { return regular_; }
    bool standard_input() const { return standard_input_; }
    // For a regular file: its size when opened, and where reading starts
    // (standard input may have been read part-way already).  The size is
    // what the system says, which a file of the kernel's (/proc, /sys) may
    // not hold to: the reader finds the real end.
    std::uint64_t size() const { return size_; }
    std::uint64_t start() const { return start_; }

    // At most `size` bytes; `got` is zero at the end.
    SystemError Read(char* data, std::size_t size, std::size_t& got);
    SystemError ReadAt(std::uint64_t offset, char* data, std::size_t size, std::size_t& got);
    // Moves up to `size` bytes of this stream to the end of `copy` without
    // passing them through the program's memory, where the system can (a
    // pipe on Linux); `moved` is zero at the end.  Returns nonzero, with
    // nothing moved, where it cannot: the caller then reads and appends.
    SystemError MoveTo(InputFile& copy, std::size_t size, std::size_t& moved);
    // All of `size` bytes, at the end of a temporary file.
    SystemError Append(const char* data, std::size_t size);
    // The size now, to tell a file that changed while it was read.
    SystemError CurrentSize(std::uint64_t& size);
    // For a temporary file: the bytes its file system has free for us, and
    // its whole size.
    SystemError FreeSpace(std::uint64_t& available, std::uint64_t& total);
    // A file whose content is not as long as its size said: from now on read
    // in order, as a stream, from where reading starts.
    void ReadInOrder();
    // After a regular standard input is read: leaves its offset at `end`,
    // its real end, as reading it in order would have.
    void SkipTo(std::uint64_t end);
    // A temporary file that has been written: from now on read as a
    // regular file of the size written.
    void Rewind();
    // The system's hint that a stream comes in large pieces (a pipe's size).
    void PreferLargePieces();

private:
    void Close();

#if defined(_WIN32)
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    bool owned_ = false;
    bool regular_ = false;
    // A device, whose size comes from asking the device, not from its status.
    bool device_ = false;
    bool standard_input_ = false;
    std::uint64_t size_ = 0;
    std::uint64_t start_ = 0;
};

} // namespace ostrandsum
