// SPDX-License-Identifier: MIT
// Another user of the machine against the person who runs the programs: a
// data folder that someone else can write, a link of someone else's, a
// scratch folder swapped for a link while it is written, and a reader who
// holds a lock on the data folder.  The run never writes, removes or waits
// where that user steers it, and ends with exit code 0 and one line saying
// why the set is not saved.
#include "FaultFixture.hpp"
#include "ProgramUnderTest.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harness::process_tests {
namespace {

namespace fs = std::filesystem;

const std::string kNotSavedForWriters =
    "The generated blocks are not saved: another user can write the data folder "
    "\"./TovelaPerfTestData/\"";
const std::string kNotSavedForLink =
    "The generated blocks are not saved: the data folder \"./TovelaPerfTestData/\" is reached "
    "through a link that belongs to another user";

// The report of a run whose blocks are made and timed but not saved, and the
// one line that says why.
Lines NotSavedReport(const std::string& line) {
    return ReportHeadPatterns(kPassedReferenceTest, kSeparator) + Lines{Literal(line)} +
           PerformanceReportPatterns(kSeparator) +
           Lines{"", Literal("Finished. Press ENTER to exit...")};
}

// A user of the machine made for one test and removed after it, so that
// runs of the test at the same time never share one.
class TestUser {
public:
    explicit TestUser(const std::string& role) {
        FName = "ostr-" + role + "-" + std::to_string(getpid());
        // useradd refuses while another holds the user database's lock.
        for (int attempt = 0; attempt < 50 && getpwnam(FName.c_str()) == nullptr; ++attempt) {
            ChildOptions add;
            add.command = {"useradd",      "--system", "--no-create-home",
                           "--user-group", "--shell",  "/usr/sbin/nologin",
                           FName};
            add.workingFolder = "/";
            const ChildResult added = RunChild(add);
            if (added.exitCode != 0) {
                FError = added.errorOutput;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        if (const passwd* user = getpwnam(FName.c_str())) {
            FUid = user->pw_uid;
            FGid = user->pw_gid;
        }
    }
    ~TestUser() {
        if (FUid != 0) {
            for (int attempt = 0; attempt < 50 && getpwnam(FName.c_str()) != nullptr; ++attempt) {
                ChildOptions remove;
                remove.command = {"userdel", FName};
                remove.workingFolder = "/";
                if (RunChild(remove).exitCode != 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }
        }
    }
    TestUser(const TestUser&) = delete;
    TestUser& operator=(const TestUser&) = delete;

    bool Made() const { return FUid != 0; }
    const std::string& WhyNotMade() const { return FError; }
    uid_t Uid() const { return FUid; }
    gid_t Gid() const { return FGid; }

    // The command words that run what follows as this user.
    std::vector<std::string> AsThisUser() const {
        return {"setpriv", "--reuid=" + std::to_string(FUid), "--regid=" + std::to_string(FGid),
                "--clear-groups"};
    }

private:
    std::string FName;
    std::string FError;
    uid_t FUid = 0;
    gid_t FGid = 0;
};

void ChangeOwner(const fs::path& path, const TestUser& user) {
    ASSERT_EQ(lchown(path.c_str(), user.Uid(), user.Gid()), 0) << path << ": " << strerror(errno);
}

// The intruder: a process of another user that watches the shared data
// folder, and once a scratch folder of the runner's has `after` files,
// renames it away and puts a link to `target` in its place.
class ScratchSwapper {
    static void Say(int fd, const std::string& line) {
        if (write(fd, line.data(), line.size()) < 0) {
            _exit(7);
        }
    }

public:
    ScratchSwapper(const TestUser& intruder, const fs::path& watched, const fs::path& target,
                   int after) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(FReport) != 0) {
            return;
        }
        FPid = fork();
        if (FPid == 0) {
            close(ready[0]);
            close(FReport[0]);
            if (setgroups(0, nullptr) != 0 ||
                setresgid(intruder.Gid(), intruder.Gid(), intruder.Gid()) != 0 ||
                setresuid(intruder.Uid(), intruder.Uid(), intruder.Uid()) != 0) {
                _exit(3);
            }
            _exit(Watch(ready[1], FReport[1], watched, target, after));
        }
        close(ready[1]);
        close(FReport[1]);
        char byte = 0;
        FWatching = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~ScratchSwapper() {
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        close(FReport[0]);
    }
    ScratchSwapper(const ScratchSwapper&) = delete;
    ScratchSwapper& operator=(const ScratchSwapper&) = delete;

    bool Watching() const { return FWatching; }

    // What it did: "swapped NAME", or nothing.
    std::string Report() {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
        FPid = -1;
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = read(FReport[0], buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

private:
    static int Watch(int ready, int report, const fs::path& watched, const fs::path& target,
                     int after) {
        const int events = inotify_init1(IN_CLOEXEC);
        if (events < 0 || inotify_add_watch(events, watched.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
            return 4;
        }
        if (write(ready, "r", 1) != 1) {
            return 5;
        }
        std::string scratch;
        int scratchWatch = -1;
        int written = 0;
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t n = read(events, buffer, sizeof buffer);
            if (n <= 0) {
                return 6;
            }
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                at += sizeof(inotify_event) + event->len;
                const std::string name = event->len > 0 ? event->name : "";
                if (scratchWatch < 0 && event->wd != scratchWatch &&
                    name.find(".scratch") != std::string::npos) {
                    scratch = name;
                    // Where its permissions let the intruder in, it counts
                    // the files as they are written.
                    scratchWatch =
                        inotify_add_watch(events, (watched / name).c_str(), IN_CLOSE_WRITE);
                    if (scratchWatch < 0) {
                        Say(report, "cannot watch " + name + "\n");
                        return 0;
                    }
                } else if (scratchWatch >= 0 && event->wd == scratchWatch &&
                           (event->mask & IN_CLOSE_WRITE) != 0 && ++written == after) {
                    const fs::path path = watched / scratch;
                    if (rename(path.c_str(), (watched / "moved-away").c_str()) != 0 ||
                        symlink(target.c_str(), path.c_str()) != 0) {
                        Say(report, "cannot swap " + scratch + "\n");
                        return 0;
                    }
                    Say(report, "swapped " + scratch + "\n");
                    return 0;
                }
            }
        }
    }

    pid_t FPid = -1;
    int FReport[2] = {-1, -1};
    bool FWatching = false;
};

class AnotherUser : public HarnessUnderFault {
protected:
    void SetUp() override {
        HarnessUnderFault::SetUp();
        // Others may look into the working folder, as into /tmp.
        fs::permissions(work_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
    }

    // Generated blocks of the runner's own, saved earlier in a folder of
    // its own.
    static void PutOwnSet(const fs::path& folder) {
        fs::create_directories(folder);
        for (int n = 0; n < kGeneratedBlocks; ++n) {
            WriteFile(folder / (std::to_string(n) + ".cht"),
                      std::string(static_cast<std::size_t>(12 + n), static_cast<char>(n % 255)));
        }
    }
};

// Two users of their own, made for the test: the runner, who runs the
// program, and the intruder, who swaps the runner's scratch folder for a
// link while the run writes it.  Making users needs root, and a child forked
// by the test can stall under a user-mode emulator: the cases are skipped
// there.
class RunnerAndIntruder : public AnotherUser {
protected:
    void SetUp() override {
        AnotherUser::SetUp();
        if (geteuid() != 0) {
            GTEST_SKIP() << "making the runner and the intruder as two users of their own needs "
                            "root";
        }
        if (ProgramCommand().size() > 1) {
            GTEST_SKIP() << "under a user-mode emulator a child forked by the test can stall "
                            "before it runs; the native build runs this case";
        }
        runner_.emplace("run");
        intruder_.emplace("int");
        if (!runner_->Made() || !intruder_->Made()) {
            GTEST_SKIP() << "useradd could not make the two users: " << runner_->WhyNotMade()
                         << intruder_->WhyNotMade();
        }
    }

    void TearDown() override {
        intruder_.reset();
        runner_.reset();
        AnotherUser::TearDown();
    }

    struct SwappedRun {
        ChildResult run;
        // What the intruder did: "swapped NAME", or nothing.
        std::string swapped;
    };

    // Runs the program as the runner in `folder`, while the intruder watches
    // `watched` and swaps the runner's scratch folder there for a link to
    // `target` once it holds 8 files; nothing when the intruder cannot watch.
    std::optional<SwappedRun> RunWhileTheIntruderSwaps(const fs::path& folder,
                                                       const fs::path& watched,
                                                       const fs::path& target) {
        ScratchSwapper swapper(*intruder_, watched, target, 8);
        if (!swapper.Watching()) {
            ADD_FAILURE() << "the intruder cannot watch " << watched;
            return std::nullopt;
        }
        ChildOptions options = Options();
        options.command = runner_->AsThisUser();
        options.command.insert(options.command.end(), ProgramCommand().begin(),
                               ProgramCommand().end());
        options.workingFolder = folder;
        options.deadline = std::chrono::seconds(60);
        SwappedRun result{RunChild(options), ""};
        result.swapped = swapper.Report();
        return result;
    }

    std::optional<TestUser> runner_;
    std::optional<TestUser> intruder_;
};

// Fault: another user owns a writable data folder where the runner starts
// (as one made in /tmp by someone else), and swaps the runner's scratch
// folder for a link to the runner's own data folder elsewhere once a few
// files are in.  Earlier, the run then failed and its clean-up removed the
// runner's own files through the link.  Now it never writes into that
// folder: the blocks are timed unsaved, one line says why, and everything of
// the runner's stays.
TEST_F(RunnerAndIntruder, SwappingTheScratchFolderForALinkRemovesNothingOfTheRunners) {
    const TestUser& runner = *runner_;
    const TestUser& intruder = *intruder_;
    const fs::path home = work_ / "home";
    const fs::path own = home / "bench" / kDataFolder;
    PutOwnSet(own);
    for (const fs::path& path : {home, home / "bench", own}) {
        ChangeOwner(path, runner);
    }
    for (const auto& entry : fs::directory_iterator(own)) {
        ChangeOwner(entry.path(), runner);
    }
    // A folder that everyone may add to, as /tmp, with the intruder's data
    // folder in it.
    const fs::path shared = work_ / "shared";
    fs::create_directories(shared / kDataFolder);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(shared / kDataFolder, fs::perms::all);
    ChangeOwner(shared / kDataFolder, intruder);
    const FolderSnapshot ownBefore = SnapshotOf(own);
    ASSERT_EQ(ownBefore.size(), static_cast<std::size_t>(kGeneratedBlocks));

    const std::optional<SwappedRun> swap =
        RunWhileTheIntruderSwaps(shared, shared / kDataFolder, own);
    ASSERT_TRUE(swap.has_value());
    RecordProperty("intruder", swap->swapped.empty() ? "found no scratch folder" : swap->swapped);

    ExpectEndedNormally(swap->run);
    ExpectReport(swap->run, NotSavedReport(kNotSavedForWriters), 0);
    EXPECT_EQ(SnapshotOf(own), ownBefore) << "the intruder said: " << swap->swapped;
    EXPECT_EQ(SnapshotOf(shared / kDataFolder), FolderSnapshot{});
}

// Fault: a folder of the runner's that an access control list lets another
// user write (and that its group bits, the list's mask, showed as the
// runner's own) was taken for one that only the runner can change: the
// other user swapped the scratch folder for a link, and the run renamed that
// link to the data folder and ended well.  Now the list is read: nothing is
// made there, one line says why, and the runner's own set elsewhere stays.
TEST_F(RunnerAndIntruder, FolderSharedThroughAnAccessListIsNotWrittenInto) {
    const TestUser& runner = *runner_;
    const TestUser& intruder = *intruder_;
    const fs::path own = work_ / "home" / kDataFolder;
    PutOwnSet(own);
    for (const fs::path& path : {own.parent_path(), own}) {
        ChangeOwner(path, runner);
    }
    const fs::path shared = work_ / "shared";
    fs::create_directories(shared);
    ChangeOwner(shared, runner);
    const std::string other = std::to_string(intruder.Uid());
    ChildOptions acl;
    acl.command = {"setfacl", "-m", "u:" + other + ":rwx,d:u:" + other + ":rwx", shared.string()};
    acl.workingFolder = "/";
    if (RunChild(acl).exitCode != 0) {
        GTEST_SKIP() << "setfacl is missing, or the file system keeps no lists";
    }
    const FolderSnapshot ownBefore = SnapshotOf(own);

    const std::optional<SwappedRun> swap = RunWhileTheIntruderSwaps(shared, shared, own);
    ASSERT_TRUE(swap.has_value());

    ExpectEndedNormally(swap->run);
    ExpectReport(swap->run,
                 NotSavedReport("The generated blocks are not saved: another user can write the "
                                "folder \".\" that would hold the data folder"),
                 0);
    EXPECT_EQ(swap->swapped, "");
    EXPECT_EQ(SnapshotOf(own), ownBefore);
    EXPECT_EQ(SnapshotOf(shared), FolderSnapshot{});
}

// Fault: a data folder that another user can write is written into.  Now the
// set is not saved there, one line says why, and the run ends well; a link
// that user planted under a name the run might write stays as it was, and
// so does what it points to.
TEST_F(AnotherUser, FolderThatAnotherUserCanWriteIsNotWrittenInto) {
    fs::create_directory(DataFolder());
    fs::permissions(DataFolder(), fs::perms::all);
    WriteFile(work_ / "victim.txt", "the runner's own file\n");
    if (geteuid() == 0) {
        const fs::path planted = DataFolder() / ".TovelaPerfTestData.ready";
        fs::create_symlink(work_ / "victim.txt", planted);
        ASSERT_EQ(lchown(planted.c_str(), 65534, 65534), 0);
    }
    const FolderSnapshot before = SnapshotOf(work_);

    ExpectReport(Run(), NotSavedReport(kNotSavedForWriters), 0);
    EXPECT_EQ(SnapshotOf(work_), before);
}

// Fault: a folder of another user's whose mover ended part way (118 files
// in, the rest under the ready name) was loaded as it stood by root and by
// any other user, with exit code 0.  Now such a run times generated blocks
// of its own, saves nothing, says so in one line, and leaves the other
// user's folder as it was.
TEST_F(AnotherUser, PartOfAnotherUsersSetIsNeverTaken) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving the data folder to another user needs root";
    }
    const fs::path ready = DataFolder() / ".TovelaPerfTestData.ready";
    fs::create_directories(ready);
    for (int n = 0; n < kGeneratedBlocks; ++n) {
        WriteFile((n < 118 ? DataFolder() : ready) / (std::to_string(n) + ".cht"),
                  std::string(12, static_cast<char>(n)));
    }
    ASSERT_EQ(chown(ready.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(DataFolder().c_str(), 65534, 65534), 0);
    const FolderSnapshot before = SnapshotOf(work_);

    ExpectReport(Run(),
                 NotSavedReport("The generated blocks are not saved: the data folder "
                                "\"./TovelaPerfTestData/\" of another user holds a data "
                                "set that is not complete"),
                 0);
    EXPECT_EQ(SnapshotOf(work_), before);
}

// Fault: as root, a link planted by another user in a folder that everyone
// may add to (as /tmp) made the run write its 256 files wherever it
// pointed, system folders included.  Now the link is not followed to write.
TEST_F(AnotherUser, PlantedLinkLeadsRootsRunNowhere) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "the planted link matters to root's run; this test runs as another user";
    }
    fs::permissions(work_, fs::perms::all | fs::perms::sticky_bit);
    const fs::path system = work_ / "system";
    fs::create_directory(system);
    WriteFile(system / "settings.conf", "the system's\n");
    fs::create_directory_symlink(system, DataFolder());
    ASSERT_EQ(lchown(DataFolder().c_str(), 65534, 65534), 0);
    const FolderSnapshot before = SnapshotOf(work_);

    ExpectReport(Run(), NotSavedReport(kNotSavedForLink), 0);
    EXPECT_EQ(SnapshotOf(work_), before);
    EXPECT_EQ(SnapshotOf(system).size(), 1u);
}

// Fault: anyone who can read the data folder could take its lock, and every
// run then waited for half a minute and failed.  Now a run takes no lock that
// a reader can hold: it comes to its end while the lock is still held, on
// the folder and on its parent, whether it loads the folder's set, moves its
// own set into the folder, or makes the folder.
struct HeldFolder {
    const char* name;
    bool exists;
    bool holdsData;
};

void PrintTo(const HeldFolder& folder, std::ostream* out) {
    *out << folder.name;
}

class ReaderHoldsTheLock : public AnotherUser, public testing::WithParamInterface<HeldFolder> {};

// Holds an exclusive lock on a folder, as `flock -x FOLDER sleep` does.
class HeldLock {
public:
    explicit HeldLock(const fs::path& folder)
        : FDescriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        FHeld = FDescriptor >= 0 && flock(FDescriptor, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldLock() {
        if (FDescriptor >= 0) {
            close(FDescriptor);
        }
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool Held() const { return FHeld; }

private:
    int FDescriptor;
    bool FHeld = false;
};

TEST_P(ReaderHoldsTheLock, RunEndsWhileTheLockIsHeld) {
    if (GetParam().exists) {
        if (GetParam().holdsData) {
            PutDataFiles();
        } else {
            fs::create_directory(DataFolder());
        }
    }
    {
        const HeldLock parent(work_);
        ASSERT_TRUE(parent.Held());
        std::unique_ptr<HeldLock> folder;
        if (GetParam().exists) {
            folder = std::make_unique<HeldLock>(DataFolder());
            ASSERT_TRUE(folder->Held());
        }
        ExpectReport(Run(), WholeReport(), 0);
    }
    if (GetParam().holdsData) {
        ExpectNextRunWorksOnWhatIsThere();
    } else {
        EXPECT_EQ(WhyNotOneGeneratedSet(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, ReaderHoldsTheLock,
                         testing::Values(HeldFolder{"WithDataFiles", true, true},
                                         HeldFolder{"WithoutDataFiles", true, false},
                                         HeldFolder{"Missing", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace harness::process_tests
