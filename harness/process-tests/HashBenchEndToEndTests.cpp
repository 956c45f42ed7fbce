// SPDX-License-Identifier: MIT
// A harness program run as a process, in a fresh working folder, with
// standard input at its end: its whole report, its exit code and the data
// folder it leaves behind.
#include "ChildProcess.hpp"
#include "FolderSnapshot.hpp"
#include "ProgramUnderTest.hpp"
#include "ReportPatterns.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#endif

namespace harness::process_tests {
namespace {

namespace fs = std::filesystem;

const fs::path kDataFolder = "TovelaPerfTestData";

// Runs start in the C locale, whose decimal separator is a full stop.  On
// Windows the separator comes from the user's settings, which are taken to
// give one as well.
const std::string kSeparator = ".";

const Lines kPassedReferenceTest = {Literal("UnitTest: OK")};

// Each case runs in a working folder of its own, removed afterwards.
class HashBenchProgram : public ::testing::Test {
protected:
    void SetUp() override {
        FPreviousFolder = fs::current_path();
        std::random_device entropy;
        FWorkFolder =
            fs::temp_directory_path() /
            (std::string("hashbench-e2e-") + std::to_string(entropy()) + std::to_string(entropy()));
        fs::create_directories(FWorkFolder);
        fs::current_path(FWorkFolder);
    }

    void TearDown() override {
        fs::current_path(FPreviousFolder);
        std::error_code ignored;
        fs::remove_all(FWorkFolder, ignored);
    }

    // The program in the working folder, in the locale `locale` (POSIX).
    static ChildOptions ProgramOptions(const std::string& locale = "C") {
        ChildOptions options;
        options.command = ProgramCommand();
        options.workingFolder = fs::current_path();
        options.locale = locale;
        return options;
    }

    static ChildResult RunInCLocale() { return RunChild(ProgramOptions()); }

    static void ExpectReport(const ChildResult& run, const Lines& patterns) {
        EXPECT_EQ(MismatchOf(SplitLines(run.output), patterns), "");
        EXPECT_EQ(run.errorOutput, "");
    }

    fs::path FPreviousFolder;
    fs::path FWorkFolder;
};

TEST_F(HashBenchProgram, FirstRunPrintsTheWholeReportAndMakesTheDataFolder) {
    const ChildResult run = RunInCLocale();
    ExpectReport(run, WholeReportPatterns(kPassedReferenceTest, kSeparator));
    EXPECT_EQ(run.exitCode, 0);

    std::map<std::string, bool> dataFiles;
    for (const fs::directory_entry& entry : fs::directory_iterator(kDataFolder)) {
        dataFiles[entry.path().filename().string()] = entry.is_regular_file();
    }
    std::map<std::string, bool> expected;
    for (int n = 0; n < 256; ++n) {
        expected[std::to_string(n) + ".cht"] = true;
    }
    EXPECT_EQ(dataFiles, expected);
}

TEST_F(HashBenchProgram, SecondRunLoadsTheSameFilesUnchanged) {
    ASSERT_EQ(RunInCLocale().exitCode, 0);
    const FolderSnapshot before = SnapshotOf(kDataFolder);
    ASSERT_EQ(before.size(), 256u);

    const ChildResult second = RunInCLocale();
    ExpectReport(second, WholeReportPatterns(kPassedReferenceTest, kSeparator));
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(SnapshotOf(kDataFolder) == before);
}

// A data file named "x.cht" that the program cannot read while the case
// holds it: a link to nothing on POSIX (permissions do not stop root), a file
// opened without sharing on Windows.
class TUnreadableDataFile {
public:
    explicit TUnreadableDataFile(const fs::path& path) {
#if defined(_WIN32)
        if (_wsopen_s(&FDescriptor, path.c_str(), _O_CREAT | _O_RDWR | _O_BINARY, _SH_DENYRW,
                      _S_IREAD | _S_IWRITE) != 0) {
            throw std::runtime_error("cannot hold a data file open");
        }
#else
        fs::create_symlink("no-such-file", path);
#endif
    }
    ~TUnreadableDataFile() {
#if defined(_WIN32)
        _close(FDescriptor);
#endif
    }
    TUnreadableDataFile(const TUnreadableDataFile&) = delete;
    TUnreadableDataFile& operator=(const TUnreadableDataFile&) = delete;

private:
    [[maybe_unused]] int FDescriptor = -1;
};

// The error ends the performance test before its first line: the handler's
// two lines follow its header directly, and nothing after them.
TEST_F(HashBenchProgram, UnreadableDataFileEndsTheRunThroughTheHandler) {
    fs::create_directory(kDataFolder);
    const TUnreadableDataFile unreadable(kDataFolder / "x.cht");
    const ChildResult run = RunInCLocale();
    Lines patterns = ReportHeadPatterns(kPassedReferenceTest, kSeparator);
    patterns.push_back("[A-Za-z_][A-Za-z0-9_]*: .*x\\.cht.*");
    patterns.push_back(Literal("Abortet by ERROR. Press ENTER to exit..."));
    ExpectReport(run, patterns);
    EXPECT_EQ(run.exitCode, 1);
}

#if !defined(_WIN32)
TEST_F(HashBenchProgram, FullOutputDeviceGivesAFailingExitCode) {
    ChildOptions options = ProgramOptions();
    options.output = StandardOutput::Full;
    const ChildResult run = RunChild(options);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errorOutput, "");
}

bool LocaleIsInstalled(const char* name) {
    const bool installed = std::setlocale(LC_ALL, name) != nullptr;
    std::setlocale(LC_ALL, "C");
    return installed;
}

// The locales are made in the test set-up where they are missing.
struct TLocaleCase {
    const char* Name;
    const char* Locale;
    const char* Separator; // UTF-8
};

void PrintTo(const TLocaleCase& locale, std::ostream* out) {
    *out << locale.Name;
}

class HashBenchProgramInLocale : public HashBenchProgram,
                                 public ::testing::WithParamInterface<TLocaleCase> {};

// The separator appears whole in every time, also one of more than one byte.
TEST_P(HashBenchProgramInLocale, ShowsItsDecimalSeparatorWholeInEveryTime) {
    if (!LocaleIsInstalled(GetParam().Locale)) {
        GTEST_SKIP() << GetParam().Locale << " is not installed and could not be made";
    }
    const ChildResult run = RunChild(ProgramOptions(GetParam().Locale));
    ExpectReport(run, WholeReportPatterns(kPassedReferenceTest, GetParam().Separator));
    EXPECT_EQ(run.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Locales, HashBenchProgramInLocale,
                         ::testing::Values(TLocaleCase{"C", "C", "."},
                                           TLocaleCase{"German", "de_DE.UTF-8", ","},
                                           // U+066B ARABIC DECIMAL SEPARATOR, two bytes in UTF-8.
                                           TLocaleCase{"Pashto", "ps_AF.UTF-8", "\xd9\xab"}),
                         [](const auto& info) { return std::string(info.param.Name); });
#endif

// The message of the operating system for the error of the folder's
// creation: strerror on POSIX, FormatMessage for the last-error code on
// Windows.
std::string SystemMessageForATakenName() {
#if defined(_WIN32)
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, ERROR_ALREADY_EXISTS, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = text != nullptr ? text : L"";
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n')) {
        message.pop_back();
    }
    const std::u8string utf8 = fs::path(message).u8string();
    return std::string(utf8.begin(), utf8.end());
#else
    return std::strerror(EEXIST);
#endif
}

TEST_F(HashBenchProgram, DataFolderThatCannotBeMadeGivesTheSystemsMessage) {
    std::ofstream(kDataFolder, std::ios::binary) << "a file where the data folder would be";
    const ChildResult run = RunInCLocale();
    Lines patterns = ReportHeadPatterns(kPassedReferenceTest, kSeparator);
    patterns.push_back(Literal(SystemMessageForATakenName()));
    for (const std::string& line : PerformanceReportPatterns(kSeparator)) {
        patterns.push_back(line);
    }
    patterns.push_back("");
    patterns.push_back(Literal("Finished. Press ENTER to exit..."));
    ExpectReport(run, patterns);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(fs::is_regular_file(kDataFolder));
}

// Data files whose names need more than the ANSI code page: they load, and
// a name printed in an error shows as it is (UTF-8).
struct TUnicodeName {
    const char* Script;
    const char8_t* Name;
};

void PrintTo(const TUnicodeName& name, std::ostream* out) {
    *out << name.Script;
}

class HashBenchProgramWithName : public HashBenchProgram,
                                 public ::testing::WithParamInterface<TUnicodeName> {};

std::string Utf8(const std::u8string& text) {
    return std::string(text.begin(), text.end());
}

TEST_P(HashBenchProgramWithName, LoadsTheDataFileAndPrintsItsName) {
    const fs::path file = kDataFolder / GetParam().Name;
    fs::create_directory(kDataFolder);
    std::ofstream(file, std::ios::binary) << "a block of twenty bytes";
    const FolderSnapshot before = SnapshotOf(kDataFolder);
    ASSERT_EQ(before.size(), 1u);

    const ChildResult loaded = RunInCLocale();
    ExpectReport(loaded, WholeReportPatterns(kPassedReferenceTest, kSeparator));
    EXPECT_EQ(loaded.exitCode, 0);
    EXPECT_TRUE(SnapshotOf(kDataFolder) == before);

    fs::remove(file);
    const TUnreadableDataFile unreadable(file);
    const ChildResult refused = RunInCLocale();
    Lines patterns = ReportHeadPatterns(kPassedReferenceTest, kSeparator);
    patterns.push_back("[A-Za-z_][A-Za-z0-9_]*: .*" + Literal(Utf8(GetParam().Name)) + "\": .+");
    patterns.push_back(Literal("Abortet by ERROR. Press ENTER to exit..."));
    ExpectReport(refused, patterns);
    EXPECT_EQ(refused.exitCode, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HashBenchProgramWithName,
    ::testing::Values(TUnicodeName{"Latin1", u8"données.cht"},
                      TUnicodeName{"Cyrillic", u8"файл.cht"}, TUnicodeName{"CJK", u8"数据.cht"},
                      // Outside the Basic Multilingual Plane: no ANSI code page has it.
                      TUnicodeName{"Emoji", u8"\U0001F600 \u0915.cht"}),
    [](const auto& info) { return std::string(info.param.Script); });

// Entries under the names of scratch files and folders that a user (or an
// earlier version) left: none is written through, replaced or removed.
struct TPlantedEntry {
    const char* What;
    const char* Path; // relative to the working folder
    bool Folder;      // a folder holding a file of the user's, else a file
};

void PrintTo(const TPlantedEntry& entry, std::ostream* out) {
    *out << entry.What;
}

class HashBenchProgramBesidePlanted : public HashBenchProgram,
                                      public ::testing::WithParamInterface<TPlantedEntry> {};

TEST_P(HashBenchProgramBesidePlanted, GeneratesTheSetAndLeavesTheEntryAlone) {
    const fs::path planted = GetParam().Path;
    fs::create_directories(planted.parent_path().empty() ? fs::path(".") : planted.parent_path());
    if (GetParam().Folder) {
        fs::create_directory(planted);
        std::ofstream(planted / "mine.txt", std::ios::binary) << "the user's";
    } else {
        std::ofstream(planted, std::ios::binary) << "the user's";
    }
    const FolderSnapshot before = SnapshotOf(".");

    const ChildResult run = RunInCLocale();
    ExpectReport(run, WholeReportPatterns(kPassedReferenceTest, kSeparator));
    EXPECT_EQ(run.exitCode, 0);
    FolderSnapshot after = SnapshotOf(".");
    for (const auto& [name, entry] : before) {
        EXPECT_TRUE(after.count(name) == 1 && after[name] == entry) << name << " changed";
    }
    int dataFiles = 0;
    for (const auto& [name, entry] : after) {
        dataFiles += before.count(name) == 0 && fs::path(name).extension() == ".cht";
    }
    EXPECT_EQ(dataFiles, 256);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, HashBenchProgramBesidePlanted,
    ::testing::Values(TPlantedEntry{"OldScratchFile", "TovelaPerfTestData/0.cht.partial", false},
                      TPlantedEntry{"OldScratchFolder", "TovelaPerfTestData/0.cht.partial", true},
                      TPlantedEntry{"ScratchNamedFile",
                                    ".TovelaPerfTestData-1x0000000000000001.scratch", false},
                      TPlantedEntry{"ScratchNamedFolder",
                                    ".TovelaPerfTestData-1x0000000000000002.scratch", true}),
    [](const auto& info) { return std::string(info.param.What); });

// Starts `count` runs of the program at once in the C locale and waits for
// them all.
std::vector<ChildResult> RunTogether(int count) {
    ChildOptions options;
    options.command = ProgramCommand();
    options.workingFolder = fs::current_path();
    std::vector<std::unique_ptr<RunningChild>> children;
    for (int i = 0; i < count; ++i) {
        children.push_back(std::make_unique<RunningChild>(options));
    }
    std::vector<ChildResult> runs;
    for (const auto& child : children) {
        runs.push_back(child->Wait());
    }
    return runs;
}

// Programs started together in a folder without data all come to their end
// and leave one whole set of generated blocks.
TEST_F(HashBenchProgram, ProgramsStartedTogetherLeaveOneWholeSet) {
    constexpr int kRounds = 3;
    // Under Wine, 6 programs at once once made most of them give up waiting
    // for a move that was over: eight show that it holds beyond that.
    constexpr int kPrograms = 8;
    for (int round = 1; round <= kRounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(kDataFolder);
        const std::vector<ChildResult> runs = RunTogether(kPrograms);
        for (const ChildResult& run : runs) {
            ExpectReport(run, WholeReportPatterns(kPassedReferenceTest, kSeparator));
            EXPECT_EQ(run.exitCode, 0);
        }
        const FolderSnapshot folder = SnapshotOf(kDataFolder);
        EXPECT_EQ(folder.size(), 256u);
        for (int n = 0; n < 256; ++n) {
            const auto block = folder.find(std::to_string(n) + ".cht");
            ASSERT_NE(block, folder.end()) << n << ".cht is missing";
            const std::string& bytes = block->second.contents;
            ASSERT_FALSE(bytes.empty());
            EXPECT_EQ(bytes.find_first_not_of(bytes[0]), std::string::npos)
                << n << ".cht is not one repeated byte";
        }
        for (const auto& [name, entry] : SnapshotOf(".")) {
            EXPECT_TRUE(name.rfind("TovelaPerfTestData", 0) == 0) << "left over: " << name;
        }
    }
}

// A program that binds the shared library Ostrand when it starts.
class SharedLibraryProgram : public HashBenchProgram {};

TEST_F(SharedLibraryProgram, DoesNotStartWithoutTheLibraryBesideIt) {
    const fs::path alone = FWorkFolder / "alone" / ProgramPath().filename();
    fs::create_directory(alone.parent_path());
    fs::copy_file(ProgramPath(), alone);
    ChildOptions options = ProgramOptions();
    options.command = {alone.string()};
    ChildResult run;
    try {
        run = RunChild(options);
    } catch (const std::runtime_error&) {
        // The system refused to start it: as good as a start that failed.
    }
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_FALSE(fs::exists(kDataFolder));
}

// A program built with a back-end whose every result is wrong.
class WrongBackendProgram : public HashBenchProgram {};

// Every check is reported, the run goes on to its end, and the exit code says
// that it failed.
TEST_F(WrongBackendProgram, ReportsEveryMismatchRunsOnAndExitsWithOne) {
    Lines referenceTest(2400, "#[0-9]+: CityHash[A-Za-z0-9.]+ - ERROR: expected 0x[0-9a-f]+, "
                              "but got 0x[0-9a-f]+");
    referenceTest.push_back(Literal("UnitTest: FAIL with 2400 error(s)"));
    const ChildResult run = RunInCLocale();
    ExpectReport(run, WholeReportPatterns(referenceTest, kSeparator));
    EXPECT_EQ(run.exitCode, 1);
}

} // namespace
} // namespace harness::process_tests
