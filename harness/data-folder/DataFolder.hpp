// SPDX-License-Identifier: MIT
// DataFolder.hpp - the data folder: which entries are data files, reading
// one, and saving a generated set so that the folder holds it whole or not
// at all, whoever else runs at the same time, crashes or means harm.
//
// The protocol, as one state machine.  A generated set is in one of three
// states, each a folder of a fixed kind of name ("D" the data folder's name,
// U a text unique to its maker):
//
//   scratch    ".D-U.scratch", beside the data folder when that is missing,
//              inside it when it exists without data files.  Made 0700 by
//              one generator, which claims it at once (a Claim, see
//              DataFolderPlatform.hpp: held by one process at a time, only
//              by this user, dropped by the system when the process ends)
//              and writes the 256 files into it, each new and flushed.  It
//              stays 0700 in every state in which another run may take it.
//   ready      ".D.ready" inside the data folder: one fixed name, so that at
//              most one set is ever being moved in.  The generator renames
//              its scratch folder to it, still holding the claim (the claim
//              is on the folder, not on its name), then moves the files into
//              the data folder one by one and removes the empty folder.  A
//              ready folder without generated files is a move that is over.
//   published  the files in the data folder; or, when the data folder was
//              missing, the scratch folder itself renamed to the data folder
//              in one step, and only then given the permissions of any new
//              folder.
//
// Who does what, and under which claim:
//   - A generator makes, writes and publishes its own scratch folder, and
//     holds its claim from the folder's first moment to its last.
//   - A sweeper (every run, before it reads) removes scratch folders whose
//     claim it can take: their maker is gone.  It sweeps only folders where
//     nobody but this user and the administrator can make entries, holds the
//     claim while it looks, and leaves a folder that is empty and younger
//     than a minute, which may be one whose maker is about to claim it.
//   - A completer (any run that finds ".D.ready" holding generated files
//     whose claim it can take: its mover is gone) moves the rest of the
//     files in under that claim and removes the folder.  One whose claim is
//     held belongs to a live mover: runs wait for it, and every wait of a
//     run, completing included, draws on one allowance (kLongestWait), so
//     that they all end at one deadline with an error that says what the
//     last one waited for.
//   - A reader of a folder of this user's alone lists and reads it without
//     any lock, then checks that no set is being moved in and that the data
//     files are the same as before it read; otherwise it reads again.  A set
//     is moved in only into a folder without data files, so a reader that
//     saw part of one sees the move or a changed list afterwards.
//   - A reader of any other folder can neither complete a move into it nor
//     tell whether its mover lives: it takes the data files only when
//     nothing stood under the ready name before and after it read them and
//     the files stayed the same; otherwise it times generated blocks of its
//     own, unsaved, and one line says so.
//
// tests/protocol_model.py models these steps and checks them in every order
// of two or three runs, with a crash at any step.
//
// Why each step is safe against a crash: every file is flushed before its
// folder is renamed; a scratch folder is never loaded and is swept once its
// claim is free; a ready folder holds a complete set, which a completer
// finishes from wherever the crash left it; the rename into the data folder's
// name, and every move, never replaces an entry.
//
// Why each step is safe against another user:
//   - Nothing is written into a folder that another user or group can
//     write, as the system grants it (its access control list included), or
//     that is reached through a link of another user's: the set is then made
//     in memory only, and one line says why.
//   - Every step below the data folder's parent works on open descriptors
//     (handles on Windows) and entry names, follows no link, and checks the
//     owner of each scratch or ready folder on what it opened before it
//     touches anything inside.  The files are written into and removed from
//     the run's own 0700 folder through its descriptor, wherever that folder
//     has been renamed to.  A data file is read only when it is a regular
//     file, and not through a link of another user's.
//   - Nothing is read that a file system of another user's may answer, or
//     never answer: a data folder that is such a mount is not opened, and a
//     data file where anything is mounted is refused by its name.
//   - Nothing waits on a lock that another user can take: the claims are on
//     folders that only this user can open (on Windows, handles that only who
//     may write into the folder can open so, with no name to take first), and
//     readers take no lock at all.
//   - Memory is bounded: the data set holds at most kLargestDataSet bytes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace harness::data_folder {

namespace platform {
class Folder;
} // namespace platform

// How long one run waits for other runs, all its waits together (for a live
// mover, for data files that keep changing, for a sweeper to let go): each
// wait draws on this one allowance from the moment it finds that it has to
// wait, and a wait that finds it used up ends with an error naming what it
// waited for.  Time spent working (generating, reading) is not counted.
inline constexpr std::chrono::seconds kLongestWait{30};

// What is left of the run's allowance, and setting it (a run starts with
// kLongestWait; tests shorten it).
std::chrono::steady_clock::duration WaitLeft();
void SetWaitLeft(std::chrono::steady_clock::duration left);

// `folder` with a path delimiter appended unless it already ends with one.
std::string WithTrailingDelimiter(const std::string& folder);

// Whether a directory entry of this name is a data file by its name.
bool HasDataFileName(const std::filesystem::path& name);

// The name of a generated data file: the block's index and ".cht".
std::filesystem::path GeneratedFileName(std::size_t index);

// `path` in double quotes, as UTF-8 with its control characters escaped
// (see PrintableText), so that it cannot break the line that names it.
std::string QuotedName(const std::filesystem::path& path);

// The bytes of one data file.
struct FileBytes {
    std::unique_ptr<char[]> Data; // exactly Size bytes, or null when the file is empty
    std::int32_t Size = 0;
};

// The most bytes that a whole data set may hold: what the loader keeps in
// memory at once.  The 256 generated blocks hold 6 MiB on average and 12 MiB
// at most; a folder of more than 256 MiB is no data set of this program's and
// would only exhaust the memory of a 32-bit process.
inline constexpr std::uintmax_t kLargestDataSet = std::uintmax_t{256} << 20;

// The whole file.  Only a regular file is read: anything else (a FIFO, a
// device, a folder) raises EFileError, and opening it never waits.  A file
// longer than `room`, the bytes that the data set may still take, raises
// EDataFileTooLarge naming it before anything is allocated or read.
FileBytes ReadDataFile(const std::filesystem::path& path, std::uintmax_t room = kLargestDataSet);

// Removes the scratch folders beside and inside the data folder that no live
// generator claims, where only this user can write.  Best effort: a failure
// leaves them for later.
void RemoveLeftovers(const std::string& folder);

// The step of RemoveLeftovers for one scratch folder, which it found in
// `location` under `name` and opened as `scratch`: removes it when no live
// generator claims it and the name still leads to it.  A routine of its own
// so that a test can let a generator publish between the opening and it.
void RemoveIfLeftOver(const platform::Folder& location, const std::filesystem::path& name,
                      platform::Folder& scratch);

// What ReadPublishedSet found.
enum class ReadOutcome {
    Loaded,      // a whole set, read by the last `read`
    NoDataFiles, // none: a set is to be generated
    NotWhole,    // a folder of another user's whose set may be on its way in, or a
                 // file system that another user mounted, not read at all
};

// Runs `read`, which lists and reads the folder's data files and returns
// whether it found any.  In a folder of this user's alone, once no set is
// being moved in (completing one whose mover is gone first), and again until
// no set was moved in while it read.  In any other folder once, and what it
// read counts only when nothing stood under the ready name before and after
// and the data files stayed the same.  Raises EFileError when a live mover
// or a changing folder keeps it waiting past the run's allowance.
ReadOutcome ReadPublishedSet(const std::string& folder, const std::function<bool()>& read);

// The one line of a run that did not take a set for ReadOutcome::NotWhole
// and times generated blocks that it does not save.
std::string NotWholeLine(const std::string& folder);

// Saves one generated set.  Prints nothing.
class GeneratedSetWriter {
public:
    // Finds the data folder and makes the scratch folder: the folder's
    // missing parents, or nothing more when it exists.  When the set cannot
    // be saved, WhyNotSaving() holds the one line that says why.
    explicit GeneratedSetWriter(const std::string& folder);
    // Removes the scratch folder and every file written into it, unless the
    // set was published.
    ~GeneratedSetWriter();
    GeneratedSetWriter(const GeneratedSetWriter&) = delete;
    GeneratedSetWriter& operator=(const GeneratedSetWriter&) = delete;

    bool Saving() const { return FSaving; }
    const std::string& WhyNotSaving() const { return FWhyNotSaving; }

    // Writes block `index` into the scratch folder; raises EFileError naming
    // the data file that it stands for.
    void Write(std::size_t index, const char* data, std::int32_t size);

    // Publishes the blocks written so far.  True when they are the folder's
    // set now; false when they are not saved after all: another program's
    // set was there first (then the one to use), or the folder turned out to
    // be one that is not written into (then WhyNotSaving() says why, and the
    // blocks stay the ones to use).  Raises EFileError when the set cannot
    // be moved.
    bool Publish();

private:
    struct State;
    std::unique_ptr<State> FState;
    bool FSaving = false;
    std::string FWhyNotSaving;
};

} // namespace harness::data_folder
