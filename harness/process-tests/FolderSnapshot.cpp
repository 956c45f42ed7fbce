// SPDX-License-Identifier: MIT
#include "FolderSnapshot.hpp"

#include <fstream>
#include <iterator>

namespace harness::process_tests {
namespace {

namespace fs = std::filesystem;

// Names as UTF-8 on every platform: a name that the ANSI code page cannot
// hold has no narrow form on Windows.
std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Larger files (the sparse oversized one) are compared by their size alone.
constexpr std::uintmax_t kLargestReadFile = std::uintmax_t{1} << 20;

EntrySnapshot SnapshotOfEntry(const fs::directory_entry& entry) {
    const fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status)) {
        return {"link", 0, Utf8(fs::read_symlink(entry.path())), {}};
    }
    if (fs::is_directory(status)) {
        return {"folder", 0, "", {}};
    }
    if (fs::is_fifo(status)) {
        return {"fifo", 0, "", {}};
    }
    if (!fs::is_regular_file(status)) {
        return {"other", 0, "", {}};
    }
    const std::uintmax_t size = entry.file_size();
    std::string contents;
    if (size <= kLargestReadFile) {
        std::ifstream in(entry.path(), std::ios::binary);
        contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return {"file", size, contents, entry.last_write_time()};
}

} // namespace

void PrintTo(const EntrySnapshot& entry, std::ostream* out) {
    *out << entry.kind;
    if (entry.kind == "file") {
        *out << " of " << entry.size << " bytes";
    }
    if (!entry.contents.empty() && entry.contents.size() <= 64) {
        *out << " \"" << entry.contents << "\"";
    }
}

FolderSnapshot SnapshotOf(const fs::path& folder) {
    FolderSnapshot snapshot;
    if (!fs::is_directory(fs::symlink_status(folder))) {
        return snapshot;
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        // Lexically: resolving links would file a link under its target's name.
        snapshot[Utf8(entry.path().lexically_relative(folder))] = SnapshotOfEntry(entry);
    }
    return snapshot;
}

} // namespace harness::process_tests
