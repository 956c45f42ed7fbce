// SPDX-License-Identifier: MIT
// Saving a generated set: whole or not at all, whoever else saves at the same
// time and by whatever spelling of the folder, what an interrupted save
// leaves behind, and folders that are not written into.
#include "DataFolder.hpp"
#include "DataFolderPlatform.hpp"
#include "HarnessErrors.hpp"
#include "TestFiles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace harness::data_folder {
namespace {

namespace fs = std::filesystem;

const std::string kBlock = "twelve bytes";

using testing_support::EntryNames;
using testing_support::ReadFile;
using testing_support::WriteFile;

// The data files of `folder` as the programs list them, read whole.
std::vector<std::string> ReadSet(const std::string& folder) {
    std::vector<std::string> blocks;
    ReadPublishedSet(folder, [&] {
        blocks.clear();
        std::error_code error;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            if (HasDataFileName(entry->path().filename())) {
                const FileBytes bytes = ReadDataFile(entry->path());
                blocks.emplace_back(bytes.Data.get(), static_cast<std::size_t>(bytes.Size));
            }
        }
        return !blocks.empty();
    });
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

// Each test in a fresh, empty working folder, removed afterwards.
class InWorkingFolder : public ::testing::Test {
private:
    testing_support::TemporaryWorkingFolder FFolder{"datafolder"};
};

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
        EXPECT_EQ(writer.WhyNotSaving(), "");
    }
    ExpectOnly({"winner.cht"});
    EXPECT_EQ(ReadFile("data/winner.cht"), "the winner's block");
}

INSTANTIATE_TEST_SUITE_P(, SavingInto,
                         ::testing::Values(FolderState{"MissingFolder", false},
                                           FolderState{"FolderWithoutDataFiles", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder of this user's made by the protocol's own step, and claimed.
struct OwnFolder {
    explicit OwnFolder(const fs::path& path) {
        platform::Folder parent;
        EXPECT_EQ(
            platform::OpenFolder(path.parent_path().empty() ? "." : path.parent_path(), parent), 0);
        EXPECT_EQ(platform::MakePrivateFolder(parent, path.filename(), folder), 0);
    }
    platform::Folder folder;
    platform::Claim claim;
};

// A program killed while it moved its set in left part of it in the folder
// and the rest under the ready name: the next reader completes the set
// before it reads it.
TEST_F(InWorkingFolder, SetLeftHalfMovedInIsCompletedBeforeItIsRead) {
    fs::create_directories("data");
    { const OwnFolder ready("data/.data.ready"); }
    for (int n = 0; n < 256; ++n) {
        const std::string name = std::to_string(n) + ".cht";
        WriteFile((n < 100 ? "data/" : "data/.data.ready/") + name, std::to_string(n));
    }
    EXPECT_EQ(ReadSet("data").size(), 256u);
    EXPECT_EQ(EntryNames("data").size(), 256u);
    EXPECT_FALSE(fs::exists("data/.data.ready"));
}

// A ready folder whose files are all in is a move that is over, whether its
// mover still holds the claim (it is about to remove the folder; on Windows
// a removed folder keeps its name until its last handle closes, and every
// waiting run opens it) or is gone: readers take the set at once.
TEST_F(InWorkingFolder, ReadyFolderWithAllItsFilesInHoldsUpNoReader) {
    for (const bool claimed : {true, false}) {
        SCOPED_TRACE(claimed ? "claimed" : "left by a mover that is gone");
        fs::remove_all("data");
        fs::create_directories("data");
        WriteFile("data/0.cht", kBlock);
        OwnFolder ready("data/.data.ready");
        if (claimed) {
            ASSERT_EQ(ready.claim.Take(ready.folder), 0);
        } else {
            ready.folder.Close(); // its mover is gone, and so are its handles
        }
        EXPECT_EQ(ReadSet("data"), std::vector<std::string>{kBlock});
        EXPECT_EQ(fs::exists("data/.data.ready"), claimed);
    }
}

// What a step raised, or "" when it raised nothing.
std::string ErrorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const EFileError& error) {
        return error.what();
    }
    return "";
}

// Every wait of a run draws on one allowance: once a live mover has kept a
// reader waiting through all of it, the run's next wait, while it publishes,
// ends at once, and each error names what it waited for.  A step that needs
// no wait still works with nothing left.
TEST_F(InWorkingFolder, AllTheWaitsOfARunEndAtOneDeadline) {
    struct RestoreAllowance {
        ~RestoreAllowance() { SetWaitLeft(kLongestWait); }
    } restore;
    SetWaitLeft(std::chrono::seconds(2));
    fs::create_directories("data");
    { const OwnFolder made("data/.data.ready"); }
    WriteFile("data/.data.ready/0.cht", kBlock);
    platform::Folder data;
    ASSERT_EQ(platform::OpenFolder("data", data), 0);
    platform::Folder ready;
    ASSERT_EQ(platform::OpenOwnFolder(data, ".data.ready", ready), 0);
    platform::Claim mover; // a live run that moves its set in
    ASSERT_EQ(mover.Take(ready), 0);

    const std::string stillMoving = "Cannot read data folder \"data\": another run was still "
                                    "moving its data set in after this run had waited 30 "
                                    "seconds for other runs";
    EXPECT_EQ(ErrorOf([] { ReadSet("data"); }), stillMoving);
    EXPECT_EQ(WaitLeft(), std::chrono::steady_clock::duration::zero());

    const auto start = std::chrono::steady_clock::now();
    GeneratedSetWriter writer("data/");
    ASSERT_TRUE(writer.Saving()) << writer.WhyNotSaving();
    writer.Write(0, kBlock.data(), 12);
    EXPECT_EQ(ErrorOf([&] { writer.Publish(); }), stillMoving);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1))
        << "the second wait had an allowance of its own";
}

// Something that is no set being moved in stands under the ready name: the
// generated blocks are timed unsaved at once, and one line says why.
TEST_F(InWorkingFolder, StrayEntryUnderTheReadyNameLeavesTheBlocksUnsaved) {
    fs::create_directories("data");
    WriteFile("data/.data.ready", "a user's file");
    {
        GeneratedSetWriter writer("data/");
        ASSERT_TRUE(writer.Saving()) << writer.WhyNotSaving();
        writer.Write(0, kBlock.data(), 12);
        EXPECT_FALSE(writer.Publish());
        EXPECT_EQ(writer.WhyNotSaving(),
                  "The generated blocks are not saved: an entry that is no data set being moved "
                  "in stands under \".data.ready\" in the data folder \"data/\"");
    }
    EXPECT_EQ(EntryNames("data"), std::vector<std::string>{".data.ready"});
    EXPECT_EQ(ReadFile("data/.data.ready"), "a user's file");
}

// A claim is held by one holder at a time, whatever Folder it is taken
// through, and goes with its release.  It has no name that another process
// could take first: on Windows the named objects that once stood for claims
// are held by someone else here, and change nothing.
TEST_F(InWorkingFolder, ClaimIsOneHoldersAtATimeAndHasNoNameToTakeFirst) {
    OwnFolder made("claimed");
#if defined(_WIN32)
    std::vector<HANDLE> squatted;
    {
        const HANDLE folder =
            CreateFileW(L"claimed", FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(folder, INVALID_HANDLE_VALUE);
        BY_HANDLE_FILE_INFORMATION information{};
        ASSERT_NE(GetFileInformationByHandle(folder, &information), 0);
        CloseHandle(folder);
        wchar_t name[96];
        std::swprintf(name, sizeof name / sizeof name[0], L"Local\\ostrand-claim-%08lx%08lx",
                      static_cast<unsigned long>(information.nFileIndexHigh),
                      static_cast<unsigned long>(information.nFileIndexLow));
        squatted.push_back(CreateMutexW(nullptr, FALSE, name));
    }
#endif
    platform::Folder location;
    ASSERT_EQ(platform::OpenFolder(".", location), 0);
    platform::Folder again;
    ASSERT_EQ(platform::OpenOwnFolder(location, "claimed", again), 0);
    platform::Claim other;
    ASSERT_EQ(made.claim.Take(made.folder), 0);
    EXPECT_TRUE(platform::IsClaimed(other.Take(again)));
    made.claim.Release();
    EXPECT_EQ(other.Take(again), 0);
    EXPECT_TRUE(platform::IsClaimed(made.claim.Take(made.folder)));
#if defined(_WIN32)
    for (const HANDLE handle : squatted) {
        CloseHandle(handle);
    }
#endif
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
    const fs::path inside = "data/.data-1x0000000000000005.scratch";
    fs::create_directories(gone);
    WriteFile(gone / "0.cht", kBlock);
    WriteFile(gone / "1.cht", kBlock);
    OwnFolder claimed(live);
    ASSERT_EQ(claimed.claim.Take(claimed.folder), 0);
    WriteFile(live / "0.cht", kBlock);
    WriteFile(file, "a user's file");
    fs::create_directories(foreign);
    WriteFile(foreign / "0.cht", kBlock);
    WriteFile(foreign / "notes.txt", "a user's file");
    fs::create_directories(inside);
    WriteFile(inside / "7.cht", kBlock);

    RemoveLeftovers("data");

    EXPECT_FALSE(fs::exists(gone));
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_EQ(EntryNames(live), std::vector<std::string>{"0.cht"});
    EXPECT_EQ(ReadFile(file), "a user's file");
    EXPECT_EQ(EntryNames(foreign), (std::vector<std::string>{"0.cht", "notes.txt"}));
    EXPECT_EQ(EntryNames("data"), std::vector<std::string>{"a.cht"});
}

// A sweeper that opened a generator's scratch folder by its name just before
// the generator published it, and took its claim just after (the generator
// lets go of it once the folder has the data folder's name), leaves the
// published set whole.
TEST_F(InWorkingFolder, SweeperThatOpenedAScratchFolderBeforeItWasPublishedLeavesTheSet) {
    GeneratedSetWriter writer("data/");
    ASSERT_TRUE(writer.Saving()) << writer.WhyNotSaving();
    for (std::size_t n = 0; n < 16; ++n) {
        writer.Write(n, kBlock.data(), static_cast<std::int32_t>(kBlock.size()));
    }
    platform::Folder location;
    ASSERT_EQ(platform::OpenFolder(".", location), 0);
    const std::vector<std::string> names = EntryNames(".");
    const auto found = std::find_if(names.begin(), names.end(), [](const std::string& name) {
        return name.starts_with(".data-") && name.ends_with(".scratch");
    });
    ASSERT_NE(found, names.end());
    platform::Folder scratch;
    ASSERT_EQ(platform::OpenOwnFolder(location, *found, scratch), 0);

    ASSERT_TRUE(writer.Publish());
    RemoveIfLeftOver(location, *found, scratch);

    EXPECT_EQ(EntryNames("data").size(), 16u);
    EXPECT_EQ(ReadSet("data").size(), 16u);
}

// The folder as the programs name it, and another spelling of the same
// folder: on Windows its path through another drive (under Wine the Z: drive
// that shows the whole file system; elsewhere the short-name-free extended
// path), on POSIX its absolute path.
std::vector<std::string> TwoSpellings(const fs::path& folder) {
#if defined(_WIN32)
    using UnixName = char*(__cdecl*)(const wchar_t*);
    const fs::path full = fs::absolute(folder);
    std::string other = "\\\\?\\" + full.string();
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (const auto unixName = kernel != nullptr
                                  ? reinterpret_cast<UnixName>(reinterpret_cast<void*>(
                                        GetProcAddress(kernel, "wine_get_unix_file_name")))
                                  : nullptr) {
        if (char* name = unixName(full.c_str())) {
            // Wine names C: through its prefix's link "dosdevices/c:", which
            // leads to "drive_c" beside it.
            std::string unix = name;
            if (const auto at = unix.find("/dosdevices/c:/"); at != std::string::npos) {
                unix.replace(at, 15, "/drive_c/");
            }
            other = "Z:" + unix;
            std::replace(other.begin(), other.end(), '/', '\\');
            HeapFree(GetProcessHeap(), 0, name);
        }
    }
    return {folder.string() + "\\", other + "\\"};
#else
    return {folder.string() + "/", fs::absolute(folder).string() + "/"};
#endif
}

// Holds each of a few threads until all have come, or until one that cannot
// come says so.  A mutex and a condition variable rather than std::barrier:
// the MinGW build's barrier can lose the wake-up of its last arrival, and the
// waiting writer then sleeps forever (seen under Wine).
class Rendezvous {
public:
    explicit Rendezvous(int expected) : FExpected(expected) {}

    void ArriveAndWait() {
        std::unique_lock lock(FMutex);
        if (--FExpected == 0) {
            FAllCame.notify_all();
            return;
        }
        FAllCame.wait(lock, [this] { return FExpected <= 0; });
    }

    void Drop() {
        const std::lock_guard lock(FMutex);
        if (--FExpected == 0) {
            FAllCame.notify_all();
        }
    }

private:
    std::mutex FMutex;
    std::condition_variable FAllCame;
    int FExpected;
};

// Two programs save their sets into one folder at the same time, each by
// another spelling of it: one whole set ends up there, the one whose writer
// says it published it.
TEST_F(InWorkingFolder, TwoSpellingsOfOneFolderPublishOneWholeSet) {
#if defined(OSTRAND_TESTS_UNDER_USER_MODE_EMULATOR)
    GTEST_SKIP() << "threads started under a user-mode emulator can stall before they run; the "
                    "native and the Windows builds run this case";
#endif
    const std::vector<std::string> spellings = TwoSpellings("data");
    RecordProperty("spellings", spellings[0] + " " + spellings[1]);
    constexpr int kRounds = 12;
    constexpr int kBlocks = 64;
    for (int round = 1; round <= kRounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", " + spellings[1]);
        fs::remove_all("data");
        fs::create_directories("data");
        Rendezvous ready(2);
        bool published[2] = {false, false};
        std::string why[2];
        std::vector<std::thread> writers;
        for (int w = 0; w < 2; ++w) {
            writers.emplace_back([&, w] {
                bool arrived = false;
                try {
                    GeneratedSetWriter writer(spellings[static_cast<std::size_t>(w)]);
                    why[w] = writer.WhyNotSaving();
                    const std::string bytes(12, static_cast<char>('a' + w));
                    for (int n = 0; n < kBlocks && writer.Saving(); ++n) {
                        writer.Write(static_cast<std::size_t>(n), bytes.data(), 12);
                    }
                    arrived = true;
                    ready.ArriveAndWait();
                    published[w] = writer.Saving() && writer.Publish();
                } catch (const std::exception& error) {
                    why[w] = error.what();
                    if (!arrived) {
                        ready.Drop();
                    }
                }
            });
        }
        for (std::thread& writer : writers) {
            writer.join();
        }
        ASSERT_EQ(why[0] + why[1], "");
        const std::vector<std::string> names = EntryNames("data");
        ASSERT_EQ(names.size(), static_cast<std::size_t>(kBlocks));
        const std::string first = ReadFile("data/0.cht");
        ASSERT_EQ(first.size(), 12u);
        for (const std::string& name : names) {
            ASSERT_EQ(ReadFile("data/" + name), first) << name << " is of the other set";
        }
        const int winner = first[0] - 'a';
        EXPECT_TRUE(published[winner]);
        EXPECT_FALSE(published[1 - winner]);
    }
}

#if !defined(_WIN32)
// A data folder that another user can write is never written into: the set
// is not saved, and the line says why.  Read, it is taken as it stands.
TEST_F(InWorkingFolder, FolderThatOthersCanWriteIsNotWrittenInto) {
    fs::create_directories("data");
    fs::permissions("data", fs::perms::all);
    GeneratedSetWriter writer("data/");
    EXPECT_FALSE(writer.Saving());
    EXPECT_EQ(writer.WhyNotSaving(),
              "The generated blocks are not saved: another user can write the data folder "
              "\"data/\"");
    EXPECT_EQ(EntryNames("data"), std::vector<std::string>{});

    WriteFile("data/a.cht", "a block");
    EXPECT_EQ(ReadSet("data"), std::vector<std::string>{"a block"});
}

// A link to the data folder is followed only when this user (or the
// administrator) made it; one of another user's leaves the set unsaved.
TEST_F(InWorkingFolder, LinkOfAnotherUserIsNotFollowedToWrite) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving a link to another user needs root";
    }
    fs::create_directories("target");
    fs::create_directory_symlink("target", "data");
    ASSERT_EQ(lchown("data", 65534, 65534), 0);
    GeneratedSetWriter writer("data/");
    EXPECT_FALSE(writer.Saving());
    EXPECT_EQ(writer.WhyNotSaving(),
              "The generated blocks are not saved: the data folder \"data/\" is reached through "
              "a link that belongs to another user");
    EXPECT_EQ(EntryNames("target"), std::vector<std::string>{});

    ASSERT_EQ(lchown("data", 0, 0), 0);
    GeneratedSetWriter own("data/");
    EXPECT_TRUE(own.Saving()) << own.WhyNotSaving();
}

// An entry that is no regular file is refused by what its name is, before
// anything opens it: opening a device can have effects of its own (a tape
// rewinds), and a FIFO's other end sees the open.
TEST_F(InWorkingFolder, EntryThatIsNoRegularFileIsNeverOpened) {
    fs::create_directories("data");
    ASSERT_EQ(mkfifo("data/x.cht", 0600), 0);
    fs::create_symlink("x.cht", "data/y.cht");
    const int events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(events, 0);
    ASSERT_GE(inotify_add_watch(events, "data/x.cht", IN_OPEN), 0);
    for (const char* name : {"data/x.cht", "data/y.cht"}) {
        SCOPED_TRACE(name);
        try {
            ReadDataFile(name);
            FAIL() << "no error raised";
        } catch (const EFileError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot open data file \"" + std::string(name) + "\": not a regular file");
        }
    }
    alignas(inotify_event) char buffer[4096];
    EXPECT_LT(read(events, buffer, sizeof buffer), 0) << "the FIFO was opened";
    close(events);
}

// No moment in which another user may open a scratch folder: it keeps its
// private permissions until it has the data folder's name, and a run that
// loses that rename moves it in still private.  The folder's own events show
// the order: no change of its permissions before it leaves its scratch name.
TEST_F(InWorkingFolder, ScratchFolderStaysPrivateUntilItIsTheDataFolder) {
    for (const bool loses : {false, true}) {
        SCOPED_TRACE(loses ? "losing the rename" : "winning it");
        fs::remove_all("data");
        GeneratedSetWriter writer("data/");
        ASSERT_TRUE(writer.Saving()) << writer.WhyNotSaving();
        writer.Write(0, kBlock.data(), 12);
        const std::vector<std::string> names = EntryNames(".");
        ASSERT_EQ(names.size(), 1u);
        const int events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(events, 0);
        ASSERT_GE(inotify_add_watch(events, names[0].c_str(), IN_ATTRIB | IN_MOVE_SELF), 0);
        if (loses) {
            fs::create_directories("data");
            WriteFile("data/winner.cht", "the winner's block");
        }
        EXPECT_EQ(writer.Publish(), !loses);
        std::vector<std::uint32_t> seen;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(events, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                seen.push_back(event->mask & (IN_ATTRIB | IN_MOVE_SELF));
                at += sizeof(inotify_event) + event->len;
            }
        }
        close(events);
        const auto moved = std::find(seen.begin(), seen.end(), IN_MOVE_SELF);
        ASSERT_NE(moved, seen.end());
        EXPECT_EQ(std::count(seen.begin(), moved, IN_ATTRIB), 0)
            << "the permissions changed before the folder left its scratch name";
    }
}

// The scratch folder is this user's alone, and the published folder has the
// permissions of any new folder.
TEST_F(InWorkingFolder, ScratchFolderIsPrivateUntilItIsPublished) {
    GeneratedSetWriter writer("data/");
    ASSERT_TRUE(writer.Saving());
    writer.Write(0, kBlock.data(), 12);
    std::vector<std::string> names = EntryNames(".");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(fs::status(names[0]).permissions() & fs::perms::all, fs::perms::owner_all);
    ASSERT_TRUE(writer.Publish());
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(static_cast<mode_t>(fs::status("data").permissions() & fs::perms::all), 0777 & ~mask);
}
#endif

} // namespace
} // namespace harness::data_folder
