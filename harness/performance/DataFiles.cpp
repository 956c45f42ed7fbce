// SPDX-License-Identifier: MIT
#include "DataFiles.hpp"

#include "Console.hpp"
#include "DataFolderPlatform.hpp"
#include "HarnessErrors.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>

namespace harness::data_files {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDataFileExtension = ".cht";
constexpr std::size_t kLargestGeneratedIndex = 255;
constexpr std::string_view kScratchSuffix = ".scratch";
constexpr std::string_view kReadySuffix = ".ready";

#if defined(_WIN32)
constexpr char kPathDelimiter = '\\';
bool IsPathDelimiter(char c) {
    return c == '\\' || c == '/';
}
std::string Utf8Of(const fs::path& path) {
    return Utf8FromWide(path.native());
}
#else
constexpr char kPathDelimiter = '/';
bool IsPathDelimiter(char c) {
    return c == '/';
}
std::string Utf8Of(const fs::path& path) {
    return path.native();
}
#endif

// Scratch folders are named by the data folder's stem, "-", the unique text
// of their maker and a suffix for their state: ".scratch" while the set is
// written, ".ready" once it is complete and being moved into the data folder.
fs::path ScratchName(const fs::path& stem, const std::string& unique, std::string_view suffix) {
    fs::path name = stem;
    name += "-" + unique + std::string(suffix);
    return name;
}

// The unique text of a scratch folder of this name, or empty when the name
// is no scratch name of this data folder.
std::string UniqueOfScratchName(const fs::path& name, const fs::path& stem,
                                std::string_view suffix) {
    const std::string text = Utf8Of(name);
    const std::string start = Utf8Of(stem) + "-";
    if (text.size() <= start.size() + suffix.size() || text.rfind(start, 0) != 0 ||
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return "";
    }
    const std::string unique =
        text.substr(start.size(), text.size() - start.size() - suffix.size());
    return unique.find_first_not_of("0123456789abcdefx") == std::string::npos ? unique : "";
}

// "0.cht" to "255.cht": the only names that a scratch folder holds.
bool IsGeneratedFileName(const fs::path& name) {
    const std::string text = Utf8Of(name);
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    // Written back, the number must give the very name: no sign, no leading
    // zero, nothing after the extension.
    return error == std::errc() && end != text.data() && index <= kLargestGeneratedIndex &&
           name == GeneratedFileName(index);
}

// A folder itself, not a link to one; the entry's type as the listing read it.
bool IsRealFolder(const fs::directory_entry& entry) {
    std::error_code error;
    return fs::is_directory(entry.symlink_status(error));
}

// Removes a scratch folder that holds nothing but generated files (a link
// under such a name is removed, never followed).  A folder that holds
// anything else is no scratch folder of this program and stays whole.
void RemoveScratchFolder(const fs::path& scratch) {
    std::error_code error;
    std::vector<fs::path> generated;
    for (fs::directory_iterator entry(scratch, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!IsGeneratedFileName(entry->path().filename()) || IsRealFolder(*entry)) {
            return;
        }
        generated.push_back(entry->path());
    }
    if (error) {
        return;
    }
    for (const fs::path& file : generated) {
        fs::remove(file, error);
    }
    fs::remove(scratch, error);
}

template <typename Action>
void ForEachScratchFolder(const fs::path& location, const fs::path& stem, std::string_view suffix,
                          Action action) {
    std::error_code error;
    std::vector<std::pair<fs::path, std::string>> found;
    for (fs::directory_iterator entry(location, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string unique = UniqueOfScratchName(entry->path().filename(), stem, suffix);
        if (!unique.empty() && IsRealFolder(*entry)) {
            found.emplace_back(entry->path(), unique);
        }
    }
    for (const auto& [path, unique] : found) {
        action(path, unique);
    }
}

std::string DataFileName(const DataFolderPaths& paths, const fs::path& name) {
    return QuotedName(fs::path(paths.prefix) += name);
}

// Moves the generated files of a complete scratch folder into the data
// folder; a name that is taken there keeps what it has.
void MoveSetIn(const DataFolderPaths& paths, const fs::path& ready,
               const std::vector<fs::path>& names) {
    for (const fs::path& name : names) {
        const platform::Status status =
            platform::MoveWithoutReplacing(ready / name, paths.folder / name, false);
        if (status != 0 && !platform::IsNameTaken(status)) {
            throw EFileError("Cannot write data file " + DataFileName(paths, name) + ": " +
                             platform::Reason(status));
        }
    }
    RemoveScratchFolder(ready);
    platform::SyncFolder(paths.folder);
}

// A set that a killed program left half moved in is completed from its
// scratch folder.  Runs under the folder's lock, which the mover held too,
// so every ready scratch folder found here is left over.
void CompleteInterruptedPublications(const DataFolderPaths& paths) {
    ForEachScratchFolder(paths.folder, paths.stem, kReadySuffix,
                         [&paths](const fs::path& ready, const std::string&) {
                             std::vector<fs::path> names;
                             std::error_code error;
                             for (fs::directory_iterator entry(ready, error), end;
                                  !error && entry != end; entry.increment(error)) {
                                 if (IsGeneratedFileName(entry->path().filename()) &&
                                     fs::is_regular_file(entry->symlink_status(error))) {
                                     names.push_back(entry->path().filename());
                                 }
                             }
                             MoveSetIn(paths, ready, names);
                         });
}

} // namespace

std::string WithTrailingDelimiter(const std::string& folder) {
    if (!folder.empty() && IsPathDelimiter(folder.back())) {
        return folder;
    }
    return folder + kPathDelimiter;
}

bool HasDataFileName(const fs::path& name) {
    const auto& text = name.native();
    if (text.size() < kDataFileExtension.size()) {
        return false;
    }
    const std::size_t start = text.size() - kDataFileExtension.size();
    for (std::size_t i = 0; i < kDataFileExtension.size(); ++i) {
        auto c = text[start + i];
#if defined(_WIN32)
        // File names on Windows match without regard to case.
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
#endif
        if (c != static_cast<unsigned char>(kDataFileExtension[i])) {
            return false;
        }
    }
    return true;
}

fs::path GeneratedFileName(std::size_t index) {
    return fs::path(std::to_string(index) + std::string(kDataFileExtension));
}

std::string QuotedName(const fs::path& path) {
    std::string quoted(1, '"');
    quoted += PrintableText(Utf8Of(path));
    quoted += '"';
    return quoted;
}

void RaiseCannotOpen(const fs::path& path, const std::string& reason) {
    throw EFileError("Cannot open data file " + QuotedName(path) + ": " + reason);
}

void RaiseCannotRead(const fs::path& path, const std::string& reason) {
    throw EFileError("Cannot read data file " + QuotedName(path) + ": " + reason);
}

void CheckBlockSize(const fs::path& path, std::uintmax_t length) {
    constexpr auto kLargestBlock =
        static_cast<std::uintmax_t>(std::numeric_limits<std::int32_t>::max());
    if (length > kLargestBlock) {
        throw EDataFileTooLarge("Data file " + QuotedName(path) +
                                " is too large: " + std::to_string(length) +
                                " bytes, a block holds at most " + std::to_string(kLargestBlock));
    }
}

TTestData ReadDataFile(const fs::path& path) {
    return platform::ReadRegularFile(path);
}

DataFolderPaths::DataFolderPaths(const std::string& argument)
    : prefix(WithTrailingDelimiter(argument)) {
    std::string bare = prefix;
    while (bare.size() > 1 && IsPathDelimiter(bare.back())) {
        bare.pop_back();
    }
    folder = fs::path(bare);
    parent = folder.parent_path();
    if (parent.empty()) {
        parent = ".";
    }
    stem = ".";
    stem += folder.filename();
}

struct DataFolderReadLock::State {
    explicit State(const fs::path& folder) : lock(folder) {}
    platform::FolderLock lock;
};

DataFolderReadLock::DataFolderReadLock(const std::string& folder) {
    const DataFolderPaths paths(folder);
    FState = std::make_unique<State>(paths.folder);
    // Where there is no folder yet, there is nothing to complete.
    CompleteInterruptedPublications(paths);
}

DataFolderReadLock::~DataFolderReadLock() = default;

void RemoveLeftoverScratchFolders(const std::string& folder) {
    const DataFolderPaths paths(folder);
    for (const fs::path& location : {paths.parent, paths.folder}) {
        ForEachScratchFolder(location, paths.stem, kScratchSuffix,
                             [](const fs::path& scratch, const std::string& unique) {
                                 if (!platform::MayBeClaimed(scratch, unique)) {
                                     RemoveScratchFolder(scratch);
                                 }
                             });
    }
}

struct GeneratedSetWriter::Claim {
    platform::ScratchClaim claim;
};

GeneratedSetWriter::GeneratedSetWriter(const std::string& folder) : FPaths(folder) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(FPaths.folder, error))) {
        // Something other than a folder under that name gives the system's
        // reason why the folder cannot be made.
        if (!fs::is_directory(fs::status(FPaths.folder, error)) &&
            !platform::MakeFolders(FPaths.prefix, FWhyNotSaving)) {
            return;
        }
        FInsideFolder = true;
    } else if (!platform::MakeFolders(FPaths.parent, FWhyNotSaving)) {
        return;
    }
    const fs::path location = FInsideFolder ? FPaths.folder : FPaths.parent;
    FClaim = std::make_unique<Claim>();
    platform::Status status = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        FUnique = platform::UniqueText();
        FScratch = location / ScratchName(FPaths.stem, FUnique, kScratchSuffix);
        status = FClaim->claim.Create(FScratch, FUnique);
        if (status == 0) {
            FSaving = true;
            return;
        }
        if (!platform::IsNameTaken(status)) {
            break;
        }
    }
    FWhyNotSaving = platform::Reason(status);
}

GeneratedSetWriter::~GeneratedSetWriter() {
    if (FSaving && !FPublished) {
        RemoveScratch();
    }
}

void GeneratedSetWriter::RemoveScratch() {
    std::error_code ignored;
    for (const std::size_t index : FWritten) {
        fs::remove(FScratch / GeneratedFileName(index), ignored);
    }
    fs::remove(FScratch, ignored);
}

void GeneratedSetWriter::Write(std::size_t index, const char* data, std::int32_t size) {
    const fs::path name = GeneratedFileName(index);
    const platform::Status status =
        platform::WriteNewFile(FScratch / name, data, static_cast<std::size_t>(size));
    if (status != 0) {
        throw EFileError("Cannot write data file " + DataFileName(FPaths, name) + ": " +
                         platform::Reason(status));
    }
    FWritten.push_back(index);
}

bool GeneratedSetWriter::Publish() {
    if (const platform::Status status = platform::SyncFolder(FScratch); status != 0) {
        throw EFileError("Cannot write data folder " + QuotedName(FPaths.folder) + ": " +
                         platform::Reason(status));
    }
    if (!FInsideFolder) {
        // The whole set appears at once, or the name was taken meanwhile.
        const platform::Status status =
            platform::MoveWithoutReplacing(FScratch, FPaths.folder, true);
        if (status == 0) {
            FPublished = true;
            FClaim->claim.Release();
            platform::SyncFolder(FPaths.parent);
            return true;
        }
        std::error_code error;
        if (!platform::IsNameTaken(status) || !fs::is_directory(FPaths.folder, error)) {
            throw EFileError("Cannot write data folder " + QuotedName(FPaths.folder) + ": " +
                             platform::Reason(status));
        }
    }

    const DataFolderReadLock lock(FPaths.prefix);
    std::vector<fs::path> found;
    if (ListTestDataFiles(FPaths.prefix, found)) {
        return false;
    }
    // Once the scratch folder is marked complete, the set is committed: a
    // program that finds it so completes the move (see above).
    const fs::path ready = FPaths.folder / ScratchName(FPaths.stem, FUnique, kReadySuffix);
    const platform::Status status = platform::MoveWithoutReplacing(FScratch, ready, true);
    if (status != 0) {
        throw EFileError("Cannot write data folder " + QuotedName(FPaths.folder) + ": " +
                         platform::Reason(status));
    }
    FPublished = true;
    std::vector<fs::path> names;
    for (const std::size_t index : FWritten) {
        names.push_back(GeneratedFileName(index));
    }
    MoveSetIn(FPaths, ready, names);
    return true;
}

} // namespace harness::data_files
