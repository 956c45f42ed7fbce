// SPDX-License-Identifier: MIT
// A harness program run as a process while something around it is broken:
// an unreadable or special data file, a data folder that cannot be made, a
// disk that fills up, a standard output that cannot be written, a data file
// too large for a block.  Each case checks the printed lines, the exit code
// and that nothing already on disk was damaged, then removes the fault and
// shows that the next run comes to its end.
#include "FaultFixture.hpp"
#include "SizeLimitedFileSystem.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <string>

#include <sys/stat.h>

namespace harness::process_tests {
namespace {

namespace fs = std::filesystem;

TEST_F(HarnessUnderFault, DataFileThatCannotBeOpenedEndsTheRunAndChangesNothing) {
    PutDataFiles();
    fs::create_symlink("no-such-file", DataFolder() / "x.cht");
    const FolderSnapshot before = SnapshotOf(work_);

    ExpectReport(Run(), HandlerReportNaming("x.cht"), 1);
    EXPECT_EQ(SnapshotOf(work_), before);

    fs::remove(DataFolder() / "x.cht");
    ExpectNextRunWorksOnWhatIsThere();
}

// The blocks are still made and timed; the one line of the operating
// system's message comes before the first repetition, and nothing is saved.
TEST_F(HarnessUnderFault, DataFolderPathTakenByAFileLeavesTheBlocksUnsaved) {
    WriteFile(DataFolder(), "a file where the data folder would be\n");
    const FolderSnapshot before = SnapshotOf(work_);

    const Lines patterns = ReportHeadPatterns(kPassedReferenceTest, kSeparator) +
                           Lines{"[^#\\s].*"} + PerformanceReportPatterns(kSeparator) +
                           Lines{"", Literal("Finished. Press ENTER to exit...")};
    ExpectReport(Run(), patterns, 0);
    EXPECT_EQ(SnapshotOf(work_), before);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(DataFolder())));

    fs::remove(DataFolder());
    ExpectNextRunGeneratesTheBlocks();
}

// The disk fills up part way through the generated blocks: the error names
// the block that did not fit, and nothing of the set is left on disk, so the
// next run, the disk still full, fails the same way instead of taking a
// partial set.  What was there before is untouched.
TEST_F(HarnessUnderFault, DiskFullWhileGeneratingSavesNothing) {
    fs::create_directory(DataFolder());
    SizeLimitedFileSystem disk(DataFolder(), 256 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a small file system here: " << disk.WhyNotMounted();
    }
    WriteFile(DataFolder() / "notes.txt", "kept across the fault\n");
    const FolderSnapshot before = SnapshotOf(work_);

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const ChildResult full = Run();
        std::smatch failed;
        const std::regex errorLine("[A-Za-z_][A-Za-z0-9_]*: .*\\b([0-9]+)\\.cht.*");
        const Lines lines = SplitLines(full.output);
        ASSERT_GE(lines.size(), 2u) << full.output;
        ASSERT_TRUE(std::regex_match(lines[lines.size() - 2], failed, errorLine)) << full.output;
        EXPECT_GT(std::stoi(failed[1]), 0);
        ExpectReport(full, HandlerReportNaming(failed[1].str() + ".cht"), 1);
        EXPECT_EQ(SnapshotOf(work_), before);
    }

    disk.Unmount();
    fs::remove_all(DataFolder());
    ExpectNextRunGeneratesTheBlocks();
}

// A special file named like a data file is refused by name at once: reading
// it would wait for a writer (a FIFO) or never end (a device).
struct SpecialFile {
    const char* kind;
    void (*make)(const fs::path& path);
};

void PrintTo(const SpecialFile& file, std::ostream* out) {
    *out << file.kind;
}

class SpecialDataFile : public HarnessUnderFault,
                        public testing::WithParamInterface<SpecialFile> {};

TEST_P(SpecialDataFile, IsRefusedWithoutHoldingUpTheRun) {
    PutDataFiles();
    GetParam().make(DataFolder() / "x.cht");
    const FolderSnapshot before = SnapshotOf(work_);

    ExpectReport(Run(), HandlerReportNaming("x.cht"), 1);
    EXPECT_EQ(SnapshotOf(work_), before);

    fs::remove(DataFolder() / "x.cht");
    ExpectNextRunWorksOnWhatIsThere();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialDataFile,
    testing::Values(SpecialFile{"Fifo",
                                [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
                    SpecialFile{"LinkToEndlessDevice",
                                [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }}),
    [](const testing::TestParamInfo<SpecialFile>& info) { return info.param.kind; });

// A block's size is a signed 32-bit count: a file of 2^31 bytes (sparse, so it
// costs no disk) is refused by name before anything is read.
TEST_F(HarnessUnderFault, DataFileOverTheSizeLimitIsRefusedByName) {
    PutDataFiles();
    WriteFile(DataFolder() / "huge.cht", "");
    fs::resize_file(DataFolder() / "huge.cht", std::uintmax_t{1} << 31);
    const FolderSnapshot before = SnapshotOf(work_);

    ExpectReport(Run(), HandlerReportNaming("huge.cht"), 1);
    EXPECT_EQ(SnapshotOf(work_), before);

    fs::remove(DataFolder() / "huge.cht");
    ExpectNextRunWorksOnWhatIsThere();
}

// Standard output that cannot take the report: the run fails with exit code
// 1 instead of a signal or a hang, and whatever it saved is whole blocks.
struct BrokenOutput {
    const char* kind;
    StandardOutput output;
};

void PrintTo(const BrokenOutput& output, std::ostream* out) {
    *out << output.kind;
}

class BrokenStandardOutput : public HarnessUnderFault,
                             public testing::WithParamInterface<BrokenOutput> {};

TEST_P(BrokenStandardOutput, FailsTheRunAndLeavesOnlyWholeBlocks) {
    const ChildResult broken = Run(GetParam().output);
    EXPECT_EQ(broken.exitCode, 1);
    // Where the failure came before the data set was made, nothing was saved.
    const FolderSnapshot saved = SnapshotOf(DataFolder());
    if (!saved.empty()) {
        EXPECT_EQ(WhyNotGeneratedBlocks(saved, kGeneratedBlocks, {}), "");
    }
    EXPECT_EQ(SnapshotOf(work_).size(), saved.empty() ? 0u : saved.size() + 1);

    if (saved.empty()) {
        ExpectNextRunGeneratesTheBlocks();
    } else {
        ExpectNextRunWorksOnWhatIsThere();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, BrokenStandardOutput,
                         testing::Values(BrokenOutput{"Closed", StandardOutput::Closed},
                                         BrokenOutput{"Full", StandardOutput::Full},
                                         BrokenOutput{"ReaderGone", StandardOutput::ReaderGone}),
                         [](const testing::TestParamInfo<BrokenOutput>& info) {
                             return info.param.kind;
                         });

} // namespace
} // namespace harness::process_tests
