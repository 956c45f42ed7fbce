// SPDX-License-Identifier: MIT
#include "FaultFixture.hpp"

#include "ProgramUnderTest.hpp"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace harness::process_tests {

namespace fs = std::filesystem;

// One path component, which lets WhyNotOneGeneratedSet match it against the first component of a
// snapshot name. These constants are set up during static initialization, whose order across
// source files is unspecified, so no namespace-scope initializer elsewhere may read them.
const fs::path kDataFolder = "TovelaPerfTestData";
const std::string kAbortLine = Literal("Abortet by ERROR. Press ENTER to exit...");

const std::string kSeparator = ".";
const Lines kPassedReferenceTest = {Literal("UnitTest: OK")};

Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string ErrorLineNaming(const std::string& fileName) {
    // Only the name goes through Literal; the rest is a regular expression. With ".*" on both
    // sides, callers may pass a mere fragment, such as an ending plus the system's message.
    return "[A-Za-z_][A-Za-z0-9_]*: .*" + Literal(fileName) + ".*";
}

Lines HandlerReportNaming(const std::string& fileName) {
    return ReportHeadPatterns(kPassedReferenceTest, kSeparator) +
           Lines{ErrorLineNaming(fileName), kAbortLine};
}

Lines WholeReport() {
    return WholeReportPatterns(kPassedReferenceTest, kSeparator);
}

std::string WhyNotAGeneratedBlock(const EntrySnapshot& entry) {
    if (entry.kind != "file") {
        return "a " + entry.kind;
    }
    // The lower bound makes contents[0] valid below; the upper one stays under the size up to
    // which a snapshot keeps contents, so the whole block is examined.
    if (entry.size < 12 || entry.size > 49151) {
        return std::to_string(entry.size) + " bytes";
    }
    // Unsigned, since with a signed char the byte 0xFF would be -1 and never equal 255.
    const unsigned char fill = static_cast<unsigned char>(entry.contents[0]);
    if (fill == 255 || entry.contents.find_first_not_of(entry.contents[0]) != std::string::npos) {
        return "not one repeated value from 0 to 254";
    }
    return "";
}

// Works on its own copy of the snapshot, erasing each entry once accounted for, so that whatever
// remains at the end is unexpected.
std::string WhyNotGeneratedBlocks(FolderSnapshot folder, int count, const FolderSnapshot& others) {
    for (const auto& [name, entry] : others) {
        // The count comes first because operator[] would insert a missing name. Equality covers
        // the write time too, so a file rewritten with the same bytes can still count as changed.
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
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // a caller takes its snapshot.
    std::ofstream(path, std::ios::binary) << bytes;
}

void HarnessUnderFault::SetUp() {
    // mkdtemp replaces the X's in place, hence a modifiable string that afterwards holds the
    // folder's real name.
    std::string pattern = (fs::temp_directory_path() / "harness-faults-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    work_ = pattern;
}

void HarnessUnderFault::TearDown() {
    std::error_code ignored;
    fs::remove_all(work_, ignored);
}

ChildOptions HarnessUnderFault::Options(StandardOutput output) const {
    ChildOptions options;
    options.command = ProgramCommand();
    options.workingFolder = work_;
    options.output = output;
    return options;
}

void HarnessUnderFault::ExpectEndedNormally(const ChildResult& result) {
    EXPECT_FALSE(result.timedOut) << "the run did not end";
    EXPECT_EQ(result.signal, 0) << "a signal ended the run";
    EXPECT_EQ(result.errorOutput, "") << "the harness writes nothing to standard error";
}

ChildResult HarnessUnderFault::Run(StandardOutput output) const {
    ChildResult result = RunChild(Options(output));
    ExpectEndedNormally(result);
    return result;
}

void HarnessUnderFault::ExpectReport(const ChildResult& run, const Lines& patterns, int exitCode) {
    EXPECT_EQ(MismatchOf(SplitLines(run.output), patterns), "") << run.output;
    EXPECT_EQ(run.exitCode, exitCode);
}

void HarnessUnderFault::PutDataFiles() const {
    fs::create_directory(DataFolder());
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        // The cast keeps the low eight bits: i = 36 gives 252, i = 37 gives 259, stored as 3. The
        // mixed values keep this file from passing as a generated block.
        bytes += static_cast<char>(i * 7);
    }
    WriteFile(DataFolder() / "a.cht", bytes);
    WriteFile(DataFolder() / "empty.cht", "");
}

void HarnessUnderFault::ExpectNextRunWorksOnWhatIsThere() const {
    const FolderSnapshot before = SnapshotOf(work_);
    ExpectReport(Run(), WholeReport(), 0);
    EXPECT_EQ(SnapshotOf(work_), before);
}

void HarnessUnderFault::ExpectNextRunGeneratesTheBlocks(const FolderSnapshot& others) const {
    // symlink_status makes a dangling link count as present.
    ASSERT_FALSE(fs::exists(fs::symlink_status(DataFolder())));
    ExpectReport(Run(), WholeReport(), 0);
    EXPECT_EQ(WhyNotOneGeneratedSet(others), "");
}

std::string HarnessUnderFault::WhyNotOneGeneratedSet(const FolderSnapshot& others) const {
    FolderSnapshot outside = SnapshotOf(work_);
    for (auto entry = outside.begin(); entry != outside.end();) {
        const fs::path path = entry->first;
        // Compared by component: "TovelaPerfTestData/0.cht" is dropped, while a sibling such as
        // "TovelaPerfTestData-1" stays and must be in `others`.
        if (path == kDataFolder || *path.begin() == kDataFolder) {
            entry = outside.erase(entry);
        } else {
            ++entry;
        }
    }
    if (!(outside == others)) {
        std::string found;
        for (const auto& [name, entry] : outside) {
            found += " " + name;
        }
        return "the working folder holds beside the data folder:" + found;
    }
    // `others` was settled above, so none are passed. A missing data folder gives an empty
    // snapshot, reported as "0.cht is missing".
    return WhyNotGeneratedBlocks(SnapshotOf(DataFolder()), kGeneratedBlocks, {});
}

} // namespace harness::process_tests
