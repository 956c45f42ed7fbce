// SPDX-License-Identifier: MIT
// DataFolderPlatform.hpp - the operations of the data folder's protocol that
// differ between POSIX and Windows (see DataFolder.hpp for the protocol).
//
// One error style throughout: every operation returns a Status, 0 when it
// worked, otherwise the system's error code (errno, or the last-error code on
// Windows) or one of the few codes of this layer's own below, and gives its
// results through its arguments.  Nothing here raises or prints.
//
// Every operation below a folder works on an open Folder and an entry name:
// on POSIX relative to the folder's descriptor, never following a link in
// the name; on Windows on the folder's own path, with the owner and identity
// checks made through handles.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace harness::data_folder::platform {

using Status = int;

// This layer's own codes, below every system code.
inline constexpr Status kNotARegularFile = -1;       // what was opened is no regular file
inline constexpr Status kFileEndedEarly = -2;        // shorter than its size said
inline constexpr Status kWritableByAnotherUser = -3; // a folder that another user can change
inline constexpr Status kLinkOfAnotherUser = -4;     // reached through another user's link
inline constexpr Status kNotOurs = -5;               // an entry that this user did not make
inline constexpr Status kNotAFolder = -6;            // something else stands under the name
inline constexpr Status kMountPoint = -7;            // a file system is mounted there
inline constexpr Status kMountOfAnotherUser = -8;    // a file system that another user mounted

// The system's message text for a system code; a short reason for our own
// (DataFolderReasons.cpp).
std::string Reason(Status status);
// The system's message text for a system code, and for kNotAFolder the
// system's own for a name that is no folder.
std::string SystemReason(Status status);

// The code of a name that is taken already, and whether a status says so.
Status NameTaken();
bool IsNameTaken(Status status);
// Whether a status says that another live process holds a claim.
bool IsClaimed(Status status);
// Whether a status says that the entry does not exist.
bool IsMissing(Status status);

// A folder opened by this layer: its descriptor or handle, and the path it
// was reached by, for messages (and, on Windows, for the operations by name).
class Folder {
public:
    Folder() = default;
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    bool IsOpen() const;
    void Close() { *this = Folder(); }
    const std::filesystem::path& Path() const { return FPath; }

private:
    friend struct Access;
    std::filesystem::path FPath;
#if defined(_WIN32)
    void* FHandle = nullptr;
#else
    int FDescriptor = -1;
#endif
};

// Creates `folder` with any missing parents, as the user named them.
Status MakeFolders(const std::filesystem::path& folder);

// Opens a folder by its path as the system resolves it: the folder that the
// user chose to run in, or named.
Status OpenFolder(const std::filesystem::path& path, Folder& folder);

#if !defined(_WIN32)
// Whether a line of /proc/self/mountinfo shows a user's file system (FUSE)
// that another user than `user` mounted: one that may never answer.  Any
// other kind only the administrator can mount.
bool IsUserMountOfAnotherUser(std::string_view mountInfoLine, unsigned user);
#endif

// Opens the folder `name` of `parent`, following a link only where this user
// or the system's administrator made every link on the way (else
// kLinkOfAnotherUser), and never one where another user mounted a file
// system of theirs (kMountOfAnotherUser) lest it never answer.  A missing name gives a status that
// IsMissing takes; anything but a folder, kNotAFolder.
Status OpenDataFolder(const Folder& parent, const std::filesystem::path& name, Folder& folder);

// 0 when the folder is this user's and nobody else can add, remove or rename
// its entries, as the system grants it (the access control list included);
// else kWritableByAnotherUser, or kNotOurs for a folder of another user's
// that only its owner can change.
Status CheckOwnFolder(const Folder& folder);

// 0 when only this user or the administrator can make entries in the folder
// (which a folder whose entries only their owners may remove does not
// ensure); else kWritableByAnotherUser.
Status CheckNobodyElseWrites(const Folder& folder);

// 0 when no other user can remove or rename what this user makes in the
// folder (a folder of this user's or the administrator's that others cannot
// write, or one whose entries only their owners may remove); else
// kWritableByAnotherUser.
Status CheckLocation(const Folder& folder);

// Makes the folder `name` in `parent` that only this user may open, and opens
// it: the folder opened is the one made, and this user's.
Status MakePrivateFolder(const Folder& parent, const std::filesystem::path& name, Folder& folder);

// Gives a folder made by MakePrivateFolder the permissions that any new
// folder of this user's has, before it becomes the data folder (`shared`),
// or makes it private again.
Status SetShared(const Folder& folder, bool shared);

// Opens the folder `name` of `parent` that this user made: kNotAFolder for a
// link or anything but a folder, kNotOurs for a folder of another user's.
Status OpenOwnFolder(const Folder& parent, const std::filesystem::path& name, Folder& folder);

enum class EntryKind { Missing, File, Folder, Other };

// What stands under `name` in `folder`, without following a link (a link is
// Other), or with `followLink` what the link leads to (Missing for a link
// to nothing).
Status KindOf(const Folder& folder, const std::filesystem::path& name, EntryKind& kind,
              bool followLink = false);

// The names of the folder's entries, "." and ".." left out.
Status ListNames(const Folder& folder, std::vector<std::filesystem::path>& names);

// When the folder's entries last changed.
Status ChangedAt(const Folder& folder, std::chrono::system_clock::time_point& changed);

// Writes a new file `name` in `folder`: never follows a link, never opens an
// entry that exists, and flushes the bytes to the disk before it returns 0.
// A file that cannot be written whole is removed again.
Status WriteNewFile(const Folder& folder, const std::filesystem::path& name, const char* data,
                    std::size_t size);

// Removes the file `name` of `folder` (a link of that name, never its target).
Status RemoveFile(const Folder& folder, const std::filesystem::path& name);

// 0 when the entry `name` of `parent` is the folder `folder` holds open;
// kNotOurs when another entry stands under the name.
Status StillNamed(const Folder& parent, const std::filesystem::path& name, const Folder& folder);

// Removes the empty folder `name` of `parent` if it is still `expected`,
// which it closes first (Windows removes a folder only once no handle of it
// is open).
Status RemoveFolder(const Folder& parent, const std::filesystem::path& name, Folder& expected);

// Renames the file `fromName` of `from` to `toName` of `to` unless that
// name exists: never replaces anything.
Status MoveOneFile(const Folder& from, const std::filesystem::path& fromName, const Folder& to,
                   const std::filesystem::path& toName);

// Renames the folder `fromName` of `from`, which `moved` holds open, to
// `toName` of `to` unless that name exists, and lets `moved` know its new
// place.
Status MoveFolder(const Folder& from, const std::filesystem::path& fromName, const Folder& to,
                  const std::filesystem::path& toName, Folder& moved);

// Flushes a folder's entries to the disk where the platform needs it (files
// are flushed as they are written), so that a set published afterwards
// survives a crash whole.
Status SyncFolder(const Folder& folder);

// A text that no other process of this machine uses at the same time.
std::string UniqueText();

// A claim on a folder of this user's: held by one process at a time, until
// Release() or the object's end, and dropped by the system when the process
// ends, however it ends.  Keyed on the folder itself, not on a name of it, so
// it stays with the folder when the folder is renamed.
class Claim {
public:
    Claim() = default;
    ~Claim();
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

    // Takes the claim without waiting; a status that IsClaimed takes when a
    // live process holds it.
    Status Take(const Folder& folder);
    void Release();

private:
#if defined(_WIN32)
    void* FHandle = nullptr;
#else
    int FDescriptor = -1;
#endif
};

// A data file opened for reading.
class File {
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

private:
    friend struct Access;
#if defined(_WIN32)
    void* FHandle = nullptr;
#else
    int FDescriptor = -1;
#endif
};

// Opens a data file by its path, as loading names it.  Opening never waits (a
// FIFO swapped in under the name is opened without waiting for a writer; a
// name where a file system is mounted is refused, kMountPoint, before it is
// opened), and
// what was opened is checked (kNotARegularFile otherwise), so that the check
// and the read are the same object.
Status OpenRegularFile(const std::filesystem::path& path, File& file, std::uintmax_t& length);

// Reads `size` bytes from the start of the file; kFileEndedEarly when it ends
// before them.
Status ReadWhole(File& file, char* data, std::size_t size);

} // namespace harness::data_folder::platform
