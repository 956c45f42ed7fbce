// SPDX-License-Identifier: MIT
// The data folder under concurrency, interruption and hostile entries: a run
// never takes a partial or foreign data set, never writes through a link,
// never waits on a special file, and never prints a name that breaks its
// line.  Each case checks the printed lines, the exit code and that nothing
// that was on disk before changed.
#include "FaultFixture.hpp"
#include "ProgramUnderTest.hpp"
#include "SizeLimitedFileSystem.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harness::process_tests {
namespace {

namespace fs = std::filesystem;

// Rounds of programs started together: with generators that shared their
// scratch names, the first round to go wrong lay between the 1st and the
// 20th in 20 tries.  Under an emulator, where every run is many times
// slower, fewer rounds show that the port behaves alike.
constexpr int kConcurrentRounds = 30;
constexpr int kEmulatedConcurrentRounds = 8;
constexpr int kProgramsStartedTogether = 3;

// Counts the files named like data files anywhere below `folder`, the ones
// of a generation in progress included.
int DataFilesBelow(const fs::path& folder) {
    int count = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().extension() == ".cht") {
            ++count;
        }
    }
    return count;
}

// Waits until a generation below `folder` has written its first file, or the
// time is up.
void WaitForFirstDataFile(const fs::path& folder, std::chrono::seconds limit) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (DataFilesBelow(folder) == 0 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
    }
}

// --- Several programs at once -----------------------------------------------

struct StartingFolder {
    const char* name;
    bool exists; // the data folder is there, empty
};

void PrintTo(const StartingFolder& folder, std::ostream* out) {
    *out << folder.name;
}

class ProgramsStartedTogether : public HarnessUnderFault,
                                public testing::WithParamInterface<StartingFolder> {};

// Every program comes to its end with exit code 0, and the folder holds one
// whole generated set and nothing else, also with a further program started
// while the first ones generate.
TEST_P(ProgramsStartedTogether, AllEndWellAndLeaveOneWholeSet) {
    // In memory where the machine allows, since every data file is flushed to
    // the disk as it is written, and the rounds are many.
    const SizeLimitedFileSystem memory(work_, std::size_t{256} << 20);
    const int rounds = ProgramCommand().size() > 1 ? kEmulatedConcurrentRounds : kConcurrentRounds;
    for (int round = 1; round <= rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove_all(DataFolder());
        if (GetParam().exists) {
            fs::create_directory(DataFolder());
        }
        std::vector<std::unique_ptr<RunningChild>> children;
        for (int i = 0; i < kProgramsStartedTogether; ++i) {
            children.push_back(std::make_unique<RunningChild>(Options()));
        }
        WaitForFirstDataFile(work_, std::chrono::seconds(5));
        children.push_back(std::make_unique<RunningChild>(Options()));
        for (const auto& child : children) {
            const ChildResult run = child->Wait();
            ExpectEndedNormally(run);
            ExpectReport(run, WholeReport(), 0);
        }
        EXPECT_EQ(WhyNotOneGeneratedSet(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, ProgramsStartedTogether,
                         testing::Values(StartingFolder{"Missing", false},
                                         StartingFolder{"EmptyFolder", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A generation that ends before its set is complete -------------------

// Ended by a signal part way through its data files, a run leaves nothing
// that a later run takes for data: the next run generates a whole set of its
// own, and the ended run's leftovers are gone.
struct EndingSignal {
    const char* name;
    int number;
};

void PrintTo(const EndingSignal& signal, std::ostream* out) {
    *out << signal.name;
}

class RunEndedWhileGenerating : public HarnessUnderFault,
                                public testing::WithParamInterface<EndingSignal> {};

TEST_P(RunEndedWhileGenerating, LeavesNoSetBehind) {
    WriteFile(work_ / "notes.txt", "kept\n");
    const FolderSnapshot others = SnapshotOf(work_);
    int endedPartWay = 0;
    for (int attempt = 0; attempt < 10 && endedPartWay == 0; ++attempt) {
        fs::remove_all(DataFolder());
        RunningChild child(Options());
        WaitForFirstDataFile(work_, std::chrono::seconds(10));
        kill(child.Pid(), GetParam().number);
        const ChildResult ended = child.Wait();
        const int left = DataFilesBelow(work_);
        if (ended.signal == GetParam().number && left < kGeneratedBlocks) {
            endedPartWay = left;
        }
    }
    ASSERT_GT(endedPartWay, 0) << "no run could be ended part way through its data files";

    ExpectReport(Run(), WholeReport(), 0);
    EXPECT_EQ(WhyNotOneGeneratedSet(others), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, RunEndedWhileGenerating,
                         testing::Values(EndingSignal{"Kill", SIGKILL},
                                         EndingSignal{"Terminate", SIGTERM},
                                         EndingSignal{"Interrupt", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// At the file size limit the write fails like any other (SIGXFSZ would end
// the process silently): the error is reported, the exit code is 1, and
// nothing of the set stays on disk.
TEST_F(HarnessUnderFault, FileSizeLimitIsAFailedWrite) {
    WriteFile(work_ / "notes.txt", "kept\n");
    const FolderSnapshot before = SnapshotOf(work_);
    ChildOptions options = Options();
    options.fileSizeLimit = 40 * 1024;
    const ChildResult limited = RunChild(options);
    ExpectEndedNormally(limited);
    ExpectReport(limited, HandlerReportNaming(".cht\": " + std::string(strerror(EFBIG))), 1);
    EXPECT_EQ(SnapshotOf(work_), before);

    fs::remove(work_ / "notes.txt");
    ExpectNextRunGeneratesTheBlocks();
}

// --- Hostile entries ---------------------------------------------------------

// A data file swapped with a FIFO while runs load the folder: each run ends,
// either with the regular file loaded or with the FIFO refused by name.
TEST_F(HarnessUnderFault, DataFileSwappedWithAFifoNeverHoldsUpARun) {
    if (ProgramCommand().size() > 1) {
        GTEST_SKIP() << "under a user-mode emulator a child spawned beside a running thread "
                        "can stall before it starts";
    }
    PutDataFiles();
    WriteFile(DataFolder() / "x.cht", "a regular data file");
    ASSERT_EQ(mkfifo((DataFolder() / "swap").c_str(), 0644), 0);
    const FolderSnapshot before = SnapshotOf(work_);

    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([this, &stop, &swaps] {
        const std::string a = (DataFolder() / "x.cht").string();
        const std::string b = (DataFolder() / "swap").string();
        while (!stop) {
            if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) {
                ++swaps;
            }
        }
    });
    const Lines refused = HandlerReportNaming("x.cht\": not a regular file");
    int loaded = 0;
    for (int run = 1; run <= 24 && !HasFailure(); ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ChildOptions options = Options();
        options.deadline = std::chrono::seconds(10);
        const ChildResult swapped = RunChild(options);
        ExpectEndedNormally(swapped);
        const Lines lines = SplitLines(swapped.output);
        if (swapped.exitCode == 0) {
            ++loaded;
            ExpectReport(swapped, WholeReport(), 0);
        } else {
            ExpectReport(swapped, refused, 1);
        }
    }
    stop = true;
    swapper.join();
    if (swaps % 2 != 0) {
        ASSERT_EQ(renameat2(AT_FDCWD, (DataFolder() / "x.cht").c_str(), AT_FDCWD,
                            (DataFolder() / "swap").c_str(), RENAME_EXCHANGE),
                  0);
    }
    EXPECT_EQ(SnapshotOf(work_), before);
    RecordProperty("runs that loaded the regular file", loaded);
}

// Names that would break the error line or steer the terminal: each control
// character is printed as \xHH, so that the error is one line and no line of
// the report can be forged.
struct HostileName {
    const char* what;
    std::string name;
    std::string printed;
};

void PrintTo(const HostileName& name, std::ostream* out) {
    *out << name.what;
}

class HostileDataFileName : public HarnessUnderFault,
                            public testing::WithParamInterface<HostileName> {};

TEST_P(HostileDataFileName, IsPrintedOnOneLineWithItsControlsEscaped) {
    PutDataFiles();
    fs::create_symlink("no-such-file", DataFolder() / GetParam().name);
    const FolderSnapshot before = SnapshotOf(work_);

    const ChildResult run = Run();
    ExpectReport(run, HandlerReportNaming("/" + GetParam().printed + "\": " + strerror(ENOENT)), 1);
    EXPECT_EQ(SnapshotOf(work_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostileDataFileName,
    testing::Values(
        HostileName{"NewlinesForgingLines",
                    "x\nAbortet by ERROR. Press ENTER to exit...\nUnitTest: OK\n.cht",
                    "x\\x0AAbortet by ERROR. Press ENTER to exit...\\x0AUnitTest: OK\\x0A.cht"},
        HostileName{"CarriageReturnAndTab", "x\r\t.cht", "x\\x0D\\x09.cht"},
        HostileName{"TerminalEscape", "x\x1b[2J\x7f.cht", "x\\x1B[2J\\x7F.cht"},
        HostileName{"C1ControlAndStrayBytes", "x\xc2\x9b\xff\xc3.cht", "x\\xC2\\x9B\\xFF\\xC3.cht"},
        HostileName{"PrintableUnicodeStays",
                    "donn\xc3\xa9"
                    "es \xe6\x95\xb0.cht",
                    "donn\xc3\xa9"
                    "es \xe6\x95\xb0.cht"}),
    [](const auto& info) { return std::string(info.param.what); });

// A scratch folder that a live generator claims, and entries that only carry
// a scratch-like name, are left as they are; one whose generator is gone is
// removed.
TEST_F(HarnessUnderFault, ScratchLikeEntriesStayUnlessLeftOverByAGoneGenerator) {
    const fs::path gone = work_ / ".TovelaPerfTestData-1x00000000000000a1.scratch";
    const fs::path live = work_ / ".TovelaPerfTestData-1x00000000000000a2.scratch";
    const fs::path file = work_ / ".TovelaPerfTestData-1x00000000000000a3.scratch";
    fs::create_directory(gone);
    WriteFile(gone / "0.cht", "left over");
    fs::create_directory(live);
    WriteFile(live / "0.cht", "being written");
    WriteFile(file, "a user's file");
    const int claim = open(live.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(claim, 0);
    ASSERT_EQ(::flock(claim, LOCK_EX), 0);
    FolderSnapshot others = SnapshotOf(work_);
    for (const auto& gonePart : {gone.filename().string(), (gone.filename() / "0.cht").string()}) {
        others.erase(gonePart);
    }

    ExpectReport(Run(), WholeReport(), 0);
    close(claim);
    EXPECT_EQ(WhyNotOneGeneratedSet(others), "");
}

} // namespace
} // namespace harness::process_tests
