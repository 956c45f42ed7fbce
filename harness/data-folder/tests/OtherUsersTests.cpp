// SPDX-License-Identifier: MIT
// Other users of the machine: who may write a folder as the system grants it
// (access control lists and groups included), folders of another user's read
// only when no set of theirs is on its way in, their links never followed,
// scratch names swept only where nobody else can make entries, and nothing
// read that a file system of another user's answers, or never answers.
#if !defined(_WIN32)
#include "DataFolder.hpp"
#include "DataFolderPlatform.hpp"
#include "HarnessErrors.hpp"
#include "TestFiles.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harness::data_folder {
namespace {

namespace fs = std::filesystem;

using testing_support::EntryNames;
using testing_support::ReadFile;
using testing_support::WriteFile;

// The user and group that no test runs as.
constexpr uid_t kNobody = 65534;

class AmongOtherUsers : public ::testing::Test {
private:
    testing_support::TemporaryWorkingFolder FFolder{"datafolder-users"};
};

class AsRoot : public AmongOtherUsers {
protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "giving files to another user needs root";
        }
    }
};

// Runs setfacl; false when the tool or the file system has no lists.
bool SetAccessList(const fs::path& path, const std::string& entries) {
    const std::string command =
        "setfacl -m '" + entries + "' '" + path.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

void PutBlocks(const fs::path& folder, int from, int to) {
    for (int n = from; n < to; ++n) {
        WriteFile(folder / (std::to_string(n) + ".cht"), std::string(12, static_cast<char>(n)));
    }
}

// --- Writers as the system grants them ---------------------------------------

struct AccessListCase {
    const char* what;
    const char* folder; // where the list is set: the data folder, or its parent
    const char* entries;
    std::string whyNotSaving; // empty: the set is saved
};

void PrintTo(const AccessListCase& c, std::ostream* out) {
    *out << c.what;
}

class AccessList : public AmongOtherUsers, public ::testing::WithParamInterface<AccessListCase> {};

// Under an access control list the group bits are only its mask: what the
// list grants to another user or group decides, each entry within the mask.
TEST_P(AccessList, DecidesWhetherTheSetIsSaved) {
    fs::create_directories("data");
    fs::permissions("data", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    if (!SetAccessList(GetParam().folder, GetParam().entries)) {
        GTEST_SKIP() << "setfacl is missing, or the file system keeps no lists";
    }
    if (std::string(GetParam().folder) == ".") {
        fs::remove("data");
    }
    {
        GeneratedSetWriter writer("data/");
        EXPECT_EQ(writer.WhyNotSaving(), GetParam().whyNotSaving);
        if (writer.Saving()) {
            writer.Write(0, "twelve bytes", 12);
            EXPECT_TRUE(writer.Publish());
        }
    }
    const bool saved = GetParam().whyNotSaving.empty();
    EXPECT_EQ(fs::exists("data/0.cht"), saved);
}

const std::string kOthersWriteTheFolder =
    "The generated blocks are not saved: another user can write the data folder \"data/\"";

INSTANTIATE_TEST_SUITE_P(
    , AccessList,
    ::testing::Values(
        AccessListCase{"NamedUserOnTheDataFolder", "data", "u:65534:rwx", kOthersWriteTheFolder},
        AccessListCase{"NamedGroupOnTheDataFolder", "data", "g:65534:rwx", kOthersWriteTheFolder},
        AccessListCase{"NamedUserMaskedToReading", "data", "u:65534:rwx,m::r-x", ""},
        AccessListCase{"NamedUserWhoMayOnlyRead", "data", "u:65534:r-x", ""},
        AccessListCase{"NamedUserOnTheParentOfAMissingFolder", ".", "u:65534:rwx",
                       "The generated blocks are not saved: another user can write the folder "
                       "\".\" that would hold the data folder"}),
    [](const auto& info) { return std::string(info.param.what); });

// A user made for one test and removed after it, whose primary group is the
// runner's own.
class UserInOwnGroup {
public:
    UserInOwnGroup() : FName("ostr-grp-" + std::to_string(getpid())) {
        const std::string add = "useradd --system --no-create-home --shell /usr/sbin/nologin -g " +
                                std::to_string(getegid()) + " " + FName + " >/dev/null 2>&1";
        // useradd refuses while another holds the user database's lock.
        for (int attempt = 0; attempt < 50 && getpwnam(FName.c_str()) == nullptr; ++attempt) {
            if (std::system(add.c_str()) != 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }
    ~UserInOwnGroup() {
        const std::string remove = "userdel " + FName + " >/dev/null 2>&1";
        for (int attempt = 0; attempt < 50 && getpwnam(FName.c_str()) != nullptr; ++attempt) {
            if (std::system(remove.c_str()) != 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }
    UserInOwnGroup(const UserInOwnGroup&) = delete;
    UserInOwnGroup& operator=(const UserInOwnGroup&) = delete;
    bool Made() const { return getpwnam(FName.c_str()) != nullptr; }

private:
    std::string FName;
};

// A group of the runner's name that lists no member is the runner's alone
// only while no other user has it as the primary group: such a user can
// change a folder that the group may write.
TEST_F(AsRoot, GroupThatIsAnotherUsersPrimaryGroupIsNotPrivate) {
    fs::create_directories("data");
    fs::permissions("data", fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                                fs::perms::others_exec);
    {
        const GeneratedSetWriter alone("data/");
        EXPECT_TRUE(alone.Saving()) << alone.WhyNotSaving();
    }
    const UserInOwnGroup member;
    if (!member.Made()) {
        GTEST_SKIP() << "useradd could not make a user";
    }
    const GeneratedSetWriter shared("data/");
    EXPECT_EQ(shared.WhyNotSaving(), kOthersWriteTheFolder);
}

// --- Folders of another user's -------------------------------------------------

// Reads the folder's data files as the programs do, with `during` run
// between the listing and the reading.
struct ReadResult {
    ReadOutcome outcome;
    std::size_t files = 0;
};

ReadResult ReadWith(const std::string& folder, const std::function<void()>& during) {
    ReadResult result;
    result.outcome = ReadPublishedSet(folder, [&] {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (HasDataFileName(entry.path().filename())) {
                names.push_back(entry.path());
            }
        }
        during();
        for (const fs::path& name : names) {
            ReadDataFile(name);
        }
        result.files = names.size();
        return !names.empty();
    });
    return result;
}

struct ForeignCase {
    const char* what;
    bool partOfASetUnderTheReadyName; // a mover of that user's ended part way
    std::function<void()> during;
    ReadOutcome expected;
};

void PrintTo(const ForeignCase& c, std::ostream* out) {
    *out << c.what;
}

class ForeignFolder : public AsRoot, public ::testing::WithParamInterface<ForeignCase> {};

// This run can neither finish another user's move nor tell whether its mover
// lives: it takes the files only when nothing stood under the ready name
// before and after it read them, and the files stayed the same.  What it
// found stays as it was.
TEST_P(ForeignFolder, IsTakenOnlyWhenNoSetIsOnItsWayIn) {
    fs::create_directories("data");
    PutBlocks("data", 0, 118);
    if (GetParam().partOfASetUnderTheReadyName) {
        fs::create_directories("data/.data.ready");
        PutBlocks("data/.data.ready", 118, 256);
        ASSERT_EQ(chown("data/.data.ready", kNobody, kNobody), 0);
    }
    ASSERT_EQ(chown("data", kNobody, kNobody), 0);
    const std::vector<std::string> before = EntryNames("data");

    const ReadResult read = ReadWith("data", GetParam().during);
    EXPECT_EQ(read.outcome, GetParam().expected);
    EXPECT_EQ(EntryNames("data").size(),
              before.size() + (GetParam().expected == ReadOutcome::NotWhole &&
                                       !GetParam().partOfASetUnderTheReadyName
                                   ? 1u
                                   : 0u));
    if (GetParam().partOfASetUnderTheReadyName) {
        EXPECT_EQ(EntryNames("data/.data.ready").size(), 138u) << "another user's move was touched";
    }
}

INSTANTIATE_TEST_SUITE_P(
    , ForeignFolder,
    ::testing::Values(ForeignCase{"WholeSet", false, [] {}, ReadOutcome::Loaded},
                      ForeignCase{"MoveEndedPartWay", true, [] {}, ReadOutcome::NotWhole},
                      ForeignCase{"MoveStartedWhileReading", false,
                                  [] { fs::create_directories("data/.data.ready"); },
                                  ReadOutcome::NotWhole},
                      ForeignCase{"FileAddedWhileReading", false,
                                  [] { WriteFile("data/200.cht", "one more block"); },
                                  ReadOutcome::NotWhole}),
    [](const auto& info) { return std::string(info.param.what); });

// The line of a run that times its own blocks beside another user's partial
// set, and of one that does not save into another user's folder.
TEST_F(AsRoot, FolderOfAnotherUserIsNamedAsSuchWhenTheSetIsNotSaved) {
    fs::create_directories("data/.data.ready");
    ASSERT_EQ(chown("data", kNobody, kNobody), 0);
    EXPECT_EQ(NotWholeLine("data"), "The generated blocks are not saved: the data folder "
                                    "\"data/\" of another user holds a data set that is not "
                                    "complete");
    const GeneratedSetWriter writer("data");
    EXPECT_EQ(writer.WhyNotSaving(),
              "The generated blocks are not saved: the data folder \"data/\" belongs to another "
              "user");
}

// A link of another user's is not followed when a data file is read: as
// root it could lead to any file of the system.  A link of this user's is.
TEST_F(AsRoot, LinkOfAnotherUserIsNotFollowedToRead) {
    fs::create_directories("data");
    WriteFile("secret", "root's own");
    fs::create_symlink("../secret", "data/0.cht");
    fs::create_symlink("../secret", "data/1.cht");
    ASSERT_EQ(lchown("data/0.cht", kNobody, kNobody), 0);
    try {
        ReadDataFile("data/0.cht");
        FAIL() << "the link was followed";
    } catch (const EFileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open data file \"data/0.cht\": it is reached through a link that "
                  "belongs to another user");
    }
    EXPECT_EQ(ReadDataFile("data/1.cht").Size, 10);
}

// --- Mounts ------------------------------------------------------------------

// A bind mount for one test, undone after it; Made() is false where this
// process may not mount.
class BindMount {
public:
    BindMount(const fs::path& source, const fs::path& target)
        : FTarget(target),
          FMade(mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0) {}
    ~BindMount() {
        if (FMade) {
            umount2(FTarget.c_str(), MNT_DETACH);
        }
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    bool Made() const { return FMade; }

private:
    fs::path FTarget;
    bool FMade;
};

// A data file where a file system is mounted is refused by its name, before
// anything opens it: behind it may be a file system of another user's whose
// read never returns.  A mount of a file of the same file system stands for
// one here; the file behind it is never opened.
TEST_F(AsRoot, DataFileWhereAFileSystemIsMountedIsNeverOpened) {
    fs::create_directories("data");
    WriteFile("elsewhere.cht", "mounted over");
    WriteFile("data/0.cht", "plain block");
    WriteFile("data/1.cht", "plain block");
    const BindMount mounted(fs::absolute("elsewhere.cht"), fs::absolute("data/0.cht"));
    if (!mounted.Made()) {
        GTEST_SKIP() << "this process may not mount";
    }
    const int events = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(events, 0);
    ASSERT_GE(inotify_add_watch(events, "elsewhere.cht", IN_OPEN), 0);
    try {
        ReadDataFile("data/0.cht");
        FAIL() << "the file behind the mount was read";
    } catch (const EFileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open data file \"data/0.cht\": a file system is mounted there");
    }
    alignas(inotify_event) char buffer[4096];
    EXPECT_LT(read(events, buffer, sizeof buffer), 0) << "the mounted file was opened";
    close(events);
    EXPECT_EQ(ReadDataFile("data/1.cht").Size, 11);
}

// A user's file system (FUSE) of another user's, mounted for one test, that
// never answers: nobody reads its requests, so each waits for ever, until
// Abort() ends the connection and fails them.  Made() is false where this
// process may not mount one.
class SilentFileSystem {
public:
    SilentFileSystem(const fs::path& target, bool folder) : FTarget(target) {
        FDevice = open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (FDevice < 0) {
            return;
        }
        const std::string options = "fd=" + std::to_string(FDevice) +
                                    (folder ? ",rootmode=40755" : ",rootmode=100644") +
                                    ",user_id=" + std::to_string(kNobody) +
                                    ",group_id=" + std::to_string(kNobody) + ",allow_other";
        FMade = mount("silent", target.c_str(), "fuse.silent", MS_NOSUID | MS_NODEV,
                      options.c_str()) == 0;
    }
    ~SilentFileSystem() {
        Abort();
        if (FMade) {
            umount2(FTarget.c_str(), MNT_DETACH);
        }
    }
    SilentFileSystem(const SilentFileSystem&) = delete;
    SilentFileSystem& operator=(const SilentFileSystem&) = delete;
    bool Made() const { return FMade; }
    void Abort() {
        const std::lock_guard lock(FMutex);
        if (FDevice >= 0) {
            close(FDevice);
            FDevice = -1;
        }
    }

private:
    fs::path FTarget;
    std::mutex FMutex;
    int FDevice = -1;
    bool FMade = false;
};

// Runs `work`, ending the file system's connection if it has not returned
// within a few seconds, so that a run that would hang fails instead; true
// when it returned without that.
bool ReturnsInTime(SilentFileSystem& silent, const std::function<void()>& work) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool aborted = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, std::chrono::seconds(3), [&] { return done; })) {
            aborted = true;
            silent.Abort();
        }
    });
    try {
        work();
    } catch (const std::exception&) {
        // What it raised is the caller's to check, through `work`.
    }
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    return !aborted;
}

// Cases whose hang, should the code under test hang, a second thread ends.
class WithAWatchdog : public AsRoot {
protected:
    void SetUp() override {
#if defined(OSTRAND_TESTS_UNDER_USER_MODE_EMULATOR)
        GTEST_SKIP() << "threads started under a user-mode emulator can stall before they run; "
                        "the native builds run this case";
#endif
        AsRoot::SetUp();
    }
};

// A data folder that is another user's file system is never opened: the run
// times its own blocks, unsaved, and says why.  A data file where such a file
// system is mounted is refused by its name.
TEST_F(WithAWatchdog, FileSystemOfAnotherUserThatNeverAnswersHangsNoRun) {
    fs::create_directories("data");
    ASSERT_EQ(chown("data", kNobody, kNobody), 0);
    SilentFileSystem silent(fs::absolute("data"), true);
    if (!silent.Made()) {
        GTEST_SKIP() << "this process may not mount a user's file system: " << std::strerror(errno);
    }
    bool read = false;
    ReadOutcome outcome = ReadOutcome::Loaded;
    std::string line;
    std::string whyNotSaving;
    EXPECT_TRUE(ReturnsInTime(silent, [&] {
        RemoveLeftovers("data");
        outcome = ReadPublishedSet("data", [&] { return read = true; });
        line = NotWholeLine("data");
        whyNotSaving = GeneratedSetWriter("data").WhyNotSaving();
    }));
    EXPECT_FALSE(read);
    EXPECT_EQ(outcome, ReadOutcome::NotWhole);
    const std::string expected = "The generated blocks are not saved: the data folder \"data/\" "
                                 "is a file system that another user mounted";
    EXPECT_EQ(line, expected);
    EXPECT_EQ(whyNotSaving, expected);
}

TEST_F(WithAWatchdog, DataFileOnAFileSystemThatNeverAnswersIsRefusedByItsName) {
    fs::create_directories("data");
    WriteFile("data/0.cht", "plain block");
    SilentFileSystem silent(fs::absolute("data/0.cht"), false);
    if (!silent.Made()) {
        GTEST_SKIP() << "this process may not mount a user's file system: " << std::strerror(errno);
    }
    std::string error;
    EXPECT_TRUE(ReturnsInTime(silent, [&] {
        try {
            ReadDataFile("data/0.cht");
        } catch (const EFileError& raised) {
            error = raised.what();
        }
    }));
    EXPECT_EQ(error, "Cannot open data file \"data/0.cht\": a file system is mounted there");
}

// Which mounts are another user's file system: only a user's file system
// (FUSE) can be, and it is ours only when it names this user as its mounter.
TEST(MountTable, NamesUserFileSystemsOfOtherUsers) {
    struct Case {
        const char* line;
        bool anotherUsers;
    };
    const Case cases[] = {
        {"36 35 0:50 / /home/a/x rw,nosuid,nodev - fuse.sshfs host: "
         "rw,user_id=1000,group_id=1000",
         false},
        {"36 35 0:50 / /tmp/data rw,nosuid,nodev shared:7 - fuse.hang hang "
         "rw,user_id=1001,group_id=1001",
         true},
        {"36 35 0:50 / /tmp/data rw - fuse dev rw,user_id=10000,group_id=1000", true},
        {"36 35 0:50 / /tmp/data rw - fuseblk /dev/sdb1 rw,group_id=0,user_id=1000", false},
        {"36 35 0:50 / /tmp/data rw - fuse.x x rw,group_id=1000", true},
        {"36 35 0:50 / /tmp/data rw - tmpfs tmpfs rw,size=1024k", false},
        {"36 35 0:50 / /tmp/data rw - fusectl fusectl rw", false},
        {"36 35 0:50 / /tmp/data rw", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::IsUserMountOfAnotherUser(c.line, 1000), c.anotherUsers) << c.line;
    }
}

// A folder that others may add to, even one whose entries only their owners
// may remove, is not swept: a scratch-like name there may be anything of
// another user's, a mount that never answers included.  A leftover of this
// user's stays there too.
TEST_F(AmongOtherUsers, ScratchNamesAreNotSweptWhereOthersMakeEntries) {
    fs::permissions(".", fs::perms::all | fs::perms::sticky_bit);
    const fs::path leftover = ".data-1x0000000000000001.scratch";
    fs::create_directories(leftover);
    WriteFile(leftover / "0.cht", "left over");
    RemoveLeftovers("data");
    EXPECT_EQ(EntryNames(leftover), std::vector<std::string>{"0.cht"});
}

} // namespace
} // namespace harness::data_folder
#endif
