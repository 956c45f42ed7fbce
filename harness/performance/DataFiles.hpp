// SPDX-License-Identifier: MIT
// DataFiles.hpp - the data folder's files: which entries are data files,
// reading one block, and saving a generated set so that the folder holds it
// whole or not at all.
//
// A generated set is written into a scratch folder of a unique name, beside
// the data folder when that is missing (then one rename publishes the whole
// set) or inside it when it exists without data files (then the files move
// in while the folder is locked against readers).  Every file is new,
// written without following links and flushed to the disk before the set is
// published.  A program that loses the race to publish takes the winner's
// set.  What a killed generator leaves behind is never loaded: a scratch
// folder is removed by a later run once no live generator claims it, and a
// set caught half moved in is completed from its scratch folder before
// anyone reads the data folder.
#pragma once

#include "CityHashPerformanceTest.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace harness::data_files {

// `folder` with a path delimiter appended unless it already ends with one.
std::string WithTrailingDelimiter(const std::string& folder);

// Whether a directory entry of this name is a data file by its name.
bool HasDataFileName(const std::filesystem::path& name);

// The name of a generated data file: the block's index and ".cht".
std::filesystem::path GeneratedFileName(std::size_t index);

// `path` in double quotes, as UTF-8 with its control characters escaped
// (see PrintableText), so that it cannot break the line that names it.
std::string QuotedName(const std::filesystem::path& path);

// The whole file as a block.  Only a regular file is read: anything else
// (a FIFO, a device, a folder) raises EFileError, and opening it never waits.
// A file too large for a block's signed 32-bit size raises EDataFileTooLarge
// before it is read.
TTestData ReadDataFile(const std::filesystem::path& path);

// The data folder of a folder argument and the names around it.
struct DataFolderPaths {
    explicit DataFolderPaths(const std::string& folder);
    std::string prefix;           // the argument with its trailing delimiter
    std::filesystem::path folder; // the folder itself, without the delimiter
    std::filesystem::path parent; // where a missing folder is created
    std::filesystem::path stem;   // "." and the folder's name: start of every scratch name
};

// Holds the data folder while its set is read or published (see FolderLock
// in DataFolderPlatform.hpp), after completing any publication that a killed
// program left half done.
class DataFolderReadLock {
public:
    explicit DataFolderReadLock(const std::string& folder);
    ~DataFolderReadLock();
    DataFolderReadLock(const DataFolderReadLock&) = delete;
    DataFolderReadLock& operator=(const DataFolderReadLock&) = delete;

private:
    struct State;
    std::unique_ptr<State> FState;
};

// Removes the scratch folders beside and inside the data folder that no
// live generator claims.  Best effort: a failure leaves them for later.
void RemoveLeftoverScratchFolders(const std::string& folder);

// Saves one generated set.  Prints nothing.
class GeneratedSetWriter {
public:
    // Creates what the set needs: the data folder's parents, or nothing more
    // when it exists, and the scratch folder.  When that fails the set is
    // not saved, and WhyNotSaving() holds the system's message.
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
    // set now; false when another program's set was there first, which is
    // then the one to use.  Raises EFileError when the set cannot be moved.
    bool Publish();

private:
    void RemoveScratch();

    DataFolderPaths FPaths;
    bool FSaving = false;
    bool FInsideFolder = false;
    bool FPublished = false;
    std::string FWhyNotSaving;
    std::string FUnique;
    std::filesystem::path FScratch;
    std::vector<std::size_t> FWritten;
    struct Claim;
    std::unique_ptr<Claim> FClaim;
};

// The errors of reading a data file, each naming the file.
[[noreturn]] void RaiseCannotOpen(const std::filesystem::path& path, const std::string& reason);
[[noreturn]] void RaiseCannotRead(const std::filesystem::path& path, const std::string& reason);
// Raises EDataFileTooLarge when a file of `length` bytes cannot be a block.
void CheckBlockSize(const std::filesystem::path& path, std::uintmax_t length);

} // namespace harness::data_files
