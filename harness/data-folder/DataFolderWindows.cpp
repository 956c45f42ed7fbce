// SPDX-License-Identifier: MIT
// The data folder's platform operations on Windows: wide-character calls by
// path throughout, owners and identities read through the handles that were
// opened, and claims that are handles of the claimed folder itself (see
// Claim::Take), so that every spelling of one folder (drive letters, mapped
// or substituted drives, short names, UNC paths) finds the same claim.
#if defined(_WIN32)
#include "DataFolderPlatform.hpp"

#include "Console.hpp"
#include "HarnessErrors.hpp"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>

#include <windows.h>

#include <aclapi.h>

namespace harness::data_folder::platform {

namespace fs = std::filesystem;

struct Access {
    static HANDLE Handle(const Folder& folder) { return static_cast<HANDLE>(folder.FHandle); }
    static void Set(Folder& folder, HANDLE handle, fs::path path) {
        Folder opened;
        opened.FHandle = handle;
        opened.FPath = std::move(path);
        folder = std::move(opened);
    }
    static void SetPath(Folder& folder, fs::path path) { folder.FPath = std::move(path); }
    static void*& Handle(File& file) { return file.FHandle; }
};

namespace {

Status LastError() {
    return static_cast<Status>(GetLastError());
}

bool IsValid(HANDLE handle) {
    return handle != INVALID_HANDLE_VALUE && handle != nullptr;
}

class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle) : FHandle(handle) {}
    ~OwnedHandle() {
        if (IsValid(FHandle)) {
            CloseHandle(FHandle);
        }
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    bool Valid() const { return IsValid(FHandle); }
    HANDLE Get() const { return FHandle; }
    HANDLE Take() {
        const HANDLE handle = FHandle;
        FHandle = nullptr;
        return handle;
    }

private:
    HANDLE FHandle;
};

// A folder's handle that lets others read, write, rename and remove it, as
// the protocol's other runs must; with `followLinks` false a link or junction
// is opened itself.
HANDLE OpenFolderHandle(const fs::path& path, bool followLinks) {
    return CreateFileW(
        path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

bool IsMissingCode(Status status) {
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

// The SIDs that this process's folders belong to: its user, and the default
// owner that its token gives new objects (an elevated administrator's is the
// Administrators group).
struct OwnSids {
    OwnSids() {
        HANDLE token = nullptr;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == 0) {
            return;
        }
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user.resize(size);
        if (GetTokenInformation(token, TokenUser, user.data(), size, &size) == 0) {
            user.clear();
        }
        size = 0;
        GetTokenInformation(token, TokenOwner, nullptr, 0, &size);
        owner.resize(size);
        if (GetTokenInformation(token, TokenOwner, owner.data(), size, &size) == 0) {
            owner.clear();
        }
        CloseHandle(token);
    }
    PSID User() const {
        return user.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    }
    PSID Owner() const {
        return owner.empty() ? nullptr : reinterpret_cast<const TOKEN_OWNER*>(owner.data())->Owner;
    }
    bool IsOurs(PSID sid) const {
        return sid != nullptr && ((User() != nullptr && EqualSid(sid, User()) != 0) ||
                                  (Owner() != nullptr && EqualSid(sid, Owner()) != 0));
    }
    std::vector<unsigned char> user;
    std::vector<unsigned char> owner;
};

const OwnSids& Own() {
    static const OwnSids sids;
    return sids;
}

// Who may change anything anyway: the system and the administrators.
bool IsAdministration(PSID sid) {
    return IsWellKnownSid(sid, WinLocalSystemSid) != 0 ||
           IsWellKnownSid(sid, WinBuiltinAdministratorsSid) != 0;
}

bool IsTrusted(PSID sid) {
    return Own().IsOurs(sid) || IsAdministration(sid);
}

struct Security {
    ~Security() {
        if (descriptor != nullptr) {
            LocalFree(descriptor);
        }
    }
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
};

Status ReadSecurity(HANDLE handle, Security& security) {
    const DWORD status = GetSecurityInfo(
        handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
        &security.owner, nullptr, &security.dacl, nullptr, &security.descriptor);
    return static_cast<Status>(status);
}

// Whether the access list lets anyone but this user and the administration
// add, remove or rename entries of the folder, or change who may.
bool OthersCanWrite(const Security& security) {
    if (security.dacl == nullptr) {
        return true; // no access list: everyone may do everything
    }
    constexpr ACCESS_MASK kChanges = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                     DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
    for (DWORD i = 0; i < security.dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (GetAce(security.dacl, i, &ace) == 0) {
            return true;
        }
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) {
            continue;
        }
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        if ((allowed->Mask & kChanges) != 0 && !IsTrusted(sid) &&
            IsWellKnownSid(sid, WinCreatorOwnerSid) == 0) {
            return true;
        }
    }
    return false;
}

// A folder's identity: its file index, the same through every name and
// drive that leads to it.  The volume serial number is left out: Wine gives
// one folder another serial number on each drive letter that shows it (C:
// and Z:), and now and then none, so that a check with it would take one
// folder reached by two drives for two.  File indexes of two folders on two
// volumes coincide only by chance.
struct Identity {
    DWORD high = 0;
    DWORD low = 0;
    bool operator==(const Identity&) const = default;
};

Status IdentityOf(HANDLE handle, Identity& identity) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(handle, &information) == 0) {
        return LastError();
    }
    identity = {information.nFileIndexHigh, information.nFileIndexLow};
    return 0;
}

} // namespace

Folder::~Folder() {
    if (IsValid(static_cast<HANDLE>(FHandle))) {
        CloseHandle(static_cast<HANDLE>(FHandle));
    }
}

Folder::Folder(Folder&& other) noexcept : FPath(std::move(other.FPath)), FHandle(other.FHandle) {
    other.FHandle = nullptr;
}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (IsValid(static_cast<HANDLE>(FHandle))) {
            CloseHandle(static_cast<HANDLE>(FHandle));
        }
        FPath = std::move(other.FPath);
        FHandle = other.FHandle;
        other.FHandle = nullptr;
    }
    return *this;
}

bool Folder::IsOpen() const {
    return IsValid(static_cast<HANDLE>(FHandle));
}

std::string SystemReason(Status status) {
    if (status == kNotAFolder) {
        return SystemErrorMessage(ERROR_DIRECTORY);
    }
    return SystemErrorMessage(status > 0 ? status : static_cast<int>(ERROR_GEN_FAILURE));
}

Status NameTaken() {
    return ERROR_ALREADY_EXISTS;
}

bool IsNameTaken(Status status) {
    return status == ERROR_ALREADY_EXISTS || status == ERROR_FILE_EXISTS;
}

bool IsClaimed(Status status) {
    return status == ERROR_SHARING_VIOLATION;
}

bool IsMissing(Status status) {
    return IsMissingCode(status);
}

Status MakeFolders(const fs::path& folder) {
    std::wstring text = folder.native();
    while (text.size() > 1 && (text.back() == L'\\' || text.back() == L'/')) {
        text.pop_back();
    }
    const fs::path bare(text);
    const DWORD attributes = GetFileAttributesW(bare.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return 0;
    }
    const fs::path parent = bare.parent_path();
    if (!parent.empty() && parent != bare) {
        if (const Status status = MakeFolders(parent); status != 0) {
            return status;
        }
    }
    if (CreateDirectoryW(bare.c_str(), nullptr) != 0) {
        return 0;
    }
    const Status status = LastError();
    const DWORD now = GetFileAttributesW(bare.c_str());
    if (status == ERROR_ALREADY_EXISTS && now != INVALID_FILE_ATTRIBUTES &&
        (now & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return 0;
    }
    return status;
}

Status OpenFolder(const fs::path& path, Folder& folder) {
    const HANDLE handle = OpenFolderHandle(path, true);
    if (!IsValid(handle)) {
        return LastError();
    }
    Access::Set(folder, handle, path);
    return 0;
}

Status OpenDataFolder(const Folder& parent, const fs::path& name, Folder& folder) {
    const fs::path path = parent.Path() / name;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return LastError();
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // A link or junction: followed only when this user or the
        // administration made it.
        const OwnedHandle link(OpenFolderHandle(path, false));
        Security security;
        if (!link.Valid()) {
            return LastError();
        }
        if (const Status status = ReadSecurity(link.Get(), security); status != 0) {
            return status;
        }
        if (!IsTrusted(security.owner)) {
            return kLinkOfAnotherUser;
        }
    }
    OwnedHandle opened(OpenFolderHandle(path, true));
    if (!opened.Valid()) {
        const Status status = LastError();
        return IsMissingCode(status) || status == ERROR_DIRECTORY ? kNotAFolder : status;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(opened.Get(), &information) == 0) {
        return LastError();
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return kNotAFolder;
    }
    Access::Set(folder, opened.Take(), path);
    return 0;
}

Status CheckOwnFolder(const Folder& folder) {
    Security security;
    if (const Status status = ReadSecurity(Access::Handle(folder), security); status != 0) {
        return status;
    }
    if (OthersCanWrite(security)) {
        return kWritableByAnotherUser;
    }
    return Own().IsOurs(security.owner) ? 0 : kNotOurs;
}

Status CheckNobodyElseWrites(const Folder& folder) {
    // Windows has no folder whose entries only their owners may remove.
    return CheckLocation(folder);
}

Status CheckLocation(const Folder& folder) {
    Security security;
    if (const Status status = ReadSecurity(Access::Handle(folder), security); status != 0) {
        return status;
    }
    return IsTrusted(security.owner) && !OthersCanWrite(security) ? 0 : kWritableByAnotherUser;
}

Status MakePrivateFolder(const Folder& parent, const fs::path& name, Folder& folder) {
    if (CreateDirectoryW((parent.Path() / name).c_str(), nullptr) == 0) {
        return LastError();
    }
    return OpenOwnFolder(parent, name, folder);
}

Status SetShared(const Folder&, bool) {
    // Made with the security that the parent gives any new folder.
    return 0;
}

Status OpenOwnFolder(const Folder& parent, const fs::path& name, Folder& folder) {
    const fs::path path = parent.Path() / name;
    OwnedHandle opened(OpenFolderHandle(path, false));
    if (!opened.Valid()) {
        const Status status = LastError();
        return status == ERROR_DIRECTORY ? kNotAFolder : status;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(opened.Get(), &information) == 0) {
        return LastError();
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return kNotAFolder;
    }
    Security security;
    if (const Status status = ReadSecurity(opened.Get(), security); status != 0) {
        return status;
    }
    if (!Own().IsOurs(security.owner)) {
        return kNotOurs;
    }
    Access::Set(folder, opened.Take(), path);
    return 0;
}

Status KindOf(const Folder& folder, const fs::path& name, EntryKind& kind, bool followLink) {
    const fs::path path = folder.Path() / name;
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (followLink && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        const OwnedHandle target(OpenFolderHandle(path, true));
        BY_HANDLE_FILE_INFORMATION information{};
        attributes = target.Valid() && GetFileInformationByHandle(target.Get(), &information) != 0
                         ? information.dwFileAttributes & ~FILE_ATTRIBUTE_REPARSE_POINT
                         : INVALID_FILE_ATTRIBUTES;
    }
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const Status status = LastError();
        if (IsMissingCode(status)) {
            kind = EntryKind::Missing;
            return 0;
        }
        return status;
    }
    kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryKind::Other
           : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0   ? EntryKind::Folder
                                                            : EntryKind::File;
    return 0;
}

Status ListNames(const Folder& folder, std::vector<fs::path>& names) {
    names.clear();
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder.Path() / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const Status status = LastError();
        return status == ERROR_FILE_NOT_FOUND ? 0 : status;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.emplace_back(name);
        }
    } while (FindNextFileW(search, &found) != 0);
    const Status status = LastError();
    FindClose(search);
    return status == ERROR_NO_MORE_FILES ? 0 : status;
}

Status ChangedAt(const Folder& folder, std::chrono::system_clock::time_point& changed) {
    FILETIME written{};
    if (GetFileTime(Access::Handle(folder), nullptr, nullptr, &written) == 0) {
        return LastError();
    }
    // 100-nanosecond steps since 1601, of which 11644473600 seconds lie
    // before 1970.
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    const auto since1970 =
        std::chrono::seconds(static_cast<std::int64_t>(ticks / 10'000'000) - 11'644'473'600LL);
    changed = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since1970));
    return 0;
}

Status WriteNewFile(const Folder& folder, const fs::path& name, const char* data,
                    std::size_t size) {
    // CREATE_NEW fails on any existing entry, a link included, and never
    // opens what it names.
    const OwnedHandle file(CreateFileW((folder.Path() / name).c_str(), GENERIC_WRITE | DELETE, 0,
                                       nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        return LastError();
    }
    Status status = 0;
    while (size > 0 && status == 0) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(size < 0x10000000u ? size : 0x10000000u);
        if (WriteFile(file.Get(), data, chunk, &written, nullptr) == 0 || written == 0) {
            status = LastError();
            break;
        }
        data += written;
        size -= written;
    }
    if (status == 0 && FlushFileBuffers(file.Get()) == 0) {
        status = LastError();
    }
    if (status != 0) {
        // The file is this call's own: nothing else had that name.
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition,
                                   sizeof disposition);
    }
    return status;
}

Status RemoveFile(const Folder& folder, const fs::path& name) {
    return DeleteFileW((folder.Path() / name).c_str()) != 0 ? 0 : LastError();
}

Status StillNamed(const Folder& parent, const fs::path& name, const Folder& folder) {
    const OwnedHandle named(OpenFolderHandle(parent.Path() / name, false));
    if (!named.Valid()) {
        return LastError();
    }
    Identity found;
    Identity ours;
    if (const Status status = IdentityOf(named.Get(), found); status != 0) {
        return status;
    }
    if (const Status status = IdentityOf(Access::Handle(folder), ours); status != 0) {
        return status;
    }
    return found == ours ? 0 : kNotOurs;
}

Status RemoveFolder(const Folder& parent, const fs::path& name, Folder& expected) {
    if (const Status status = StillNamed(parent, name, expected); status != 0) {
        return status;
    }
    expected.Close();
    return RemoveDirectoryW((parent.Path() / name).c_str()) != 0 ? 0 : LastError();
}

namespace {

Status Rename(const fs::path& source, const fs::path& target) {
    // A scanner or indexer that has just opened a new file holds up the move
    // of its folder for a moment.
    constexpr int kAttempts = 20;
    Status status = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0) {
            return 0;
        }
        status = LastError();
        // Some file systems report a taken folder name as a denied access.
        if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
            return IsNameTaken(status) || status == ERROR_ACCESS_DENIED ? ERROR_ALREADY_EXISTS
                                                                        : status;
        }
        if (status != ERROR_ACCESS_DENIED && status != ERROR_SHARING_VIOLATION) {
            return status;
        }
        Sleep(50);
    }
    return status;
}

} // namespace

Status MoveOneFile(const Folder& from, const fs::path& fromName, const Folder& to,
                   const fs::path& toName) {
    return Rename(from.Path() / fromName, to.Path() / toName);
}

Status MoveFolder(const Folder& from, const fs::path& fromName, const Folder& to,
                  const fs::path& toName, Folder& moved) {
    // The operations by name follow the folder to its new name.
    const Status status = Rename(from.Path() / fromName, to.Path() / toName);
    if (status == 0) {
        Access::SetPath(moved, to.Path() / toName);
    }
    return status;
}

Status SyncFolder(const Folder&) {
    // Every file was flushed as it was written, and the file system keeps its
    // own entries consistent; a moved name is on the disk once the move
    // returns with MOVEFILE_WRITE_THROUGH.
    return 0;
}

std::string UniqueText() {
    std::random_device entropy;
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const std::uint64_t random = (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy() ^
                                 static_cast<std::uint64_t>(counter.QuadPart);
    char text[48];
    std::snprintf(text, sizeof text, "%lux%016llx",
                  static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long long>(random));
    return text;
}

Claim::~Claim() {
    Release();
}

Status Claim::Take(const Folder& folder) {
    Release();
    // The claim is a handle of the folder itself that may add entries and
    // lets nobody else open it to do the same: a second such handle fails
    // with a sharing violation, while the handles that only list, rename or
    // remove the folder go on as before.  Only who may write into the folder
    // can open it so, and no name exists that another user could take first.
    OwnedHandle claim(CreateFileW(folder.Path().c_str(), FILE_ADD_FILE | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
    if (!claim.Valid()) {
        return LastError();
    }
    // The name may lead to another folder by now.
    Identity named;
    Identity held;
    if (const Status status = IdentityOf(claim.Get(), named); status != 0) {
        return status;
    }
    if (const Status status = IdentityOf(Access::Handle(folder), held); status != 0) {
        return status;
    }
    if (!(named == held)) {
        return kNotOurs;
    }
    FHandle = claim.Take();
    return 0;
}

void Claim::Release() {
    if (FHandle != nullptr) {
        CloseHandle(static_cast<HANDLE>(FHandle));
        FHandle = nullptr;
    }
}

File::~File() {
    if (IsValid(static_cast<HANDLE>(FHandle))) {
        CloseHandle(static_cast<HANDLE>(FHandle));
    }
}

Status OpenRegularFile(const fs::path& path, File& file, std::uintmax_t& length) {
    void*& handle = Access::Handle(file);
    handle = CreateFileW(path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!IsValid(static_cast<HANDLE>(handle))) {
        handle = nullptr;
        return LastError();
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(static_cast<HANDLE>(handle)) != FILE_TYPE_DISK ||
        GetFileInformationByHandle(static_cast<HANDLE>(handle), &information) == 0 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return kNotARegularFile;
    }
    length =
        (static_cast<std::uintmax_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    return 0;
}

Status ReadWhole(File& file, char* data, std::size_t size) {
    const HANDLE handle = static_cast<HANDLE>(Access::Handle(file));
    std::size_t done = 0;
    while (done < size) {
        DWORD read = 0;
        const DWORD chunk =
            static_cast<DWORD>(size - done < 0x10000000u ? size - done : 0x10000000u);
        if (ReadFile(handle, data + done, chunk, &read, nullptr) == 0) {
            return LastError();
        }
        if (read == 0) {
            return kFileEndedEarly;
        }
        done += read;
    }
    return 0;
}

} // namespace harness::data_folder::platform
#endif
