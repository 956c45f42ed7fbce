// SPDX-License-Identifier: MIT
// Saving a generated set: whole or not at all, whoever else saves at the same
// time, and what an interrupted save leaves behind.
#include "CityHashPerformanceTest.hpp"
#include "DataFiles.hpp"
#include "DataFolderPlatform.hpp"
#include "HarnessErrors.hpp"
#include "PerformanceTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#endif

namespace harness {
namespace {

namespace fs = std::filesystem;
using data_files::GeneratedSetWriter;
using testing_support::EntryNames;
using testing_support::InWorkingFolder;
using testing_support::ReadFile;
using testing_support::WriteFile;

const std::string kBlock = "twelve bytes";

// Where the data folder stands when the set is saved: missing (the set is
// published by renaming its scratch folder) or there without data files (the
// files are moved in).
struct FolderState {
    const char* name;
    bool exists;
};

void PrintTo(const FolderState& state, std::ostream* out) {
    *out << state.name;
}

class SavingInto : public InWorkingFolder, public ::testing::WithParamInterface<FolderState> {
protected:
    SavingInto() {
        if (GetParam().exists) {
            fs::create_directories("data");
            WriteFile("data/notes.txt", "kept");
        }
    }

    // What the working folder holds besides a data folder of `expected`.
    void ExpectOnly(const std::vector<std::string>& expected) const {
        std::vector<std::string> data = expected;
        if (GetParam().exists) {
            data.push_back("notes.txt");
            std::sort(data.begin(), data.end());
        }
        if (data.empty()) {
            EXPECT_EQ(EntryNames("."), std::vector<std::string>{});
            return;
        }
        EXPECT_EQ(EntryNames("."), std::vector<std::string>{"data"});
        EXPECT_EQ(EntryNames("data"), data);
    }
};

TEST_P(SavingInto, PublishedSetIsTheFolderWithNothingElseLeft) {
    {
        GeneratedSetWriter writer("data/");
        ASSERT_TRUE(writer.Saving()) << writer.WhyNotSaving();
        writer.Write(0, kBlock.data(), 12);
        writer.Write(1, kBlock.data(), 5);
        EXPECT_TRUE(writer.Publish());
    }
    ExpectOnly({"0.cht", "1.cht"});
    EXPECT_EQ(ReadFile("data/1.cht"), "twelv");
}

TEST_P(SavingInto, UnpublishedSetLeavesNothingBehind) {
    {
        GeneratedSetWriter writer("data/");
        ASSERT_TRUE(writer.Saving()) << writer.WhyNotSaving();
        writer.Write(0, kBlock.data(), 12);
        writer.Write(1, kBlock.data(), 12);
    }
    ExpectOnly({});
}

// Another program publishes first: its set stays, and this one is dropped.
TEST_P(SavingInto, LoserOfThePublishingRaceLeavesTheWinnersSet) {
    {
        GeneratedSetWriter writer("data/");
        ASSERT_TRUE(writer.Saving()) << writer.WhyNotSaving();
        writer.Write(0, kBlock.data(), 12);
        fs::create_directories("data");
        WriteFile("data/winner.cht", "the winner's block");
        EXPECT_FALSE(writer.Publish());
    }
    ExpectOnly({"winner.cht"});
    EXPECT_EQ(ReadFile("data/winner.cht"), "the winner's block");
}

INSTANTIATE_TEST_SUITE_P(, SavingInto,
                         ::testing::Values(FolderState{"MissingFolder", false},
                                           FolderState{"FolderWithoutDataFiles", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A program killed while it moved its set in left part of it in the folder
// and the rest in a scratch folder marked complete: the next reader
// completes the set before it loads it.
TEST_F(InWorkingFolder, SetLeftHalfMovedInIsCompletedBeforeItIsRead) {
    fs::create_directories("data/.data-1x00000000000000ab.ready");
    for (int n = 0; n < 256; ++n) {
        const std::string name = std::to_string(n) + ".cht";
        WriteFile((n < 100 ? "data/" : "data/.data-1x00000000000000ab.ready/") + name, kBlock);
    }
    LoadTestData("data");
    EXPECT_EQ(TestData.size(), 256u);
    EXPECT_EQ(EntryNames("data").size(), 256u);
    EXPECT_FALSE(fs::exists("data/.data-1x00000000000000ab.ready"));
}

// Scratch folders of generators that are gone are removed by a later run;
// what a live generator claims, and anything that only looks like a scratch
// folder, stays.
TEST_F(InWorkingFolder, OnlyUnclaimedScratchFoldersAreRemoved) {
    fs::create_directories("data");
    WriteFile("data/a.cht", "a");
    const fs::path gone = ".data-1x0000000000000001.scratch";
    const fs::path live = ".data-1x0000000000000002.scratch";
    const fs::path file = ".data-1x0000000000000003.scratch";
    const fs::path foreign = ".data-1x0000000000000004.scratch";
    fs::create_directories(gone);
    WriteFile(gone / "0.cht", kBlock);
    WriteFile(gone / "1.cht", kBlock);
    data_files::platform::ScratchClaim claim;
    ASSERT_EQ(claim.Create(live, "1x0000000000000002"), 0);
    WriteFile(live / "0.cht", kBlock);
    WriteFile(file, "a user's file");
    fs::create_directories(foreign);
    WriteFile(foreign / "0.cht", kBlock);
    WriteFile(foreign / "notes.txt", "a user's file");

    LoadTestData("data");

    EXPECT_FALSE(fs::exists(gone));
    EXPECT_EQ(EntryNames(live), std::vector<std::string>{"0.cht"});
    EXPECT_EQ(ReadFile(file), "a user's file");
    EXPECT_EQ(EntryNames(foreign), (std::vector<std::string>{"0.cht", "notes.txt"}));
    EXPECT_EQ(EntryNames("data"), std::vector<std::string>{"a.cht"});
}

#if !defined(_WIN32)
// A write that fails (here at the file size limit, with SIGXFSZ ignored as
// the programs do) names the data file and leaves nothing on disk.
TEST_F(InWorkingFolder, FailedWriteLeavesNoPartOfTheSet) {
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = 20000;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    std::string message;
    try {
        LoadTestData("data/");
    } catch (const EFileError& error) {
        message = error.what();
    }
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(message.starts_with("Cannot write data file \"data/")) << message;
    EXPECT_TRUE(message.ends_with(".cht\": " + SystemErrorMessage(EFBIG))) << message;
    EXPECT_EQ(EntryNames("."), std::vector<std::string>{});
}
#endif

} // namespace
} // namespace harness
