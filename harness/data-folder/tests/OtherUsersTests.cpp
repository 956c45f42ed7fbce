// SPDX-License-Identifier: MIT
// Other users of the machine: who may write a folder as the system grants it
// (access control lists and groups included), folders of another user's read
// only when no set of theirs is on its way in, their links never followed,
// and scratch names swept only where nobody else can make entries.
#if !defined(_WIN32)
#include "DataFolder.hpp"
#include "DataFolderPlatform.hpp"
#include "HarnessErrors.hpp"
#include "TestFiles.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <pwd.h>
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
