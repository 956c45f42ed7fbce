// SPDX-License-Identifier: MIT
#include "InputFile.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#if defined(__linux__) && !defined(_GNU_SOURCE)
#define _GNU_SOURCE
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace ostrandsum {

// Puts the input operations on a POSIX descriptor: Open or OpenTemporary fills fd_ and the flags
// that decide how its bytes are then taken. A regular file or a sized device is read with pread,
// which leaves the descriptor's offset alone; a stream goes through read or splice, which advance
// it. A temporary file starts empty and not regular, grows through Append or as the target of
// MoveTo, both of which add to size_, and counts as regular only after Rewind. Failures travel as
// errno values, zero meaning success, until Failure turns them into a status and a text.
std::string ErrorMessage(SystemError error) {
    return std::strerror(static_cast<int>(error));
}

// Only ENOENT counts as missing; EACCES or EISDIR, for instance, gives Failed.
InputResult Failure(SystemError error) {
    return {error == ENOENT ? InputStatus::Missing : InputStatus::Failed, ErrorMessage(error)};
}

namespace {

// Call it right after the failing call, before another one overwrites errno. EIO stands in for a
// zero errno, which callers would take for success.
SystemError LastError() {
    return static_cast<SystemError>(errno != 0 ? errno : EIO);
}

// The size of a device, zero for one that has none (a terminal, /dev/zero);
// the offset of `fd` is left where it was.
std::uint64_t DeviceSize(int fd, const struct stat& status) {
#if defined(BLKGETSIZE64)
    std::uint64_t bytes = 0;
    if (S_ISBLK(status.st_mode) && ioctl(fd, BLKGETSIZE64, &bytes) == 0) {
        return bytes;
    }
#else
    static_cast<void>(status);
#endif
    // Also reached when the ioctl fails. A device that cannot tell its offset, or whose end is at
    // 0, yields zero, and Open then treats it as a stream.
    const off_t here = lseek(fd, 0, SEEK_CUR);
    if (here < 0) {
        return 0;
    }
    const off_t end = lseek(fd, 0, SEEK_END);
    lseek(fd, here, SEEK_SET);
    return end > 0 ? static_cast<std::uint64_t>(end) : 0;
}

} // namespace

InputFile::~InputFile() {
    Close();
}

// Standard input is not owned, so its descriptor stays open for the rest of the process.
void InputFile::Close() {
    if (owned_ && fd_ >= 0) {
        close(fd_);
    }
    fd_ = -1;
    owned_ = false;
}

InputResult InputFile::Open(const std::string& name) {
    Close();
    standard_input_ = name == "-";
    fd_ = standard_input_ ? STDIN_FILENO : open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        return Failure(LastError());
    }
    // Set before the checks below, so that a file refused by one of them is still closed by the
    // destructor or the next Open.
    owned_ = !standard_input_;
    struct stat status {};
    if (fstat(fd_, &status) != 0) {
        return Failure(LastError());
    }
    if (S_ISDIR(status.st_mode)) {
        return Failure(EISDIR);
    }
    regular_ = S_ISREG(status.st_mode);
    device_ = false;
    size_ = static_cast<std::uint64_t>(status.st_size);
    if (S_ISBLK(status.st_mode) || S_ISCHR(status.st_mode)) {
        // A disk or its image is read in place like a file.
        size_ = DeviceSize(fd_, status);
        device_ = regular_ = size_ > 0;
    }
    if (!regular_) {
        return {};
    }
    start_ = 0;
    if (standard_input_) {
        const off_t offset = lseek(fd_, 0, SEEK_CUR);
        if (offset < 0) {
            // Not seekable after all: read it in order.
            regular_ = false;
            return {};
        }
        // An offset beyond the end is cut to the size: at offset 150 in a file of 100 bytes,
        // start_ is 100 and nothing is left to read.
        start_ =
            static_cast<std::uint64_t>(offset) < size_ ? static_cast<std::uint64_t>(offset) : size_;
    }
    return {};
}

std::string InputFile::TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

InputResult InputFile::OpenTemporary() {
    Close();
    const std::string directory = TemporaryFolder();
#if defined(O_TMPFILE)
    // A file with no name at all: nobody else can open, replace or link it.
    fd_ = open(directory.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
#endif
    // Taken both where O_TMPFILE is not defined, as Close left fd_ at -1, and where the open above
    // failed.
    if (fd_ < 0) {
        // A fresh name that no one else holds (mkstemp creates it with
        // O_EXCL, mode 0600), removed at once.
        std::string path = directory + "/ostrandsum.XXXXXX";
        // mkstemp writes the name it chose over the X's in path, so the unlink below removes the
        // right file; the data lives on until fd_ is closed.
        fd_ = mkstemp(path.data());
        if (fd_ < 0) {
            return Failure(LastError());
        }
        unlink(path.c_str());
        fcntl(fd_, F_SETFD, FD_CLOEXEC);
    }
    owned_ = true;
    regular_ = false;
    device_ = false;
    standard_input_ = false;
    size_ = 0;
    start_ = 0;
    return {};
}

// A read broken off by a signal is repeated. Fewer bytes than asked for is no end; only zero is.
SystemError InputFile::Read(char* data, std::size_t size, std::size_t& got) {
    for (;;) {
        const ssize_t done = read(fd_, data, size);
        if (done >= 0) {
            got = static_cast<std::size_t>(done);
            return 0;
        }
        if (errno != EINTR) {
            got = 0;
            return LastError();
        }
    }
}

SystemError InputFile::ReadAt(std::uint64_t offset, char* data, std::size_t size,
                              std::size_t& got) {
    for (;;) {
        const ssize_t done = pread(fd_, data, size, static_cast<off_t>(offset));
        if (done >= 0) {
            got = static_cast<std::size_t>(done);
            return 0;
        }
        if (errno != EINTR) {
            got = 0;
            return LastError();
        }
    }
}

// Null offsets make splice use and advance both descriptors' own offsets, so successive calls add
// to the end of `copy`. Its size_ grows here because Rewind relies on it.
SystemError InputFile::MoveTo(InputFile& copy, std::size_t size, std::size_t& moved) {
    moved = 0;
#if defined(__linux__) && defined(SPLICE_F_MOVE)
    for (;;) {
        const ssize_t done = splice(fd_, nullptr, copy.fd_, nullptr, size, SPLICE_F_MOVE);
        if (done >= 0) {
            moved = static_cast<std::size_t>(done);
            copy.size_ += moved;
            return 0;
        }
        if (errno != EINTR) {
            return LastError();
        }
    }
#else
    static_cast<void>(copy);
    static_cast<void>(size);
    return ENOSYS;
#endif
}

// write may take only part: if it takes 60 of 100 bytes, the next round writes 40 from data + 60.
// size_ counts what was really written, even when a later round fails.
SystemError InputFile::Append(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t done = write(fd_, data, size);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return LastError();
        }
        data += done;
        size -= static_cast<std::size_t>(done);
        size_ += static_cast<std::uint64_t>(done);
    }
    return 0;
}

SystemError InputFile::CurrentSize(std::uint64_t& size) {
    struct stat status {};
    if (fstat(fd_, &status) != 0) {
        return LastError();
    }
    size = device_ ? DeviceSize(fd_, status) : static_cast<std::uint64_t>(status.st_size);
    return 0;
}

SystemError InputFile::FreeSpace(std::uint64_t& available, std::uint64_t& total) {
    struct statvfs status {};
    if (fstatvfs(fd_, &status) != 0) {
        return LastError();
    }
    // Block counts are in units of f_frsize; f_bsize serves where that is zero. 1000 free blocks
    // of 4096 bytes make 4096000.
    const std::uint64_t unit = status.f_frsize != 0 ? status.f_frsize : status.f_bsize;
    available = static_cast<std::uint64_t>(status.f_bavail) * unit;
    total = static_cast<std::uint64_t>(status.f_blocks) * unit;
    return 0;
}

void InputFile::ReadInOrder() {
    // Reads at offsets left the file's offset where it was.
    regular_ = false;
}

// A stream needs no such step, since reading it has already moved the offset.
void InputFile::SkipTo(std::uint64_t end) {
    if (standard_input_ && regular_) {
        lseek(fd_, static_cast<off_t>(end), SEEK_SET);
    }
}

// The descriptor's offset stays at the end of what was written, which does not matter to ReadAt.
void InputFile::Rewind() {
    regular_ = true;
    start_ = 0;
}

void InputFile::PreferLargePieces() {
#if defined(F_SETPIPE_SZ)
    // A larger pipe takes fewer wake-ups of writer and reader.
    struct stat status {};
    if (fstat(fd_, &status) == 0 && S_ISFIFO(status.st_mode)) {
        // The result is ignored: a pipe that cannot be enlarged works on at its old size.
        fcntl(fd_, F_SETPIPE_SZ, 1024 * 1024);
    }
#endif
}

} // namespace ostrandsum
