// A harness program run as a process, in a fresh working folder, with
// standard input at its end: its whole report, its exit code and the data
// folder it leaves behind.
#include "FolderSnapshot.hpp"
#include "ProgramUnderTest.hpp"
#include "ReportPatterns.hpp"
#include "RunProcess.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#endif

namespace harness::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kDataFolder = "TovelaPerfTestData";

// Runs start in the C locale, whose decimal separator is a full stop.  On
// Windows the separator comes from the user's settings, which are taken to
// give one as well.
constexpr char kSeparator = '.';
#if defined(_WIN32)
const std::string kCLocale;
#else
const std::string kCLocale = "LC_ALL=C ";
#endif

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

    static std::string Program() { return ShellQuoted(ProgramUnderTest().Path.string()); }

    static TProcessResult RunInCLocale() { return RunProcess(kCLocale + Program()); }

    static void ExpectReport(const TProcessResult& run, const Lines& patterns) {
        EXPECT_EQ(MismatchOf(SplitLines(run.Output), patterns), "");
        EXPECT_EQ(run.ErrorOutput, "");
    }

    fs::path FPreviousFolder;
    fs::path FWorkFolder;
};

TEST_F(HashBenchProgram, FirstRunPrintsTheWholeReportAndMakesTheDataFolder) {
    const TProcessResult run = RunInCLocale();
    ExpectReport(run, WholeReportPatterns(kPassedReferenceTest, kSeparator));
    EXPECT_EQ(run.ExitCode, 0);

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
    ASSERT_EQ(RunInCLocale().ExitCode, 0);
    const FolderSnapshot before = SnapshotOf(kDataFolder);
    ASSERT_EQ(before.size(), 256u);

    const TProcessResult second = RunInCLocale();
    ExpectReport(second, WholeReportPatterns(kPassedReferenceTest, kSeparator));
    EXPECT_EQ(second.ExitCode, 0);
    EXPECT_TRUE(SnapshotOf(kDataFolder) == before);
}

// A data file named "x.cht" that the program cannot read while the case
// holds it: a link to nothing on POSIX (permissions do not stop root), a file
// opened without sharing on Windows.
class TUnreadableDataFile {
public:
    explicit TUnreadableDataFile(const fs::path& path) {
#if defined(_WIN32)
        if (_sopen_s(&FDescriptor, path.string().c_str(), _O_CREAT | _O_RDWR | _O_BINARY,
                     _SH_DENYRW, _S_IREAD | _S_IWRITE) != 0) {
            throw std::runtime_error("cannot hold " + path.string() + " open");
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
    const TProcessResult run = RunInCLocale();
    Lines patterns = ReportHeadPatterns(kPassedReferenceTest, kSeparator);
    patterns.push_back("[A-Za-z_][A-Za-z0-9_]*: .*x\\.cht.*");
    patterns.push_back(Literal("Abortet by ERROR. Press ENTER to exit..."));
    ExpectReport(run, patterns);
    EXPECT_EQ(run.ExitCode, 1);
}

#if !defined(_WIN32)
TEST_F(HashBenchProgram, FullOutputDeviceGivesAFailingExitCode) {
    const TProcessResult run = RunProcess(kCLocale + Program() + " > /dev/full");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.ErrorOutput, "");
}

// A locale with a decimal comma, made in the test set-up when it was missing.
constexpr const char* kGermanLocale = "de_DE.UTF-8";

bool LocaleIsInstalled(const char* name) {
    const bool installed = std::setlocale(LC_ALL, name) != nullptr;
    std::setlocale(LC_ALL, "C");
    return installed;
}

TEST_F(HashBenchProgram, DecimalCommaOfTheLocaleShowsInEveryTime) {
    if (!LocaleIsInstalled(kGermanLocale)) {
        GTEST_SKIP() << kGermanLocale << " is not installed and could not be made";
    }
    const TProcessResult run = RunProcess(std::string("LC_ALL=") + kGermanLocale + " " + Program());
    ExpectReport(run, WholeReportPatterns(kPassedReferenceTest, ','));
    EXPECT_EQ(run.ExitCode, 0);
}
#endif

// A program that binds the shared library Ostrand when it starts.
class SharedLibraryProgram : public HashBenchProgram {};

TEST_F(SharedLibraryProgram, DoesNotStartWithoutTheLibraryBesideIt) {
    const fs::path alone = FWorkFolder / "alone" / ProgramUnderTest().Path.filename();
    fs::create_directory(alone.parent_path());
    fs::copy_file(ProgramUnderTest().Path, alone);
    const TProcessResult run = RunProcess(ShellQuoted(alone.string()));
    EXPECT_EQ(run.Output, "");
    EXPECT_NE(run.ExitCode, 0);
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
    const TProcessResult run = RunInCLocale();
    ExpectReport(run, WholeReportPatterns(referenceTest, kSeparator));
    EXPECT_EQ(run.ExitCode, 1);
}

} // namespace
} // namespace harness::e2e
