// SPDX-License-Identifier: MIT
// The data folder's platform operations on POSIX systems.
#if !defined(_WIN32)
// Sizes and offsets of 64 bits on 32-bit systems too, so that a file of 2 GiB
// or more opens and shows its size (and is then refused as too large).
#if !defined(_FILE_OFFSET_BITS)
#define _FILE_OFFSET_BITS 64
#endif
#include "DataFolderPlatform.hpp"

#include "DataFiles.hpp"
#include "HarnessErrors.hpp"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string_view>
#include <system_error>
#include <thread>

#include <dirent.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harness::data_files::platform {
namespace {

namespace fs = std::filesystem;

// A scratch folder that its maker has not claimed yet is empty; one that
// stays empty this long is left over.
constexpr auto kSettingUpTime = std::chrono::seconds(60);
constexpr auto kLockPatience = std::chrono::seconds(30);

class Descriptor {
public:
    explicit Descriptor(int fd) : FDescriptor(fd) {}
    ~Descriptor() {
        if (FDescriptor >= 0) {
            close(FDescriptor);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return FDescriptor; }

private:
    int FDescriptor;
};

Status WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

bool IsEmptyFolder(int fd) {
    const int copy = dup(fd);
    DIR* folder = copy >= 0 ? fdopendir(copy) : nullptr;
    if (folder == nullptr) {
        if (copy >= 0) {
            close(copy);
        }
        return false;
    }
    bool empty = true;
    while (const dirent* entry = readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    closedir(folder);
    return empty;
}

} // namespace

std::string Reason(Status status) {
    return SystemErrorMessage(status != 0 ? status : EIO);
}

bool IsNameTaken(Status status) {
    return status == EEXIST || status == ENOTEMPTY;
}

TTestData ReadRegularFile(const fs::path& path) {
    const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0) {
        RaiseCannotOpen(path, Reason(errno));
    }
    struct stat status {};
    if (fstat(file.Get(), &status) != 0) {
        RaiseCannotOpen(path, Reason(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        RaiseCannotOpen(path, "not a regular file");
    }
    CheckBlockSize(path, static_cast<std::uintmax_t>(status.st_size));
    TTestData block;
    block.Size = static_cast<std::int32_t>(status.st_size);
    if (block.Size > 0) {
        const auto size = static_cast<std::size_t>(block.Size);
        block.Data = std::make_unique_for_overwrite<char[]>(size);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = read(file.Get(), block.Data.get() + done, size - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                RaiseCannotRead(path, Reason(errno));
            }
            if (n == 0) {
                RaiseCannotRead(path,
                                "the file ended before its " + std::to_string(size) + " bytes");
            }
            done += static_cast<std::size_t>(n);
        }
    }
    return block;
}

bool MakeFolders(const fs::path& folder, std::string& reason) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        reason = error.message();
        return false;
    }
    return true;
}

Status WriteNewFile(const fs::path& path, const char* data, std::size_t size) {
    const Descriptor file(
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
    if (file.Get() < 0) {
        return errno;
    }
    Status status = WriteAll(file.Get(), data, size);
    if (status == 0 && fsync(file.Get()) != 0) {
        status = errno;
    }
    if (status != 0) {
        // The file is this call's own: nothing else had that name.
        unlink(path.c_str());
    }
    return status;
}

Status SyncFolder(const fs::path& folder) {
    const Descriptor fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0) {
        return errno;
    }
    return fsync(fd.Get()) == 0 || errno == EINVAL ? 0 : errno;
}

Status MoveWithoutReplacing(const fs::path& from, const fs::path& to, bool isFolder) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without that rename: a hard link never replaces a name;
    // a folder renamed onto another replaces at most an empty one.
    if (isFolder) {
        return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
    if (link(from.c_str(), to.c_str()) != 0) {
        return errno;
    }
    unlink(from.c_str());
    return 0;
}

std::string UniqueText() {
    std::random_device entropy;
    const std::uint64_t random =
        (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    char text[48];
    std::snprintf(text, sizeof text, "%ldx%016llx", static_cast<long>(getpid()),
                  static_cast<unsigned long long>(random));
    return text;
}

ScratchClaim::~ScratchClaim() {
    Release();
}

Status ScratchClaim::Create(const fs::path& path, const std::string&) {
    if (mkdir(path.c_str(), 0777) != 0) {
        return errno;
    }
    // Until the lock below is taken the folder is empty, which a sweeper
    // takes for a folder being set up.  A sweeper holds the lock only while
    // it looks, so the claim waits for it rather than giving up.
    FDescriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int locked = -1;
    if (FDescriptor >= 0) {
        do {
            locked = flock(FDescriptor, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
    }
    if (locked != 0) {
        const Status status = errno;
        Release();
        rmdir(path.c_str());
        return status;
    }
    return 0;
}

void ScratchClaim::Release() {
    if (FDescriptor >= 0) {
        close(FDescriptor);
        FDescriptor = -1;
    }
}

bool MayBeClaimed(const fs::path& scratch, const std::string&) {
    const Descriptor fd(open(scratch.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Get() < 0) {
        return true;
    }
    struct stat status {};
    if (fstat(fd.Get(), &status) != 0 || status.st_uid != geteuid()) {
        return true;
    }
    if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        return true;
    }
    // Unclaimed: gone, unless it is so new that its maker is still about to
    // claim it.
    const auto changed = std::chrono::system_clock::from_time_t(status.st_mtime);
    return IsEmptyFolder(fd.Get()) && std::chrono::system_clock::now() - changed < kSettingUpTime;
}

FolderLock::FolderLock(const fs::path& folder) {
    FDescriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FDescriptor < 0) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
    while (flock(FDescriptor, LOCK_EX | LOCK_NB) != 0) {
        const Status status = errno;
        if (status == EINTR) {
            continue;
        }
        if (status != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            close(FDescriptor);
            FDescriptor = -1;
            throw EFileError("Cannot lock data folder " + QuotedName(folder) + ": " +
                             Reason(status));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

FolderLock::~FolderLock() {
    if (FDescriptor >= 0) {
        close(FDescriptor);
    }
}

} // namespace harness::data_files::platform
#endif
