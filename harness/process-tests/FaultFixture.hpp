// SPDX-License-Identifier: MIT
// FaultFixture.hpp - what the fault tests share: a working folder of their
// own per case, a run of the program in it, and the reports and data sets a
// run may leave.
#pragma once

#include "ChildProcess.hpp"
#include "FolderSnapshot.hpp"
#include "ReportPatterns.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace harness::process_tests {

extern const std::filesystem::path kDataFolder;
extern const std::string kAbortLine;
extern const std::string kSeparator; // the C locale's
extern const Lines kPassedReferenceTest;
constexpr int kGeneratedBlocks = 256;

Lines operator+(Lines a, const Lines& b);

// The driver handler's line for an error that names `fileName`.
std::string ErrorLineNaming(const std::string& fileName);

// The report of a run that an error ended while the data set was being made.
Lines HandlerReportNaming(const std::string& fileName);

// The report of a run that comes to its end.
Lines WholeReport();

// Empty when `entry` is a complete generated block: 12 to 49151 bytes of one
// value from 0 to 254.
std::string WhyNotAGeneratedBlock(const EntrySnapshot& entry);

// Empty when the folder holds exactly the generated blocks 0.cht to
// (count - 1).cht and the entries in `others`.
std::string WhyNotGeneratedBlocks(FolderSnapshot folder, int count, const FolderSnapshot& others);

void WriteFile(const std::filesystem::path& path, const std::string& bytes);

class HarnessUnderFault : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path DataFolder() const { return work_ / kDataFolder; }

    ChildOptions Options(StandardOutput output = StandardOutput::Captured) const;

    // Runs the program once; it must end by itself, by no signal, and write
    // nothing to standard error.
    ChildResult Run(StandardOutput output = StandardOutput::Captured) const;
    static void ExpectEndedNormally(const ChildResult& result);

    static void ExpectReport(const ChildResult& run, const Lines& patterns, int exitCode);

    // Data files that were on disk before the fault: a block and an empty one.
    void PutDataFiles() const;

    // With the fault removed, the next run comes to its end and loads the
    // data folder as it stands, changing nothing in the working folder.
    void ExpectNextRunWorksOnWhatIsThere() const;

    // With the fault removed and no data folder, the next run comes to its
    // end and leaves the 256 generated blocks and nothing else beside
    // `others` (entries of the working folder outside the data folder).
    void ExpectNextRunGeneratesTheBlocks(const FolderSnapshot& others = {}) const;

    // Empty when the working folder holds the data folder with exactly the
    // 256 generated blocks, and the entries of `others` beside it.
    std::string WhyNotOneGeneratedSet(const FolderSnapshot& others = {}) const;

    std::filesystem::path work_;
};

} // namespace harness::process_tests
