// A harness program run as a process while something around it is broken:
// an unreadable or special data file, a data folder that cannot be made, a
// disk that fills up, a standard output that cannot be written, a data file
// too large for a block.  Each case checks the printed lines, the exit code
// and that nothing already on disk was damaged, then removes the fault and
// shows that the next run comes to its end.
#include "ChildProcess.hpp"
#include "FolderSnapshot.hpp"
#include "ProgramUnderTest.hpp"
#include "ReportPatterns.hpp"
#include "SizeLimitedFileSystem.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <string>

#include <sys/stat.h>

namespace faults {
namespace {

namespace fs = std::filesystem;
using harness::e2e::EntrySnapshot;
using harness::e2e::FolderSnapshot;
using harness::e2e::Lines;
using harness::e2e::Literal;
using harness::e2e::SnapshotOf;

const fs::path kDataFolder = "TovelaPerfTestData";
const char kSeparator = '.';
const Lines kPassedReferenceTest = {Literal("UnitTest: OK")};
const std::string kAbortLine = Literal("Abortet by ERROR. Press ENTER to exit...");
constexpr int kGeneratedBlocks = 256;

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The driver handler's line for an error that names `fileName`.
std::string ErrorLineNaming(const std::string& fileName) {
    return "[A-Za-z_][A-Za-z0-9_]*: .*" + Literal(fileName) + ".*";
}

// The report of a run that an error ended while the data set was being made.
Lines HandlerReportNaming(const std::string& fileName) {
    return harness::e2e::ReportHeadPatterns(kPassedReferenceTest, kSeparator) +
           Lines{ErrorLineNaming(fileName), kAbortLine};
}

Lines WholeReport() {
    return harness::e2e::WholeReportPatterns(kPassedReferenceTest, kSeparator);
}

// Empty when `entry` is a complete generated block: 12 to 49151 bytes of one
// value from 0 to 254.
std::string WhyNotAGeneratedBlock(const EntrySnapshot& entry) {
    if (entry.kind != "file") {
        return "a " + entry.kind;
    }
    if (entry.size < 12 || entry.size > 49151) {
        return std::to_string(entry.size) + " bytes";
    }
    const unsigned char fill = static_cast<unsigned char>(entry.contents[0]);
    if (fill == 255 || entry.contents.find_first_not_of(entry.contents[0]) != std::string::npos) {
        return "not one repeated value from 0 to 254";
    }
    return "";
}

// Empty when the folder holds exactly the generated blocks 0.cht to
// (count - 1).cht and the entries in `others`.
std::string WhyNotGeneratedBlocks(FolderSnapshot folder, int count, const FolderSnapshot& others) {
    for (const auto& [name, entry] : others) {
        if (folder.count(name) == 0 || !(folder[name] == entry)) {
            return name + " changed";
        }
        folder.erase(name);
    }
    for (int n = 0; n < count; ++n) {
        const std::string name = std::to_string(n) + ".cht";
        if (folder.count(name) == 0) {
            return name + " is missing";
        }
        const std::string why = WhyNotAGeneratedBlock(folder[name]);
        if (!why.empty()) {
            return name + ": " + why;
        }
        folder.erase(name);
    }
    if (!folder.empty()) {
        return "unexpected entry " + folder.begin()->first;
    }
    return "";
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class HarnessUnderFault : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "harness-faults-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        work_ = pattern;
    }

    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(work_, ignored);
    }

    fs::path DataFolder() const { return work_ / kDataFolder; }

    ChildResult Run(StandardOutput output = StandardOutput::Captured) const {
        ChildOptions options;
        options.command = ProgramCommand();
        options.workingFolder = work_;
        options.output = output;
        ChildResult result = RunChild(options);
        EXPECT_FALSE(result.timedOut) << "the run did not end";
        EXPECT_EQ(result.signal, 0) << "a signal ended the run";
        EXPECT_EQ(result.errorOutput, "") << "the harness writes nothing to standard error";
        return result;
    }

    static void ExpectReport(const ChildResult& run, const Lines& patterns, int exitCode) {
        EXPECT_EQ(harness::e2e::MismatchOf(harness::e2e::SplitLines(run.output), patterns), "")
            << run.output;
        EXPECT_EQ(run.exitCode, exitCode);
    }

    // Data files that were on disk before the fault: a block and an empty one.
    void PutDataFiles() const {
        fs::create_directory(DataFolder());
        std::string bytes;
        for (int i = 0; i < 300; ++i) {
            bytes += static_cast<char>(i * 7);
        }
        WriteFile(DataFolder() / "a.cht", bytes);
        WriteFile(DataFolder() / "empty.cht", "");
    }

    // With the fault removed, the next run comes to its end and loads the
    // data folder as it stands, changing nothing in the working folder.
    void ExpectNextRunWorksOnWhatIsThere() const {
        const FolderSnapshot before = SnapshotOf(work_);
        ExpectReport(Run(), WholeReport(), 0);
        EXPECT_EQ(SnapshotOf(work_), before);
    }

    // With the fault removed and no data folder, the next run comes to its
    // end and leaves the 256 generated blocks.
    void ExpectNextRunGeneratesTheBlocks() const {
        ASSERT_FALSE(fs::exists(fs::symlink_status(DataFolder())));
        ExpectReport(Run(), WholeReport(), 0);
        EXPECT_EQ(WhyNotGeneratedBlocks(SnapshotOf(DataFolder()), kGeneratedBlocks, {}), "");
    }

    fs::path work_;
};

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

    const Lines patterns = harness::e2e::ReportHeadPatterns(kPassedReferenceTest, kSeparator) +
                           Lines{"[^#\\s].*"} +
                           harness::e2e::PerformanceReportPatterns(kSeparator) +
                           Lines{"", Literal("Finished. Press ENTER to exit...")};
    ExpectReport(Run(), patterns, 0);
    EXPECT_EQ(SnapshotOf(work_), before);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(DataFolder())));

    fs::remove(DataFolder());
    ExpectNextRunGeneratesTheBlocks();
}

// The disk fills up part way through the generated blocks: the error names
// the block that did not fit, every block written before it is whole, no
// partial file is left, and what was there before is untouched.
TEST_F(HarnessUnderFault, DiskFullWhileGeneratingLeavesOnlyWholeBlocks) {
    fs::create_directory(DataFolder());
    SizeLimitedFileSystem disk(DataFolder(), 256 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a small file system here: " << disk.WhyNotMounted();
    }
    WriteFile(DataFolder() / "notes.txt", "kept across the fault\n");
    const FolderSnapshot before = SnapshotOf(DataFolder());

    const ChildResult full = Run();
    std::smatch failed;
    const std::regex errorLine("[A-Za-z_][A-Za-z0-9_]*: .*\\b([0-9]+)\\.cht.*");
    const Lines lines = harness::e2e::SplitLines(full.output);
    ASSERT_GE(lines.size(), 2u) << full.output;
    ASSERT_TRUE(std::regex_match(lines[lines.size() - 2], failed, errorLine)) << full.output;
    const int written = std::stoi(failed[1]);
    EXPECT_GT(written, 0);
    ExpectReport(full, HandlerReportNaming(std::to_string(written) + ".cht"), 1);
    EXPECT_EQ(WhyNotGeneratedBlocks(SnapshotOf(DataFolder()), written, before), "");

    // Still full: the blocks that were saved are a data set of their own.
    ExpectNextRunWorksOnWhatIsThere();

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
} // namespace faults
