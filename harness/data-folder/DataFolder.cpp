// SPDX-License-Identifier: MIT
#include "DataFolder.hpp"

#include "Console.hpp"
#include "DataFolderPlatform.hpp"
#include "HarnessErrors.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

namespace harness::data_folder {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::EntryKind;
using platform::Folder;
using platform::Status;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kDataFileExtension = ".cht";
constexpr std::size_t kLargestGeneratedIndex = 255;
constexpr std::string_view kScratchSuffix = ".scratch";
constexpr std::string_view kReadySuffix = ".ready";

// A scratch folder that its maker has not claimed yet is empty; one that
// stays empty this long is left over.
constexpr auto kSettingUpTime = 60s;
constexpr auto kPollInterval = 2ms;

// What is left of the run's allowance for waiting (see kLongestWait), shared
// by every wait of the run.
struct Allowance {
    std::mutex mutex;
    Clock::duration left = kLongestWait;
};

Allowance& RunAllowance() {
    static Allowance allowance;
    return allowance;
}

// One wait of this run for other runs, from the moment that it first finds
// that it has to wait: for a live mover, for data files that keep changing,
// for a sweeper to let go.  It draws on the run's one allowance, so that all
// the waits of a run together end at one deadline, whichever it meets.
class Wait {
public:
    Wait() = default;
    ~Wait() {
        if (FStarted) {
            Allowance& allowance = RunAllowance();
            const std::lock_guard lock(allowance.mutex);
            allowance.left -= std::min(allowance.left, Clock::now() - FStart);
        }
    }
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

    // Whether the allowance is used up, counting this wait so far.
    bool Over() {
        if (!FStarted) {
            FStarted = true;
            FStart = Clock::now();
        }
        return Clock::now() - FStart >= WaitLeft();
    }

private:
    bool FStarted = false;
    Clock::time_point FStart;
};

// The end of the error of a wait that used up the allowance.
std::string AfterWaiting() {
    return " after this run had waited " + std::to_string(kLongestWait.count()) +
           " seconds for other runs";
}

#if defined(_WIN32)
constexpr char kPathDelimiter = '\\';
bool IsPathDelimiter(char c) {
    return c == '\\' || c == '/';
}
std::string Utf8Of(const fs::path& path) {
    return Utf8FromWide(path.native());
}
#else
constexpr char kPathDelimiter = '/';
bool IsPathDelimiter(char c) {
    return c == '/';
}
std::string Utf8Of(const fs::path& path) {
    return path.native();
}
#endif

// The data folder of a folder argument and the names around it.
struct Paths {
    explicit Paths(const std::string& argument) : prefix(WithTrailingDelimiter(argument)) {
        std::string bare = prefix;
        while (bare.size() > 1 && IsPathDelimiter(bare.back())) {
            bare.pop_back();
        }
        folder = fs::path(bare);
        parent = folder.parent_path();
        if (parent.empty()) {
            parent = ".";
        }
        name = folder.filename();
        stem = ".";
        stem += name;
        ready = stem;
        ready += std::string(kReadySuffix);
    }

    std::string prefix; // the argument with its trailing delimiter
    fs::path folder;    // the folder itself, without the delimiter
    fs::path parent;    // where a missing folder is created
    fs::path name;      // the folder's name in its parent
    fs::path stem;      // "." and the folder's name: the start of every scratch name
    fs::path ready;     // the one name under which a set is moved in
};

fs::path ScratchName(const Paths& paths, const std::string& unique) {
    fs::path name = paths.stem;
    name += "-" + unique + std::string(kScratchSuffix);
    return name;
}

// Whether the name is a scratch name of this data folder: the stem, "-", a
// maker's unique text and ".scratch".
bool IsScratchName(const fs::path& name, const Paths& paths) {
    const std::string text = Utf8Of(name);
    const std::string start = Utf8Of(paths.stem) + "-";
    if (text.size() <= start.size() + kScratchSuffix.size() || !text.starts_with(start) ||
        !text.ends_with(kScratchSuffix)) {
        return false;
    }
    const std::string unique =
        text.substr(start.size(), text.size() - start.size() - kScratchSuffix.size());
    return unique.find_first_not_of("0123456789abcdefx") == std::string::npos;
}

// "0.cht" to "255.cht": the only names that a scratch folder holds.
bool IsGeneratedFileName(const fs::path& name) {
    const std::string text = Utf8Of(name);
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    // Written back, the number must give the very name: no sign, no leading
    // zero, nothing after the extension.
    return error == std::errc() && end != text.data() && index <= kLargestGeneratedIndex &&
           name == GeneratedFileName(index);
}

std::string DataFileName(const Paths& paths, const fs::path& name) {
    return QuotedName(fs::path(paths.prefix) += name);
}

[[noreturn]] void RaiseCannotWriteFolder(const Paths& paths, const std::string& reason) {
    throw EFileError("Cannot write data folder " + QuotedName(paths.folder) + ": " + reason);
}

std::string NotSavedLine(const std::string& why) {
    return "The generated blocks are not saved: " + why;
}

// The line for a data folder that is not written into.
std::string NotSavedLine(const Paths& paths, Status status) {
    if (status == platform::kLinkOfAnotherUser) {
        return NotSavedLine("the data folder " + QuotedName(paths.prefix) +
                            " is reached through a link that belongs to another user");
    }
    if (status == platform::kNotOurs) {
        return NotSavedLine("the data folder " + QuotedName(paths.prefix) +
                            " belongs to another user");
    }
    if (status == platform::kMountOfAnotherUser) {
        return NotSavedLine("the data folder " + QuotedName(paths.prefix) +
                            " is a file system that another user mounted");
    }
    return NotSavedLine("another user can write the data folder " + QuotedName(paths.prefix));
}

// The names of the data folder's data files, sorted, taken as loading takes
// them: every entry of a data file's name that does not lead to a folder.
std::vector<fs::path> DataFileNames(const Folder& folder) {
    std::vector<fs::path> names;
    platform::ListNames(folder, names);
    std::erase_if(names, [&folder](const fs::path& name) {
        EntryKind kind = EntryKind::Missing;
        return !HasDataFileName(name) ||
               (platform::KindOf(folder, name, kind, true) == 0 && kind == EntryKind::Folder);
    });
    std::sort(names.begin(), names.end());
    return names;
}

// Whether a ready folder still holds generated files: its set is being
// moved in.  Once the last file is out the move is over, whether or not the
// empty folder is gone yet (Windows keeps a removed folder under its name
// until the last handle of it closes, and every waiting run opens it).
bool HoldsGeneratedFiles(const Folder& ready) {
    std::vector<fs::path> names;
    platform::ListNames(ready, names);
    return std::any_of(names.begin(), names.end(), IsGeneratedFileName);
}

// Whether a set of this user's is being moved into the data folder.  An
// entry of another kind under the ready name is no set of this user's.
bool MoveUnderway(const Folder& folder, const Paths& paths) {
    Folder ready;
    return platform::OpenOwnFolder(folder, paths.ready, ready) == 0 && HoldsGeneratedFiles(ready);
}

// Whether anything at all stands under the ready name: in a folder of
// another user's, a set of theirs may be on its way in.
bool ReadyNameTaken(const Folder& folder, const Paths& paths) {
    EntryKind kind = EntryKind::Missing;
    return platform::KindOf(folder, paths.ready, kind) != 0 || kind != EntryKind::Missing;
}

[[noreturn]] void RaiseStillMoving(const Paths& paths) {
    throw EFileError("Cannot read data folder " + QuotedName(paths.folder) +
                     ": another run was still moving its data set in" + AfterWaiting());
}

// Removes a scratch folder that holds nothing but generated files and whose
// claim this run holds.  A folder that holds anything else is no scratch
// folder of this program and stays whole.
void RemoveScratchFolder(const Folder& location, const fs::path& name, Folder& scratch) {
    std::vector<fs::path> names;
    if (platform::ListNames(scratch, names) != 0) {
        return;
    }
    for (const fs::path& file : names) {
        EntryKind kind = EntryKind::Missing;
        if (!IsGeneratedFileName(file) || platform::KindOf(scratch, file, kind) != 0 ||
            kind != EntryKind::File) {
            return;
        }
    }
    if (names.empty()) {
        std::chrono::system_clock::time_point changed;
        if (platform::ChangedAt(scratch, changed) != 0 ||
            std::chrono::system_clock::now() - changed < kSettingUpTime) {
            return;
        }
    }
    for (const fs::path& file : names) {
        platform::RemoveFile(scratch, file);
    }
    platform::RemoveFolder(location, name, scratch);
}

// Removes the leftover scratch folders of one location.
void Sweep(const Folder& location, const Paths& paths) {
    std::vector<fs::path> names;
    if (platform::ListNames(location, names) != 0) {
        return;
    }
    for (const fs::path& name : names) {
        if (!IsScratchName(name, paths)) {
            continue;
        }
        Folder scratch;
        if (platform::OpenOwnFolder(location, name, scratch) == 0) {
            RemoveIfLeftOver(location, name, scratch);
        }
    }
}

// Moves the generated files of the claimed ready folder into the data folder
// and removes it; a name that is taken there keeps what it has.
void CompleteMove(const Folder& folder, Folder& ready, const Paths& paths) {
    std::vector<fs::path> names;
    if (const Status status = platform::ListNames(ready, names); status != 0) {
        RaiseCannotWriteFolder(paths, platform::Reason(status));
    }
    for (const fs::path& name : names) {
        EntryKind kind = EntryKind::Missing;
        if (!IsGeneratedFileName(name) || platform::KindOf(ready, name, kind) != 0 ||
            kind != EntryKind::File) {
            continue;
        }
        const Status status = platform::MoveOneFile(ready, name, folder, name);
        if (platform::IsNameTaken(status)) {
            platform::RemoveFile(ready, name);
        } else if (status != 0) {
            throw EFileError("Cannot write data file " + DataFileName(paths, name) + ": " +
                             platform::Reason(status));
        }
    }
    platform::SyncFolder(folder);
    // Missing, or another folder under the name: its mover removed it
    // between this run's opening and claim (it was empty then), and the name
    // may already be the next mover's.
    if (const Status status = platform::RemoveFolder(folder, paths.ready, ready);
        status != 0 && !platform::IsMissing(status) && status != platform::kNotOurs) {
        RaiseCannotWriteFolder(paths, "cannot remove " + QuotedName(paths.ready) + ": " +
                                          platform::Reason(status));
    }
}

// Returns once no set of this user's is being moved into the data folder:
// one whose mover is gone is completed, one of a live mover waited for, all
// within the run's one allowance for waiting, completion included.  An empty ready folder is a
// move that is over: removed when its mover is gone, else left to its mover
// (or, on Windows, to the last handle of a folder removed already).
void SettleMoves(const Folder& folder, const Paths& paths, Wait& wait) {
    for (;;) {
        Folder ready;
        if (platform::OpenOwnFolder(folder, paths.ready, ready) != 0) {
            return; // none, or none of this user's
        }
        const bool moving = HoldsGeneratedFiles(ready);
        platform::Claim claim;
        const Status taken = claim.Take(ready);
        if (taken == 0 && moving) {
            CompleteMove(folder, ready, paths);
            return;
        }
        if (!moving) {
            if (taken == 0) {
                // Best effort: what else it holds keeps it, and the next
                // publisher then leaves its blocks unsaved.
                platform::RemoveFolder(folder, paths.ready, ready);
            }
            return;
        }
        if (!platform::IsClaimed(taken)) {
            RaiseCannotWriteFolder(paths, platform::Reason(taken));
        }
        if (wait.Over()) {
            RaiseStillMoving(paths);
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

// The parent and the data folder, each opened when it is there.
struct Found {
    explicit Found(const Paths& paths) {
        status = platform::OpenFolder(paths.parent, parent);
        if (status == 0) {
            status = platform::OpenDataFolder(parent, paths.name, folder);
        }
    }
    Folder parent;
    Folder folder;
    Status status = 0; // of opening the data folder
};

} // namespace

Clock::duration WaitLeft() {
    Allowance& allowance = RunAllowance();
    const std::lock_guard lock(allowance.mutex);
    return allowance.left;
}

void SetWaitLeft(Clock::duration left) {
    Allowance& allowance = RunAllowance();
    const std::lock_guard lock(allowance.mutex);
    allowance.left = left;
}

std::string WithTrailingDelimiter(const std::string& folder) {
    if (!folder.empty() && IsPathDelimiter(folder.back())) {
        return folder;
    }
    return folder + kPathDelimiter;
}

bool HasDataFileName(const fs::path& name) {
    const auto& text = name.native();
    if (text.size() < kDataFileExtension.size()) {
        return false;
    }
    const std::size_t start = text.size() - kDataFileExtension.size();
    for (std::size_t i = 0; i < kDataFileExtension.size(); ++i) {
        auto c = text[start + i];
#if defined(_WIN32)
        // File names on Windows match without regard to case.
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
#endif
        if (c != static_cast<unsigned char>(kDataFileExtension[i])) {
            return false;
        }
    }
    return true;
}

fs::path GeneratedFileName(std::size_t index) {
    return fs::path(std::to_string(index) + std::string(kDataFileExtension));
}

std::string QuotedName(const fs::path& path) {
    std::string quoted(1, '"');
    quoted += PrintableText(Utf8Of(path));
    quoted += '"';
    return quoted;
}

FileBytes ReadDataFile(const fs::path& path, std::uintmax_t room) {
    platform::File file;
    std::uintmax_t length = 0;
    if (const Status status = platform::OpenRegularFile(path, file, length); status != 0) {
        throw EFileError("Cannot open data file " + QuotedName(path) + ": " +
                         platform::Reason(status));
    }
    // The cap is below the largest signed 32-bit size, so a block's size
    // always fits as well.
    static_assert(kLargestDataSet <=
                  static_cast<std::uintmax_t>(std::numeric_limits<std::int32_t>::max()));
    if (length > std::min(room, kLargestDataSet)) {
        const std::uintmax_t taken = kLargestDataSet - std::min(room, kLargestDataSet);
        const std::string others =
            taken > 0 ? " after " + std::to_string(taken) + " of other data files" : "";
        throw EDataFileTooLarge("Data file " + QuotedName(path) +
                                " is too large: " + std::to_string(length) + " bytes" + others +
                                ", a data set holds at most " + std::to_string(kLargestDataSet));
    }
    FileBytes bytes;
    bytes.Size = static_cast<std::int32_t>(length);
    if (bytes.Size > 0) {
        const auto size = static_cast<std::size_t>(bytes.Size);
        bytes.Data = std::make_unique_for_overwrite<char[]>(size);
        const Status status = platform::ReadWhole(file, bytes.Data.get(), size);
        if (status != 0) {
            throw EFileError("Cannot read data file " + QuotedName(path) + ": " +
                             (status == platform::kFileEndedEarly
                                  ? "the file ended before its " + std::to_string(size) + " bytes"
                                  : platform::Reason(status)));
        }
    }
    return bytes;
}

void RemoveIfLeftOver(const Folder& location, const fs::path& name, Folder& scratch) {
    // A generator lets go of its claim as soon as it has renamed its folder to
    // the data folder's name: a folder opened under its scratch name before
    // that rename is, once its claim is free, the published set.  With the
    // claim held nobody renames it any more, so the name is checked after.
    platform::Claim claim;
    if (claim.Take(scratch) == 0 && platform::StillNamed(location, name, scratch) == 0) {
        RemoveScratchFolder(location, name, scratch);
    }
}

void RemoveLeftovers(const std::string& folder) {
    const Paths paths(folder);
    const Found found(paths);
    // Only where nobody else can make entries: a name of another user's
    // could be anything, a mount of their own that never answers included.
    if (found.parent.IsOpen() && platform::CheckNobodyElseWrites(found.parent) == 0) {
        Sweep(found.parent, paths);
    }
    if (found.folder.IsOpen() && platform::CheckOwnFolder(found.folder) == 0) {
        Sweep(found.folder, paths);
    }
}

ReadOutcome ReadPublishedSet(const std::string& folder, const std::function<bool()>& read) {
    const Paths paths(folder);
    const Found found(paths);
    const auto outcome = [](bool any) {
        return any ? ReadOutcome::Loaded : ReadOutcome::NoDataFiles;
    };
    if (found.status == platform::kMountOfAnotherUser) {
        return ReadOutcome::NotWhole; // not read at all: it may never answer
    }
    if (!found.folder.IsOpen()) {
        return outcome(read());
    }
    if (platform::CheckOwnFolder(found.folder) != 0) {
        // A folder that this user does not own alone: this run can neither
        // finish a move into it nor know whether its mover lives, so it
        // takes the data files only when no set is on its way in before and
        // after it read them, and the same files stood there throughout.
        if (ReadyNameTaken(found.folder, paths)) {
            return ReadOutcome::NotWhole;
        }
        const std::vector<fs::path> before = DataFileNames(found.folder);
        const bool any = read();
        if (ReadyNameTaken(found.folder, paths) || DataFileNames(found.folder) != before) {
            return ReadOutcome::NotWhole;
        }
        return outcome(any);
    }
    Wait wait;
    for (;;) {
        SettleMoves(found.folder, paths, wait);
        const std::vector<fs::path> before = DataFileNames(found.folder);
        const bool any = read();
        // A set is moved in only where there are no data files, and stays
        // under the ready name until it is whole: a read that overlapped a
        // move finds it still moving, or other data files, below.
        if (!MoveUnderway(found.folder, paths) && DataFileNames(found.folder) == before) {
            return outcome(any);
        }
        if (wait.Over()) {
            throw EFileError("Cannot read data folder " + QuotedName(paths.folder) +
                             ": its data files were still changing" + AfterWaiting());
        }
    }
}

std::string NotWholeLine(const std::string& folder) {
    const Paths paths(folder);
    const Found found(paths);
    if (found.status == platform::kMountOfAnotherUser) {
        return NotSavedLine(paths, found.status);
    }
    // In a folder that others can write, anyone may have put what stood in
    // the way: that is the reason to give.
    if (found.folder.IsOpen() &&
        platform::CheckOwnFolder(found.folder) == platform::kWritableByAnotherUser) {
        return NotSavedLine(paths, platform::kWritableByAnotherUser);
    }
    return NotSavedLine("the data folder " + QuotedName(paths.prefix) +
                        " of another user holds a data set that is not complete");
}

struct GeneratedSetWriter::State {
    explicit State(const std::string& folder) : paths(folder) {}

    const Folder& Location() const { return inside ? folder : parent; }

    Paths paths;
    Folder parent;
    Folder folder;       // the data folder, when it is there
    bool inside = false; // the scratch folder is inside the data folder
    Folder scratch;      // this run's own, under its scratch name or the ready name
    fs::path scratchName;
    platform::Claim claim;
    bool underReadyName = false;
    bool committed = false; // published, or being moved in (a completer finishes it)
    bool withdrawn = false;
    std::vector<std::size_t> written;

    // Removes the files written and the folder, through the folder's own
    // descriptor wherever its name now is, and lets go of the claim.
    void Withdraw() {
        if (committed || withdrawn) {
            return;
        }
        withdrawn = true;
        for (const std::size_t index : written) {
            platform::RemoveFile(scratch, GeneratedFileName(index));
        }
        if (underReadyName) {
            platform::RemoveFolder(folder, paths.ready, scratch);
        } else {
            platform::RemoveFolder(Location(), scratchName, scratch);
        }
        claim.Release();
    }
};

GeneratedSetWriter::GeneratedSetWriter(const std::string& argument)
    : FState(std::make_unique<State>(argument)) {
    State& state = *FState;
    const Paths& paths = state.paths;
    if (const Status status = platform::MakeFolders(paths.parent); status != 0) {
        FWhyNotSaving = platform::Reason(status);
        return;
    }
    if (const Status status = platform::OpenFolder(paths.parent, state.parent); status != 0) {
        FWhyNotSaving = platform::Reason(status);
        return;
    }
    const Status found = platform::OpenDataFolder(state.parent, paths.name, state.folder);
    if (found == 0) {
        if (const Status own = platform::CheckOwnFolder(state.folder); own != 0) {
            FWhyNotSaving = NotSavedLine(paths, own);
            return;
        }
        state.inside = true;
    } else if (platform::IsMissing(found)) {
        if (const Status location = platform::CheckLocation(state.parent); location != 0) {
            FWhyNotSaving =
                NotSavedLine("another user can write the folder " + QuotedName(paths.parent) +
                             " that would hold the data folder");
            return;
        }
    } else if (found == platform::kLinkOfAnotherUser || found == platform::kMountOfAnotherUser) {
        FWhyNotSaving = NotSavedLine(paths, found);
        return;
    } else {
        // Something other than a folder under that name: the system's reason
        // why the folder cannot be made there.
        FWhyNotSaving =
            platform::Reason(found == platform::kNotAFolder ? platform::NameTaken() : found);
        return;
    }

    Status status = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        state.scratchName = ScratchName(paths, platform::UniqueText());
        status = platform::MakePrivateFolder(state.Location(), state.scratchName, state.scratch);
        if (!platform::IsNameTaken(status)) {
            break;
        }
    }
    if (status != 0) {
        FWhyNotSaving = platform::Reason(status);
        return;
    }
    // Until it is claimed the folder is empty, which a sweeper takes for a
    // folder being set up; a sweeper holds the claim only while it looks.
    Wait wait;
    while ((status = state.claim.Take(state.scratch)) != 0) {
        if (!platform::IsClaimed(status) || wait.Over()) {
            platform::RemoveFolder(state.Location(), state.scratchName, state.scratch);
            RaiseCannotWriteFolder(paths,
                                   platform::IsClaimed(status)
                                       ? "its new scratch folder was still claimed by another run" +
                                             AfterWaiting()
                                       : platform::Reason(status));
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    FSaving = true;
}

GeneratedSetWriter::~GeneratedSetWriter() {
    if (FSaving) {
        FState->Withdraw();
    }
}

void GeneratedSetWriter::Write(std::size_t index, const char* data, std::int32_t size) {
    State& state = *FState;
    const fs::path name = GeneratedFileName(index);
    const Status status =
        platform::WriteNewFile(state.scratch, name, data, static_cast<std::size_t>(size));
    if (status != 0) {
        throw EFileError("Cannot write data file " + DataFileName(state.paths, name) + ": " +
                         platform::Reason(status));
    }
    state.written.push_back(index);
}

bool GeneratedSetWriter::Publish() {
    State& state = *FState;
    const Paths& paths = state.paths;
    if (const Status status = platform::SyncFolder(state.scratch); status != 0) {
        RaiseCannotWriteFolder(paths, platform::Reason(status));
    }
    if (!state.inside) {
        // The whole set appears at once, or the name was taken meanwhile.
        // The folder stays private until it is the data folder: a run that
        // loses this rename moves it in under its claim, which only this
        // user may then reach.
        const Status status = platform::MoveFolder(state.parent, state.scratchName, state.parent,
                                                   paths.name, state.scratch);
        if (status == 0) {
            state.committed = true;
            platform::SyncFolder(state.parent);
            state.claim.Release();
            // Published: the folder now gets the permissions of any new
            // folder of this user's.  Failing that it stays private, which
            // loses nothing.
            platform::SetShared(state.scratch, true);
            return true;
        }
        if (!platform::IsNameTaken(status)) {
            RaiseCannotWriteFolder(paths, platform::Reason(status));
        }
        const Status found = platform::OpenDataFolder(state.parent, paths.name, state.folder);
        if (found == platform::kLinkOfAnotherUser || found == platform::kMountOfAnotherUser) {
            state.Withdraw();
            FWhyNotSaving = NotSavedLine(paths, found);
            return false;
        }
        if (found != 0) {
            RaiseCannotWriteFolder(paths, platform::Reason(status));
        }
        if (const Status own = platform::CheckOwnFolder(state.folder); own != 0) {
            state.Withdraw();
            FWhyNotSaving = NotSavedLine(paths, own);
            return false;
        }
    }

    // Only the holder of the ready name moves a set in, so sets never mix.
    Wait wait;
    for (;;) {
        const Status status = platform::MoveFolder(state.Location(), state.scratchName,
                                                   state.folder, paths.ready, state.scratch);
        if (status == 0) {
            break;
        }
        if (!platform::IsNameTaken(status)) {
            RaiseCannotWriteFolder(paths, platform::Reason(status));
        }
        SettleMoves(state.folder, paths, wait);
        if (!DataFileNames(state.folder).empty()) {
            state.Withdraw();
            return false;
        }
        // Something that is no set being moved in holds the name: a folder
        // of this user's that its mover is about to remove is waited for;
        // anything else, or that for too long, leaves the blocks unsaved.
        Folder stray;
        const Status stands = platform::OpenOwnFolder(state.folder, paths.ready, stray);
        if (platform::IsMissing(stands) && !wait.Over()) {
            continue; // gone meanwhile: the name may be free now
        }
        if (stands != 0 || wait.Over()) {
            state.Withdraw();
            FWhyNotSaving = NotSavedLine(
                "an entry that is no data set being moved in stands under " +
                QuotedName(paths.ready) + " in the data folder " + QuotedName(paths.prefix));
            return false;
        }
        stray.Close();
        std::this_thread::sleep_for(kPollInterval);
    }
    state.underReadyName = true;
    if (!DataFileNames(state.folder).empty()) {
        // Another set was there first: this one goes at once, so that
        // nobody waits for its ready folder.
        state.Withdraw();
        return false;
    }
    // From here on the set is committed: if this run ends before the last
    // file is in, a completer finishes the move.
    state.committed = true;
    for (const std::size_t index : state.written) {
        const fs::path name = GeneratedFileName(index);
        const Status status = platform::MoveOneFile(state.scratch, name, state.folder, name);
        if (platform::IsNameTaken(status)) {
            platform::RemoveFile(state.scratch, name);
        } else if (status != 0) {
            throw EFileError("Cannot write data file " + DataFileName(paths, name) + ": " +
                             platform::Reason(status));
        }
    }
    platform::SyncFolder(state.folder);
    platform::RemoveFolder(state.folder, paths.ready, state.scratch);
    state.claim.Release();
    return true;
}

} // namespace harness::data_folder
