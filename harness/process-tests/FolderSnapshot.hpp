// SPDX-License-Identifier: MIT
// FolderSnapshot.hpp - what a folder holds, entry by entry, so that a test can
// show that a run changed nothing that was already on disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>

namespace harness::process_tests {

struct EntrySnapshot {
    std::string kind;                          // "file", "folder", "link", "fifo", "other"
    std::uintmax_t size;                       // of a file
    std::string contents;                      // of a file up to 1 MiB, the target of a link
    std::filesystem::file_time_type writeTime; // of a file
    bool operator==(const EntrySnapshot&) const = default;
};

// A test failure shows the kind, the size and where it is short, the contents.
void PrintTo(const EntrySnapshot& entry, std::ostream* out);

// Keyed by the path relative to the folder in UTF-8, sub-folders included;
// empty when the folder does not exist.
using FolderSnapshot = std::map<std::string, EntrySnapshot>;

FolderSnapshot SnapshotOf(const std::filesystem::path& folder);

} // namespace harness::process_tests
