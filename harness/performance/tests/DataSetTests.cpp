// SPDX-License-Identifier: MIT
// Listing, loading and generating the data set in the data folder.
#include "CityHashPerformanceTest.hpp"
#include "HarnessErrors.hpp"
#include "PerformanceTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace harness {
namespace {

namespace fs = std::filesystem;
using testing_support::EntryNames;
using testing_support::InWorkingFolder;
using testing_support::PrintedLines;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Runs LoadTestData and ListTestDataFiles on real folders inside a per-test working folder, then
// compares TestData, the entries on disk and the printed lines. ExpectGeneratedDataSet checks a
// run that made its own blocks, while LoadedBlocks turns a run that read files into sorted
// strings. Both read the global TestData, so they belong after the load and before the fixture's
// destructor frees it. Paths are relative and hold only while the fixture keeps the process in its
// folder. The last group covers input and writes that must raise, and links that must stay
// untouched.
std::vector<std::string> GeneratedNames() {
    std::vector<std::string> names;
    for (int n = 0; n < 256; ++n) {
        names.push_back(std::to_string(n) + ".cht");
    }
    // The comparison with EntryNames goes element by element, so the order is that of strings, not
    // of numbers: "10.cht" and "100.cht" come before "2.cht".
    std::sort(names.begin(), names.end());
    return names;
}

// The folder holds exactly the 256 generated files, and TestData their bytes.
void ExpectGeneratedDataSet(const fs::path& folder) {
    // Stray entries fail this exact comparison, so callers first remove the files they put there
    // themselves. A failed ASSERT leaves this helper alone; the calling test goes on.
    ASSERT_EQ(EntryNames(folder), GeneratedNames());
    ASSERT_EQ(TestData.size(), 256u);
    for (int n = 0; n < 256; ++n) {
        SCOPED_TRACE("block " + std::to_string(n));
        const std::string bytes = ReadFile(folder / (std::to_string(n) + ".cht"));
        // Stops before bytes[0] is used on an empty file. 12 and 49151 are the inclusive ends of
        // the range that GenerateTestData draws sizes from.
        ASSERT_GE(bytes.size(), 12u);
        ASSERT_LE(bytes.size(), 49151u);
        // Where char is signed, a byte of 255 would read as -1 and slip under the bound of 254.
        const auto fill = static_cast<unsigned char>(bytes[0]);
        EXPECT_LE(fill, 254);
        EXPECT_EQ(bytes.find_first_not_of(bytes[0]), std::string::npos) << "one repeated byte";
        const TTestData& block = TestData[static_cast<std::size_t>(n)];
        ASSERT_EQ(block.Size, static_cast<std::int32_t>(bytes.size()));
        // The length is given because a block has no terminator, and a fill value of 0 would end a
        // C string at once.
        EXPECT_EQ(std::string(block.Data.get(), bytes.size()), bytes);
    }
}

// The data set's contents, sorted, since the folder's order is the system's.
std::vector<std::string> LoadedBlocks() {
    std::vector<std::string> blocks;
    for (const TTestData& block : TestData) {
        EXPECT_EQ(block.Data == nullptr, block.Size == 0) << "an empty block owns no bytes";
        // A block without bytes gets length 0 whatever its Size says, so a wrong Size fails the
        // check above instead of reading through a null pointer.
        blocks.emplace_back(block.Data.get(),
                            block.Data ? static_cast<std::size_t>(block.Size) : 0);
    }
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

// --- Generation --------------------------------------------------------------

struct FolderSpelling {
    // Handed to LoadTestData as written; `folder` is the same place without a trailing delimiter,
    // for the checks on disk.
    const char* argument;
    const char* folder;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FolderSpelling; otherwise a failure shows the parameter as raw bytes.
void PrintTo(const FolderSpelling& spelling, std::ostream* os) {
    *os << spelling.argument;
}

class MissingFolder : public InWorkingFolder,
                      public ::testing::WithParamInterface<FolderSpelling> {};

TEST_P(MissingFolder, IsMadeAndFilledWith256GeneratedBlocks) {
    const std::vector<std::string> printed =
        PrintedLines([] { LoadTestData(GetParam().argument); });
    // Silence means the set was saved: GenerateTestData prints a line whenever it keeps the blocks
    // in memory only.
    EXPECT_TRUE(printed.empty());
    ExpectGeneratedDataSet(GetParam().folder);
}

// The last spelling has two missing parents, so making just the innermost folder would not be
// enough.
INSTANTIATE_TEST_SUITE_P(
    , MissingFolder,
    ::testing::Values(FolderSpelling{kDefaultDataFolder, "TovelaPerfTestData"},
                      FolderSpelling{"TovelaPerfTestData", "TovelaPerfTestData"},
                      FolderSpelling{"nested/parents/data/", "nested/parents/data"}));

// None of the four entries counts as data: x.cht is a folder and the other names do not end in
// .cht. The load therefore generates a set next to them.
TEST_F(InWorkingFolder, FolderWithoutDataFilesIsFilled) {
    fs::create_directories("data/x.cht");
    WriteFile("data/notes.txt", "keep me");
    WriteFile("data/0.chtx", "not data");
    WriteFile("data/17.cht.partial", "left over from an interrupted run");

    LoadTestData("data/");

    EXPECT_TRUE(fs::is_directory("data/x.cht"));
    EXPECT_EQ(ReadFile("data/notes.txt"), "keep me");
    EXPECT_EQ(ReadFile("data/0.chtx"), "not data");
    // A name like the scratch file names of earlier versions is no scratch.
    EXPECT_EQ(ReadFile("data/17.cht.partial"), "left over from an interrupted run");
    // This removal raises if the folder has gained any content, so it also shows that nothing was
    // written inside x.cht.
    fs::remove("data/x.cht");
    fs::remove("data/notes.txt");
    fs::remove("data/0.chtx");
    fs::remove("data/17.cht.partial");
    ExpectGeneratedDataSet("data");
}

TEST_F(InWorkingFolder, DataFilesAreLoadedAsTheyAreAndNothingIsWritten) {
    fs::create_directories("data/x.cht");
    WriteFile("data/x.cht/inner.cht", "in a subfolder");
    WriteFile("data/a.cht", "abc");
    WriteFile("data/empty.cht", "");
    WriteFile("data/.hidden.cht", "hidden");
    // std::filesystem sees a name that is just ".cht" as a stem with an empty extension, yet it
    // has to count as a data file.
    WriteFile("data/.cht", "no stem");
    WriteFile("data/readme.txt", "not data");
    const std::vector<std::string> entriesBefore = EntryNames("data");
    // Names alone would miss a file rewritten in place. The times are kept in the order of
    // entriesBefore, so index i means the same entry in both.
    std::vector<fs::file_time_type> timesBefore;
    for (const std::string& name : entriesBefore) {
        timesBefore.push_back(fs::last_write_time("data/" + name));
    }

    const std::vector<std::string> printed = PrintedLines([] { LoadTestData("data"); });

    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(LoadedBlocks(), (std::vector<std::string>{"", "abc", "hidden", "no stem"}));
    EXPECT_EQ(EntryNames("data"), entriesBefore);
    for (std::size_t i = 0; i < entriesBefore.size(); ++i) {
        EXPECT_EQ(fs::last_write_time("data/" + entriesBefore[i]), timesBefore[i])
            << entriesBefore[i];
    }
    EXPECT_EQ(ReadFile("data/a.cht"), "abc");
}

// A regular file takes the folder's name, so nothing can be saved. That is no error for the
// caller: the blocks stay usable in memory and one line tells why.
TEST_F(InWorkingFolder, FolderThatCannotBeMadeIsReportedAndTheBlocksAreStillMade) {
    WriteFile("TovelaPerfTestData", "a file where the folder should be");

    const std::vector<std::string> printed = PrintedLines([] { LoadTestData(kDefaultDataFolder); });

    ASSERT_EQ(printed.size(), 1u);
    EXPECT_FALSE(printed[0].empty());
    EXPECT_EQ(TestData.size(), 256u);
    EXPECT_EQ(ReadFile("TovelaPerfTestData"), "a file where the folder should be");
    EXPECT_EQ(EntryNames("."), std::vector<std::string>{"TovelaPerfTestData"});
}

// --- Listing -----------------------------------------------------------------

TEST_F(InWorkingFolder, ListedNamesAreTheFolderWithOneDelimiterAndTheEntryName) {
    fs::create_directories("data");
    WriteFile("data/a.cht", "a");
    const struct {
        const char* folder;
        const char* expected;
    } cases[] = {
#if defined(_WIN32)
        {"data", "data\\a.cht"},
        {"data\\", "data\\a.cht"},
        {".\\data", ".\\data\\a.cht"},
#else
        {"data", "data/a.cht"},
#endif
        {"data/", "data/a.cht"},
        {"./data/", "./data/a.cht"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        std::vector<fs::path> list;
        EXPECT_TRUE(ListTestDataFiles(c.folder, list));
        ASSERT_EQ(list.size(), 1u);
        // Compares characters, because path equality goes by elements and would accept
        // "data//a.cht" for "data/a.cht".
        EXPECT_EQ(list[0].native(), fs::path(c.expected).native());
    }
}

TEST_F(InWorkingFolder, MissingOrEmptyFolderListsNothingAndEmptiesTheList) {
    fs::create_directories("empty");
    for (const char* folder : {"missing/", "empty/"}) {
        SCOPED_TRACE(folder);
        // The old entry shows that the list is cleared even on the early return for a missing
        // folder.
        std::vector<fs::path> list{"stale entry"};
        EXPECT_FALSE(ListTestDataFiles(folder, list));
        EXPECT_TRUE(list.empty());
    }
}

#if defined(_WIN32)
TEST_F(InWorkingFolder, DataFileNamesMatchWithoutRegardToCase) {
    fs::create_directories("data");
    WriteFile("data/A.CHT", "upper");
    WriteFile("data/b.Cht", "mixed");
    LoadTestData("data");
    EXPECT_EQ(LoadedBlocks(), (std::vector<std::string>{"mixed", "upper"}));
}
#endif

// --- Files that cannot be used -------------------------------------------------

TEST_F(InWorkingFolder, FileOfTwoGibibytesIsRefusedBeforeItIsRead) {
    fs::create_directories("data");
    {
        WriteFile("data/big.cht", "");
        // Sparse: takes no disk space.
        fs::resize_file("data/big.cht", std::uintmax_t{1} << 31);
    }
    try {
        LoadTestData("data/");
        FAIL() << "no error raised";
    } catch (const EDataFileTooLarge& error) {
        EXPECT_NE(std::string(error.what()).find("\"data/big.cht\""), std::string::npos)
            << error.what();
    }
}

// The whole set is in memory at once, so its total is capped: the file that
// takes it past the cap is refused by name before its bytes are allocated,
// whether it does so alone or after others.  Sparse files, so that no disk
// space is used.
TEST_F(InWorkingFolder, DataSetPastItsCapIsRefusedNamingTheFileThatPassesIt) {
    // 256 << 20 is 268435456, the number the message is expected to state.
    constexpr std::uintmax_t kCap = std::uintmax_t{256} << 20;
    struct Case {
        const char* what;
        std::vector<std::uintmax_t> sizes;
    };
    // The first size, 2147483647, still fits a std::int32_t, so it is the cap that must refuse it.
    // The last two add up to 134217728 + 134217729 = 268435457, one byte too many, though each
    // fits alone.
    const Case cases[] = {
        {"one file just below 2 GiB", {(std::uintmax_t{1} << 31) - 1}},
        {"one file one byte past the cap", {kCap + 1}},
        {"two files that pass it together", {kCap / 2, kCap / 2 + 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files of the previous case would count towards this one's total.
        fs::remove_all("data");
        fs::create_directories("data");
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            const fs::path file = "data/" + std::to_string(i) + ".cht";
            WriteFile(file, "");
            fs::resize_file(file, c.sizes[i]);
        }
        try {
            LoadTestData("data/");
            FAIL() << "no error raised";
        } catch (const EDataFileTooLarge& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find(" is too large: "), std::string::npos) << text;
            EXPECT_NE(text.find(", a data set holds at most 268435456"), std::string::npos) << text;
            // With two files the listing order decides which one is refused. If 1.cht comes first,
            // it leaves 134217727 bytes of room, one too few for 0.cht.
            if (c.sizes.size() == 1) {
                EXPECT_NE(text.find("\"data/0.cht\""), std::string::npos) << text;
            }
        }
        // In the two-file case one file of about 128 MiB is already in TestData when the error is
        // raised.
        FreeTestData();
    }
}

#if !defined(_WIN32)
// Entries that are not regular files would block or never end when read;
// they are refused with the file's name and the reason, without waiting.
TEST_F(InWorkingFolder, EntriesThatAreNoRegularFilesAreRefused) {
    struct Case {
        const char* what;
        void (*make)();
        std::string reason;
    };
    const Case cases[] = {
        {"link to nothing", [] { fs::create_symlink("nowhere.bin", "data/x.cht"); },
         SystemErrorMessage(ENOENT)},
        {"FIFO", [] { ASSERT_EQ(::mkfifo("data/x.cht", 0600), 0); }, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("data");
        fs::create_directories("data");
        // Needs the new, empty folder, since it creates data/x.cht in it. A failed ASSERT inside
        // leaves only the lambda.
        c.make();
        try {
            LoadTestData("data");
            // Unlike FAIL, this does not return, so the remaining cases still run.
            ADD_FAILURE() << "no error raised";
        } catch (const EFileError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot open data file \"data/x.cht\": " + c.reason);
        }
    }
}

TEST_F(InWorkingFolder, LinkToAFolderIsNoDataFile) {
    fs::create_directories("data/real");
    // The target is resolved from the link's own folder, so "real" means data/real. The name ends
    // in .cht, which leaves the folder check as the one thing that keeps it out.
    fs::create_directory_symlink("real", "data/linked.cht");
    WriteFile("data/a.cht", "a");
    LoadTestData("data");
    EXPECT_EQ(LoadedBlocks(), std::vector<std::string>{"a"});
}

// A link planted under any name the program might write never redirects a
// write: the link and its target stay as they were.
TEST_F(InWorkingFolder, PlantedLinksAreNeitherFollowedNorReplaced) {
    fs::create_directories("data");
    WriteFile("target.txt", "someone else's file");
    fs::create_symlink("../target.txt", "data/0.cht.partial");
    fs::create_symlink("../target.txt", "data/.data-1x0000000000000000.scratch");

    LoadTestData("data/");

    EXPECT_EQ(ReadFile("target.txt"), "someone else's file");
    // read_symlink reads the link itself and raises if a regular file has taken its place.
    EXPECT_EQ(fs::read_symlink("data/0.cht.partial"), "../target.txt");
    EXPECT_EQ(fs::read_symlink("data/.data-1x0000000000000000.scratch"), "../target.txt");
    fs::remove("data/0.cht.partial");
    fs::remove("data/.data-1x0000000000000000.scratch");
    ExpectGeneratedDataSet("data");
}

// A write that fails (here at the file size limit, with SIGXFSZ ignored as
// the programs do) names the data file and leaves nothing on disk.
TEST_F(InWorkingFolder, FailedWriteLeavesNoPartOfTheSet) {
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
    // without privileges.
    rlimit limited = previous;
    // Sizes run from 12 to 49151, so about 59% of blocks exceed this limit, and a set of 256
    // without one is practically impossible.
    limited.rlim_cur = 20000;
    // By default the signal would end the test program; ignored, it lets the write fail with
    // EFBIG. It has to be in place before the limit is.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string message;
    try {
        LoadTestData("data/");
    } catch (const EFileError& error) {
        message = error.what();
    }
    // The limit covers the whole process, so it is lifted before the checks, which may write
    // output of their own.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    // Sizes are random, so the number of the failing block is not known; only the text around it
    // is checked.
    EXPECT_TRUE(message.starts_with("Cannot write data file \"data/")) << message;
    EXPECT_TRUE(message.ends_with(".cht\": " + SystemErrorMessage(EFBIG))) << message;
    EXPECT_EQ(EntryNames("."), std::vector<std::string>{});
}
#endif

} // namespace
} // namespace harness
