// SPDX-License-Identifier: MIT
// DataFolderPlatform.hpp - the few operations on the data folder that differ
// between POSIX and Windows.  Paths are std::filesystem::path throughout, so
// that on Windows every name stays UTF-16 from listing to opening.
#pragma once

#include "CityHashPerformanceTest.hpp"

#include <cstddef>
#include <filesystem>
#include <string>

namespace harness::data_files::platform {

// The result of an operation: 0 when it worked, else the system's error code
// (errno, or the last-error code on Windows).
using Status = int;

// The system's message text for a status.
std::string Reason(Status status);

// Whether a status says that the target name is taken already.
bool IsNameTaken(Status status);

// The whole regular file as a block.  Opening never waits (a FIFO swapped in
// under the name is opened without waiting for a writer), and what was opened
// is checked, so the check and the read are the same object.
TTestData ReadRegularFile(const std::filesystem::path& path);

// Creates `folder` with any missing parents; the reason when it fails.
bool MakeFolders(const std::filesystem::path& folder, std::string& reason);

// Writes a new file: never follows a link, never opens an entry that exists,
// and flushes the bytes to the disk before it returns 0.  A file that cannot
// be written whole is removed again.
Status WriteNewFile(const std::filesystem::path& path, const char* data, std::size_t size);

// Flushes a folder's entries to the disk where the platform needs it (the
// files themselves were flushed as they were written), so that a set
// published afterwards survives a crash whole.
Status SyncFolder(const std::filesystem::path& folder);

// Renames `from` to `to` unless `to` exists; never replaces anything.
Status MoveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                            bool isFolder);

// A text that no other process of this machine uses at the same time.
std::string UniqueText();

// The claim of a live generator on its scratch folder: made with the folder
// and held until the object is destroyed or Release() is called.  The system
// drops it when the process ends, however it ends.
class ScratchClaim {
public:
    ScratchClaim() = default;
    ~ScratchClaim();
    ScratchClaim(const ScratchClaim&) = delete;
    ScratchClaim& operator=(const ScratchClaim&) = delete;

    // Creates the folder `path`, whose name ends in `unique`, and claims it.
    Status Create(const std::filesystem::path& path, const std::string& unique);
    void Release();

private:
#if defined(_WIN32)
    void* FMutex = nullptr;
#else
    int FDescriptor = -1;
#endif
};

// Whether a live generator may still hold a claim on the scratch folder of
// this name and unique text.  False only when that is proven otherwise.
bool MayBeClaimed(const std::filesystem::path& scratch, const std::string& unique);

// Held while a data set is read from the folder or published into it, so
// that no reader sees a set that is being moved in.  Does nothing when the
// folder does not exist.  Raises EFileError when the lock stays taken for
// half a minute.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
#if defined(_WIN32)
    void* FMutex = nullptr;
#else
    int FDescriptor = -1;
#endif
};

} // namespace harness::data_files::platform
