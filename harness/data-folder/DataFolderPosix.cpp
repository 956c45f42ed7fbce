// SPDX-License-Identifier: MIT
// The data folder's platform operations on POSIX systems: every step below a
// folder relative to its descriptor, no link followed in a name, and owners
// checked on what was opened.
#if !defined(_WIN32)
// Sizes and offsets of 64 bits on 32-bit systems too, so that a file of 2 GiB
// or more opens and shows its size (and is then refused as too large).
#if !defined(_FILE_OFFSET_BITS)
#define _FILE_OFFSET_BITS 64
#endif
#include "DataFolderPlatform.hpp"

#include "HarnessErrors.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace harness::data_folder::platform {

namespace fs = std::filesystem;

struct Access {
    static int& Descriptor(Folder& folder) { return folder.FDescriptor; }
    static int Descriptor(const Folder& folder) { return folder.FDescriptor; }
    static void SetPath(Folder& folder, fs::path path) { folder.FPath = std::move(path); }
    static int& Descriptor(File& file) { return file.FDescriptor; }
};

namespace {

// The most links one name may lead through, as the system allows.
constexpr int kMostLinks = 40;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : FDescriptor(fd) {}
    ~Descriptor() { Reset(-1); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return FDescriptor; }
    int Take() {
        const int fd = FDescriptor;
        FDescriptor = -1;
        return fd;
    }
    void Reset(int fd) {
        if (FDescriptor >= 0) {
            close(FDescriptor);
        }
        FDescriptor = fd;
    }

private:
    int FDescriptor;
};

int Fd(const Folder& folder) {
    return Access::Descriptor(folder);
}

Status Adopt(int fd, fs::path path, Folder& folder) {
    Folder opened;
    Access::Descriptor(opened) = fd;
    Access::SetPath(opened, std::move(path));
    folder = std::move(opened);
    return 0;
}

// The trusted owners of a link: this user and the administrator, who can
// change anything anyway.
bool IsTrustedOwner(uid_t owner) {
    return owner == geteuid() || owner == 0;
}

// What the system already knows of an entry, asked so that the file system
// behind a mount is never asked itself: a mount of another user's may never
// answer.  Where the system cannot tell (no statx), from fstatat.
struct KnownStatus {
    mode_t mode = 0;
    uid_t owner = 0;
    dev_t device = 0;
    bool mountRoot = false;  // the entry is where a file system is mounted
    std::uint64_t mount = 0; // the mount's identifier, 0 where unknown
};

Status StatusOf(int at, const char* name, int flags, KnownStatus& known) {
#if defined(STATX_ATTR_MOUNT_ROOT) && defined(STATX_MNT_ID)
    struct statx status {};
    if (statx(at, name, flags | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_UID | STATX_MNT_ID,
              &status) == 0) {
        known.mode = status.stx_mode;
        known.owner = status.stx_uid;
        known.device = makedev(status.stx_dev_major, status.stx_dev_minor);
        known.mountRoot = (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                          (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
        known.mount = (status.stx_mask & STATX_MNT_ID) != 0 ? status.stx_mnt_id : 0;
        return 0;
    }
    if (errno != ENOSYS) {
        return errno;
    }
#endif
    struct stat fallback {};
    if (fstatat(at, name, &fallback, flags) != 0) {
        return errno;
    }
    known = KnownStatus{fallback.st_mode, fallback.st_uid, fallback.st_dev, false, 0};
    return 0;
}

// Whether the entry is where a file system is mounted, within a folder of
// `folderDevice`: by the system's mark, or by a device of its own (an entry
// of the folder's own file system shares its device).
bool IsMountPoint(const KnownStatus& entry, dev_t folderDevice) {
    return entry.mountRoot || entry.device != folderDevice;
}

// Whether the mount is a user's file system (FUSE) mounted by another user
// than this one: the only kind of mount that another user can make where
// this user looks.  The mount's line in /proc/self/mountinfo says, which
// only mounting can change; it is found by the mount's identifier, or where
// that is unknown or not in the table (an emulator that passes statx on
// without it) by the mount's device, which no two mounted file systems
// share.  A mount that the table does not show counts as another user's.
bool MountedByAnotherUser(std::uint64_t mount, dev_t device) {
    std::ifstream table("/proc/self/mountinfo");
    const std::string deviceField =
        std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::string line;
    std::optional<std::string> sameDevice;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::uint64_t identifier = 0;
        std::uint64_t parent = 0;
        std::string lineDevice;
        if (!(fields >> identifier >> parent >> lineDevice)) {
            continue;
        }
        if (mount != 0 && identifier == mount) {
            return IsUserMountOfAnotherUser(line, geteuid());
        }
        if (lineDevice == deviceField && !sameDevice) {
            sameDevice = line;
        }
    }
    return !sameDevice || IsUserMountOfAnotherUser(*sameDevice, geteuid());
}

// Whether the group has the user's name and lists no member.
bool IsOwnNamedGroupWithoutMembers(gid_t group) {
    char buffer[16384];
    passwd user{};
    passwd* foundUser = nullptr;
    ::group entry{};
    ::group* foundGroup = nullptr;
    if (getpwuid_r(geteuid(), &user, buffer, sizeof buffer / 2, &foundUser) != 0 ||
        foundUser == nullptr ||
        getgrgid_r(group, &entry, buffer + sizeof buffer / 2, sizeof buffer / 2, &foundGroup) !=
            0 ||
        foundGroup == nullptr) {
        return false;
    }
    return std::string_view(foundGroup->gr_name) == foundUser->pw_name &&
           (foundGroup->gr_mem == nullptr || foundGroup->gr_mem[0] == nullptr);
}

// Whether no user but this one has `group` as the primary group.  The user
// database's enumeration has one position per process: one thread at a time.
bool NoOtherUserHasPrimaryGroup(gid_t group) {
    static std::mutex enumeration;
    const std::lock_guard lock(enumeration);
    setpwent();
    bool alone = true;
    while (const passwd* user = getpwent()) {
        if (user->pw_gid == group && user->pw_uid != geteuid()) {
            alone = false;
            break;
        }
    }
    endpwent();
    return alone;
}

// Whether the group is this user's own: a group of the user's name that no
// other user is a member of, neither listed nor by primary group, so that its
// write permission lets nobody else in.
bool IsPrivateGroup(gid_t group) {
    return group == getegid() && IsOwnNamedGroupWithoutMembers(group) &&
           NoOtherUserHasPrimaryGroup(group);
}

// The tags and the write permission of an access control list entry, in
// the system's extended attribute of the list.
constexpr unsigned kAclUser = 0x02;
constexpr unsigned kAclGroupObject = 0x04;
constexpr unsigned kAclGroup = 0x08;
constexpr unsigned kAclMask = 0x10;
constexpr unsigned kAclWrite = 0x02;
constexpr std::size_t kAclHeaderSize = 4;
constexpr std::size_t kAclEntrySize = 8;

unsigned LittleEndian(const unsigned char* bytes, std::size_t count) {
    unsigned value = 0;
    for (std::size_t i = count; i-- > 0;) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// Whether another user or group may add, remove or rename the folder's
// entries.  Under an access control list the group bits of the mode are only
// its mask: the list itself says who may write, each entry within the mask.
bool OthersCanWrite(int fd, const struct stat& status) {
    if ((status.st_mode & S_IWOTH) != 0) {
        return true;
    }
    const ssize_t size = fgetxattr(fd, "system.posix_acl_access", nullptr, 0);
    if (size < 0) {
        if (errno != ENODATA && errno != ENOTSUP) {
            return true; // a list that cannot be read may let anyone in
        }
        return (status.st_mode & S_IWGRP) != 0 && !IsPrivateGroup(status.st_gid);
    }
    std::vector<unsigned char> list(static_cast<std::size_t>(size));
    const ssize_t read = fgetxattr(fd, "system.posix_acl_access", list.data(), list.size());
    if (read < static_cast<ssize_t>(kAclHeaderSize) ||
        (static_cast<std::size_t>(read) - kAclHeaderSize) % kAclEntrySize != 0) {
        return true;
    }
    list.resize(static_cast<std::size_t>(read));
    unsigned mask = 07;
    for (std::size_t at = kAclHeaderSize; at < list.size(); at += kAclEntrySize) {
        if (LittleEndian(&list[at], 2) == kAclMask) {
            mask = LittleEndian(&list[at + 2], 2);
        }
    }
    for (std::size_t at = kAclHeaderSize; at < list.size(); at += kAclEntrySize) {
        const unsigned tag = LittleEndian(&list[at], 2);
        const unsigned id = LittleEndian(&list[at + 4], 4);
        if ((LittleEndian(&list[at + 2], 2) & mask & kAclWrite) == 0) {
            continue;
        }
        if ((tag == kAclUser && id != geteuid()) ||
            (tag == kAclGroupObject && !IsPrivateGroup(status.st_gid)) ||
            (tag == kAclGroup && !IsPrivateGroup(static_cast<gid_t>(id)))) {
            return true;
        }
    }
    return false;
}

// The components of a link's target, in order.
std::deque<std::string> ComponentsOf(const std::string& text) {
    std::deque<std::string> components;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('/', start);
        const std::string part =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty() && part != ".") {
            components.push_back(part);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return components;
}

} // namespace

Folder::~Folder() {
    if (FDescriptor >= 0) {
        close(FDescriptor);
    }
}

Folder::Folder(Folder&& other) noexcept
    : FPath(std::move(other.FPath)), FDescriptor(other.FDescriptor) {
    other.FDescriptor = -1;
}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (FDescriptor >= 0) {
            close(FDescriptor);
        }
        FPath = std::move(other.FPath);
        FDescriptor = other.FDescriptor;
        other.FDescriptor = -1;
    }
    return *this;
}

bool Folder::IsOpen() const {
    return FDescriptor >= 0;
}

std::string SystemReason(Status status) {
    if (status == kNotAFolder) {
        return SystemErrorMessage(ENOTDIR);
    }
    return SystemErrorMessage(status > 0 ? status : EIO);
}

Status NameTaken() {
    return EEXIST;
}

bool IsNameTaken(Status status) {
    return status == EEXIST || status == ENOTEMPTY;
}

bool IsClaimed(Status status) {
    return status == EWOULDBLOCK;
}

bool IsMissing(Status status) {
    return status == ENOENT;
}

Status MakeFolders(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    return error ? (error.value() != 0 ? error.value() : EIO) : 0;
}

bool IsUserMountOfAnotherUser(std::string_view mountInfoLine, unsigned user) {
    // "ID PARENT DEVICE ROOT MOUNT-POINT OPTIONS [TAGS...] - TYPE SOURCE
    // SUPER-OPTIONS": the fields after the lone "-" describe the file system.
    const std::size_t separator = mountInfoLine.find(" - ");
    if (separator == std::string_view::npos) {
        return true;
    }
    std::istringstream fields(std::string(mountInfoLine.substr(separator + 3)));
    std::string type;
    std::string source;
    std::string options;
    fields >> type >> source >> options;
    if (type != "fuse" && type != "fuseblk" && !type.starts_with("fuse.")) {
        return false; // only the administrator mounts any other kind
    }
    const std::string owner = "user_id=" + std::to_string(user);
    std::istringstream each(options);
    std::string option;
    while (std::getline(each, option, ',')) {
        if (option == owner) {
            return false;
        }
    }
    return true;
}

Status OpenFolder(const fs::path& path, Folder& folder) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    return Adopt(fd, path, folder);
}

Status OpenDataFolder(const Folder& parent, const fs::path& name, Folder& folder) {
    Descriptor current(fcntl(Fd(parent), F_DUPFD_CLOEXEC, 0));
    if (current.Get() < 0) {
        return errno;
    }
    std::deque<std::string> pending = ComponentsOf(name.native());
    int links = 0;
    while (!pending.empty()) {
        const std::string component = pending.front();
        pending.pop_front();
        KnownStatus status;
        if (const Status error =
                StatusOf(current.Get(), component.c_str(), AT_SYMLINK_NOFOLLOW, status);
            error != 0) {
            // A link to nothing stands under the name: no folder is missing.
            return error == ENOENT && links > 0 ? kNotAFolder : error;
        }
        KnownStatus here;
        if (const Status error = StatusOf(current.Get(), "", AT_EMPTY_PATH, here); error != 0) {
            return error;
        }
        // A file system that another user mounted may never answer: nothing
        // of it is opened, before its first request could hang this run.
        if (S_ISDIR(status.mode) && IsMountPoint(status, here.device) &&
            MountedByAnotherUser(status.mount, status.device)) {
            return kMountOfAnotherUser;
        }
        if (S_ISLNK(status.mode)) {
            if (!IsTrustedOwner(status.owner)) {
                return kLinkOfAnotherUser;
            }
            if (++links > kMostLinks) {
                return ELOOP;
            }
            std::string target(4096, '\0');
            const ssize_t length =
                readlinkat(current.Get(), component.c_str(), target.data(), target.size());
            if (length < 0) {
                return errno;
            }
            target.resize(static_cast<std::size_t>(length));
            std::deque<std::string> next = ComponentsOf(target);
            pending.insert(pending.begin(), next.begin(), next.end());
            if (!target.empty() && target.front() == '/') {
                current.Reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (current.Get() < 0) {
                    return errno;
                }
            }
            continue;
        }
        if (!S_ISDIR(status.mode)) {
            return pending.empty() ? kNotAFolder : ENOTDIR;
        }
        // Opened without following: a link put in its place meanwhile is
        // refused rather than taken.
        Descriptor next(openat(current.Get(), component.c_str(),
                               O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.Get() < 0) {
            return errno == ELOOP ? kNotAFolder : errno;
        }
        current.Reset(next.Take());
    }
    const int fd = openat(current.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    return Adopt(fd, parent.Path() / name, folder);
}

Status CheckOwnFolder(const Folder& folder) {
    struct stat status {};
    if (fstat(Fd(folder), &status) != 0) {
        return errno;
    }
    if (OthersCanWrite(Fd(folder), status)) {
        return kWritableByAnotherUser;
    }
    return status.st_uid == geteuid() ? 0 : kNotOurs;
}

Status CheckNobodyElseWrites(const Folder& folder) {
    struct stat status {};
    if (fstat(Fd(folder), &status) != 0) {
        return errno;
    }
    return IsTrustedOwner(status.st_uid) && !OthersCanWrite(Fd(folder), status)
               ? 0
               : kWritableByAnotherUser;
}

Status CheckLocation(const Folder& folder) {
    struct stat status {};
    if (fstat(Fd(folder), &status) != 0) {
        return errno;
    }
    // In a folder whose sticky bit is set (as /tmp's), only an entry's owner
    // may remove or rename it.
    return IsTrustedOwner(status.st_uid) &&
                   (!OthersCanWrite(Fd(folder), status) || (status.st_mode & S_ISVTX) != 0)
               ? 0
               : kWritableByAnotherUser;
}

Status MakePrivateFolder(const Folder& parent, const fs::path& name, Folder& folder) {
    if (mkdirat(Fd(parent), name.c_str(), 0700) != 0) {
        return errno;
    }
    return OpenOwnFolder(parent, name, folder);
}

Status SetShared(const Folder& folder, bool shared) {
    const mode_t mask = umask(0);
    umask(mask);
    return fchmod(Fd(folder), shared ? 0777 & ~mask : 0700) == 0 ? 0 : errno;
}

Status OpenOwnFolder(const Folder& parent, const fs::path& name, Folder& folder) {
    Descriptor fd(
        openat(Fd(parent), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Get() < 0) {
        return errno == ELOOP || errno == ENOTDIR ? kNotAFolder : errno;
    }
    struct stat status {};
    if (fstat(fd.Get(), &status) != 0) {
        return errno;
    }
    if (status.st_uid != geteuid()) {
        return kNotOurs;
    }
    return Adopt(fd.Take(), parent.Path() / name, folder);
}

Status KindOf(const Folder& folder, const fs::path& name, EntryKind& kind, bool followLink) {
    struct stat status {};
    if (fstatat(Fd(folder), name.c_str(), &status, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            kind = EntryKind::Missing;
            return 0;
        }
        return errno;
    }
    kind = S_ISREG(status.st_mode)   ? EntryKind::File
           : S_ISDIR(status.st_mode) ? EntryKind::Folder
                                     : EntryKind::Other;
    return 0;
}

Status ListNames(const Folder& folder, std::vector<fs::path>& names) {
    names.clear();
    const int copy = fcntl(Fd(folder), F_DUPFD_CLOEXEC, 0);
    DIR* listing = copy >= 0 ? fdopendir(copy) : nullptr;
    if (listing == nullptr) {
        const Status status = errno;
        if (copy >= 0) {
            close(copy);
        }
        return status;
    }
    // The copy shares its position with the folder's descriptor: start from
    // the first entry whatever an earlier listing left.
    rewinddir(listing);
    Status status = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(listing);
        if (entry == nullptr) {
            status = errno;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(std::string(name));
        }
    }
    closedir(listing);
    return status;
}

Status ChangedAt(const Folder& folder, std::chrono::system_clock::time_point& changed) {
    struct stat status {};
    if (fstat(Fd(folder), &status) != 0) {
        return errno;
    }
    changed = std::chrono::system_clock::from_time_t(status.st_mtime);
    return 0;
}

Status WriteNewFile(const Folder& folder, const fs::path& name, const char* data,
                    std::size_t size) {
    const Descriptor file(openat(Fd(folder), name.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                                 0666));
    if (file.Get() < 0) {
        return errno;
    }
    Status status = 0;
    while (size > 0 && status == 0) {
        const ssize_t written = write(file.Get(), data, size);
        if (written < 0) {
            status = errno == EINTR ? 0 : errno;
            continue;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    if (status == 0 && fsync(file.Get()) != 0) {
        status = errno;
    }
    if (status != 0) {
        // The file is this call's own: nothing else had that name.
        unlinkat(Fd(folder), name.c_str(), 0);
    }
    return status;
}

Status RemoveFile(const Folder& folder, const fs::path& name) {
    return unlinkat(Fd(folder), name.c_str(), 0) == 0 ? 0 : errno;
}

Status StillNamed(const Folder& parent, const fs::path& name, const Folder& folder) {
    struct stat named {};
    struct stat opened {};
    if (fstatat(Fd(parent), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        fstat(Fd(folder), &opened) != 0) {
        return errno;
    }
    return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino ? 0 : kNotOurs;
}

Status RemoveFolder(const Folder& parent, const fs::path& name, Folder& expected) {
    if (const Status status = StillNamed(parent, name, expected); status != 0) {
        return status;
    }
    expected.Close();
    return unlinkat(Fd(parent), name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

namespace {

// Renames without replacing; on a file system without that rename, a hard
// link never replaces a name, and a folder renamed onto another replaces at
// most an empty one.
Status Rename(const Folder& from, const fs::path& fromName, const Folder& to,
              const fs::path& toName, bool isFolder) {
    if (renameat2(Fd(from), fromName.c_str(), Fd(to), toName.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    if (isFolder) {
        return renameat(Fd(from), fromName.c_str(), Fd(to), toName.c_str()) == 0 ? 0 : errno;
    }
    if (linkat(Fd(from), fromName.c_str(), Fd(to), toName.c_str(), 0) != 0) {
        return errno;
    }
    unlinkat(Fd(from), fromName.c_str(), 0);
    return 0;
}

} // namespace

Status MoveOneFile(const Folder& from, const fs::path& fromName, const Folder& to,
                   const fs::path& toName) {
    return Rename(from, fromName, to, toName, false);
}

Status MoveFolder(const Folder& from, const fs::path& fromName, const Folder& to,
                  const fs::path& toName, Folder& moved) {
    // The descriptor goes with the folder; only the name for messages changes.
    const Status status = Rename(from, fromName, to, toName, true);
    if (status == 0) {
        Access::SetPath(moved, to.Path() / toName);
    }
    return status;
}

Status SyncFolder(const Folder& folder) {
    return fsync(Fd(folder)) == 0 || errno == EINVAL ? 0 : errno;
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

Claim::~Claim() {
    Release();
}

Status Claim::Take(const Folder& folder) {
    Release();
    // A copy of the folder's own descriptor: the lock stays while the claim
    // lives, whatever becomes of the Folder.  Only this user can open the
    // folder (it is made 0700), so no one else can hold its lock.
    Descriptor copy(fcntl(Fd(folder), F_DUPFD_CLOEXEC, 0));
    if (copy.Get() < 0) {
        return errno;
    }
    int locked = 0;
    do {
        locked = flock(copy.Get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        return errno;
    }
    FDescriptor = copy.Take();
    return 0;
}

void Claim::Release() {
    if (FDescriptor >= 0) {
        // The lock belongs to the folder's open description, which the
        // Folder's own descriptor shares: closing this copy alone would keep
        // it for as long as the Folder stays open.
        flock(FDescriptor, LOCK_UN);
        close(FDescriptor);
        FDescriptor = -1;
    }
}

File::~File() {
    if (FDescriptor >= 0) {
        close(FDescriptor);
    }
}

Status OpenRegularFile(const fs::path& path, File& file, std::uintmax_t& length) {
    // What the name is, before anything is opened: a link of another user's
    // is not followed (as root it could lead to any file of the system), and
    // nothing but a regular file is opened.  The opened file is checked
    // again below, since the name may change in between.  Nor is a file
    // where something is mounted: the file system behind it may be another
    // user's that never answers a read.
    KnownStatus entry;
    KnownStatus folder;
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (const Status error = StatusOf(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, entry);
        error != 0) {
        return error;
    }
    if (const Status error = StatusOf(AT_FDCWD, parent.c_str(), 0, folder); error != 0) {
        return error;
    }
    if (IsMountPoint(entry, folder.device)) {
        return kMountPoint;
    }
    struct stat named {};
    if (lstat(path.c_str(), &named) != 0) {
        return errno;
    }
    if (S_ISLNK(named.st_mode) && !IsTrustedOwner(named.st_uid)) {
        return kLinkOfAnotherUser;
    }
    if (S_ISLNK(named.st_mode) && stat(path.c_str(), &named) != 0) {
        return errno;
    }
    if (!S_ISREG(named.st_mode)) {
        return kNotARegularFile;
    }
    int& fd = Access::Descriptor(file);
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        return errno;
    }
    if (!S_ISREG(status.st_mode)) {
        return kNotARegularFile;
    }
    length = static_cast<std::uintmax_t>(status.st_size);
    return 0;
}

Status ReadWhole(File& file, char* data, std::size_t size) {
    const int fd = Access::Descriptor(file);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        if (n == 0) {
            return kFileEndedEarly;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace harness::data_folder::platform
#endif
