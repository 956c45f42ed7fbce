// SPDX-License-Identifier: MIT
#include "PerformanceTestSupport.hpp"

#include "CityHashPerformanceTest.hpp"
#include "FakeBackEnd.hpp"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace harness::testing_support {

namespace fs = std::filesystem;

namespace {

// Gives each test its own temporary folder, helps it with files and captured output, and plays
// back scripted clock readings. The fixture's constructor switches the process into the new
// folder, so relative paths in a test resolve there; its destructor frees the data set and
// switches back. Timer readings go into the same Events string as the fake hash calls, which puts
// both in one order.
fs::path NewTemporaryFolder() {
    static std::atomic<int> serial{0};
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "perftest-";
    name += test != nullptr ? std::string(test->test_suite_name()) + "-" + test->name() : "x";
    // Names of parameterized tests contain '/', which would be taken as a path separator.
    std::replace(name.begin(), name.end(), '/', '-');
    for (;;) {
        fs::path candidate = fs::temp_directory_path() / (name + "-" + std::to_string(serial++));
        // The result is false when the folder already exists, and the loop then tries the next
        // serial number.
        if (fs::create_directory(candidate)) {
            return candidate;
        }
    }
}

} // namespace

InWorkingFolder::InWorkingFolder()
    : FPreviousFolder(fs::current_path()), FFolder(NewTemporaryFolder()) {
    fs::current_path(FFolder);
    ClearRecords();
}

InWorkingFolder::~InWorkingFolder() {
    FreeTestData();
    ClearRecords();
    // Leave the folder before deleting it, since Windows refuses to remove a current directory.
    fs::current_path(FPreviousFolder);
    std::error_code ignored;
    fs::remove_all(FFolder, ignored);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    if (!file) {
        throw std::runtime_error("test set-up cannot write " + path.string());
    }
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> EntryNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> PrintedLines(const std::function<void()>& action) {
    ::testing::internal::CaptureStdout();
    // A capture left open would make the next CaptureStdout abort, so it is ended before the
    // exception goes on.
    try {
        action();
    } catch (...) {
        ::testing::internal::GetCapturedStdout();
        throw;
    }
    std::istringstream printed(::testing::internal::GetCapturedStdout());
    std::vector<std::string> lines;
    for (std::string line; std::getline(printed, line);) {
        lines.push_back(line);
    }
    return lines;
}

ScriptedTimer::ScriptedTimer(std::int64_t frequency, std::function<std::int64_t(int)> ticks)
    : FFrequency(frequency), FTicks(std::move(ticks)) {}

std::int64_t ScriptedTimer::GetFrequency() const {
    Events += 'F';
    return FFrequency;
}

std::int64_t ScriptedTimer::GetCounter() const {
    // Checked before anything is counted, so a failing reading records no 'C' and fails again if
    // repeated.
    if (FReadings == FFailingReading) {
        throw std::runtime_error("timer failed");
    }
    Events += 'C';
    const int reading = FReadings++;
    // Only odd readings advance the count: with 1250 ticks a pass, readings 0 to 3 return 1000000,
    // 1001250, 1001250 and 1002500.
    if (reading % 2 == 1) {
        FCount += FTicks(reading / 2);
    }
    return FCount;
}

} // namespace harness::testing_support
