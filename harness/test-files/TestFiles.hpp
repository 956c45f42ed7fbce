// SPDX-License-Identifier: MIT
// TestFiles.hpp - what the harness's in-process tests do with files: a
// private working folder per test, whole-file writes and reads, and sorted
// listings.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace harness::testing_support {

// While it lives, the working folder is a fresh, empty folder named after
// `prefix` and the running test; removed, with all it holds, afterwards.
class TemporaryWorkingFolder {
public:
    explicit TemporaryWorkingFolder(const std::string& prefix);
    TemporaryWorkingFolder(const TemporaryWorkingFolder&) = delete;
    TemporaryWorkingFolder& operator=(const TemporaryWorkingFolder&) = delete;
    ~TemporaryWorkingFolder();

private:
    std::filesystem::path FPreviousFolder;
    std::filesystem::path FFolder;
};

// Throws std::runtime_error when the file cannot be written.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& path);

// The names of the entries of `folder`, sorted.
std::vector<std::string> EntryNames(const std::filesystem::path& folder);

} // namespace harness::testing_support
