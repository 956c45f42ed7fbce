// SPDX-License-Identifier: MIT
#include "TestFiles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace harness::testing_support {

namespace fs = std::filesystem;

namespace {

// A name already taken, for example by an earlier run, makes create_directory return false, and
// the loop tries the next serial; other failures throw.
fs::path NewTemporaryFolder(const std::string& prefix) {
    static std::atomic<int> serial{0};
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = prefix + "-";
    name += test != nullptr ? std::string(test->test_suite_name()) + "-" + test->name() : "x";
    // Parameterized tests have slashes in their names, which would read as nested folders: prefix
    // "io", suite "P/S" and test "T/0" give "io-P-S-T-0", then the serial.
    std::replace(name.begin(), name.end(), '/', '-');
    for (;;) {
        fs::path candidate = fs::temp_directory_path() / (name + "-" + std::to_string(serial++));
        if (fs::create_directory(candidate)) {
            return candidate;
        }
    }
}

} // namespace

TemporaryWorkingFolder::TemporaryWorkingFolder(const std::string& prefix)
    : FPreviousFolder(fs::current_path()), FFolder(NewTemporaryFolder(prefix)) {
    fs::current_path(FFolder);
}

TemporaryWorkingFolder::~TemporaryWorkingFolder() {
    // Leaves the folder before deleting it, since Windows refuses to remove a process's current
    // folder.
    fs::current_path(FPreviousFolder);
    // With the error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(FFolder, ignored);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    // Catches a failed open too, as writing to an unopened stream sets its failure state.
    if (!file) {
        throw std::runtime_error("test set-up cannot write " + path.string());
    }
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> EntryNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order; sorting is by character, so "10" comes before
    // "2".
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace harness::testing_support
