// SPDX-License-Identifier: MIT
// The data folder's platform operations on Windows: wide-character calls
// throughout, and named mutexes where POSIX systems lock a folder.
#if defined(_WIN32)
#include "DataFolderPlatform.hpp"

#include "Console.hpp"
#include "DataFiles.hpp"
#include "HarnessErrors.hpp"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cwctype>
#include <random>
#include <string_view>

#include <windows.h>

namespace harness::data_files::platform {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kLockPatienceMilliseconds = 30'000;

class Handle {
public:
    explicit Handle(HANDLE handle) : FHandle(handle) {}
    ~Handle() {
        if (Valid()) {
            CloseHandle(FHandle);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool Valid() const { return FHandle != INVALID_HANDLE_VALUE && FHandle != nullptr; }
    HANDLE Get() const { return FHandle; }

private:
    HANDLE FHandle;
};

Status LastError() {
    return static_cast<Status>(GetLastError());
}

// Visible to every session, as the data folder is; to this session alone
// where the global names are closed to the process.
std::wstring MutexName(const wchar_t* scope, std::string_view kind, const std::string& unique) {
    return std::wstring(scope) + L"\\ostrand-" + WideFromUtf8(kind) + L"-" + WideFromUtf8(unique);
}

constexpr const wchar_t* kScopes[] = {L"Global", L"Local"};

// A new handle of the named mutex, made if it does not exist; `existed`
// tells which.  Null when neither scope takes it.
HANDLE CreateNamedMutex(std::string_view kind, const std::string& unique, bool& existed) {
    for (const wchar_t* scope : kScopes) {
        const HANDLE mutex = CreateMutexW(nullptr, FALSE, MutexName(scope, kind, unique).c_str());
        if (mutex != nullptr) {
            existed = GetLastError() == ERROR_ALREADY_EXISTS;
            return mutex;
        }
        if (GetLastError() != ERROR_ACCESS_DENIED) {
            break;
        }
    }
    return nullptr;
}

// The folder's lock is named by its full path, compared without regard to
// case as Windows compares names.
std::string FolderKey(const fs::path& folder) {
    std::error_code error;
    fs::path full = fs::absolute(folder, error);
    std::wstring text = (error ? folder : full.lexically_normal()).native();
    while (!text.empty() && (text.back() == L'\\' || text.back() == L'/')) {
        text.pop_back();
    }
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (wchar_t c : text) {
        if (c == L'/') {
            c = L'\\';
        }
        c = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
        hash = (hash ^ static_cast<std::uint16_t>(c)) * 0x100000001b3ULL;
    }
    char key[24];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
    return key;
}

bool IsFolder(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

std::string Reason(Status status) {
    return SystemErrorMessage(status != 0 ? status : static_cast<int>(ERROR_GEN_FAILURE));
}

bool IsNameTaken(Status status) {
    return status == ERROR_ALREADY_EXISTS || status == ERROR_FILE_EXISTS;
}

TTestData ReadRegularFile(const fs::path& path) {
    const Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        RaiseCannotOpen(path, Reason(LastError()));
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file.Get()) != FILE_TYPE_DISK ||
        GetFileInformationByHandle(file.Get(), &information) == 0 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        RaiseCannotOpen(path, "not a regular file");
    }
    const std::uintmax_t length =
        (static_cast<std::uintmax_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    CheckBlockSize(path, length);
    TTestData block;
    block.Size = static_cast<std::int32_t>(length);
    if (block.Size > 0) {
        const auto size = static_cast<std::size_t>(block.Size);
        block.Data = std::make_unique_for_overwrite<char[]>(size);
        std::size_t done = 0;
        while (done < size) {
            DWORD read = 0;
            if (ReadFile(file.Get(), block.Data.get() + done, static_cast<DWORD>(size - done),
                         &read, nullptr) == 0) {
                RaiseCannotRead(path, Reason(LastError()));
            }
            if (read == 0) {
                RaiseCannotRead(path,
                                "the file ended before its " + std::to_string(size) + " bytes");
            }
            done += read;
        }
    }
    return block;
}

bool MakeFolders(const fs::path& folder, std::string& reason) {
    std::wstring text = folder.native();
    while (text.size() > 1 && (text.back() == L'\\' || text.back() == L'/')) {
        text.pop_back();
    }
    const fs::path bare(text);
    if (IsFolder(bare)) {
        return true;
    }
    const fs::path parent = bare.parent_path();
    if (!parent.empty() && parent != bare && !MakeFolders(parent, reason)) {
        return false;
    }
    if (CreateDirectoryW(bare.c_str(), nullptr) != 0) {
        return true;
    }
    const Status status = LastError();
    if (status == ERROR_ALREADY_EXISTS && IsFolder(bare)) {
        return true;
    }
    // The system's message for the code, as the folder's creation left it.
    reason = Reason(status);
    return false;
}

Status WriteNewFile(const fs::path& path, const char* data, std::size_t size) {
    // CREATE_NEW fails on any existing entry, a link included, and never
    // opens what it names.
    const Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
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

Status SyncFolder(const fs::path&) {
    // Every file was flushed as it was written, and the file system keeps its
    // own entries consistent; a moved name is on the disk once the move
    // returns with MOVEFILE_WRITE_THROUGH.
    return 0;
}

Status MoveWithoutReplacing(const fs::path& from, const fs::path& to, bool) {
    // A scanner or indexer that has just opened a new file holds up the move
    // of its folder for a moment.
    constexpr int kAttempts = 20;
    Status status = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0) {
            return 0;
        }
        status = LastError();
        // Some file systems report a taken folder name as a denied access.
        if (GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES) {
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

ScratchClaim::~ScratchClaim() {
    Release();
}

Status ScratchClaim::Create(const fs::path& path, const std::string& unique) {
    // The claim exists before the folder, so that no sweeper ever sees the
    // folder unclaimed while its maker lives.
    bool existed = false;
    FMutex = CreateNamedMutex("scratch", unique, existed);
    if (FMutex == nullptr) {
        return LastError();
    }
    if (existed) {
        Release();
        return ERROR_ALREADY_EXISTS;
    }
    if (CreateDirectoryW(path.c_str(), nullptr) == 0) {
        const Status status = LastError();
        Release();
        return status;
    }
    return 0;
}

void ScratchClaim::Release() {
    if (FMutex != nullptr) {
        CloseHandle(FMutex);
        FMutex = nullptr;
    }
}

bool MayBeClaimed(const fs::path&, const std::string& unique) {
    for (const wchar_t* scope : kScopes) {
        const HANDLE mutex =
            OpenMutexW(SYNCHRONIZE, FALSE, MutexName(scope, "scratch", unique).c_str());
        if (mutex != nullptr) {
            CloseHandle(mutex);
            return true;
        }
        // Only a name that is missing in both scopes proves the maker gone.
        if (GetLastError() != ERROR_FILE_NOT_FOUND) {
            return true;
        }
    }
    return false;
}

FolderLock::FolderLock(const fs::path& folder) {
    if (!IsFolder(folder)) {
        return;
    }
    bool existed = false;
    FMutex = CreateNamedMutex("folder", FolderKey(folder), existed);
    if (FMutex == nullptr) {
        throw EFileError("Cannot lock data folder " + QuotedName(folder) + ": " +
                         Reason(LastError()));
    }
    const DWORD waited = WaitForSingleObject(FMutex, kLockPatienceMilliseconds);
    // An abandoned mutex is held all the same: its holder ended.
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        const Status status = waited == WAIT_TIMEOUT ? ERROR_TIMEOUT : LastError();
        CloseHandle(FMutex);
        FMutex = nullptr;
        throw EFileError("Cannot lock data folder " + QuotedName(folder) + ": " + Reason(status));
    }
}

FolderLock::~FolderLock() {
    if (FMutex != nullptr) {
        ReleaseMutex(FMutex);
        CloseHandle(FMutex);
    }
}

} // namespace harness::data_files::platform
#endif
