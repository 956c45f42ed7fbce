// SPDX-License-Identifier: MIT
// CityHashPerformanceTest.hpp - times the six hash functions over one fixed
// set of data blocks.
//
// The blocks come from the "*.cht" files of a data folder; when it holds none,
// 256 random blocks are made and saved there, so that later runs of every
// program time the same data.  Six repetitions each time one pass of every
// function over all blocks; the report gives every pass's time in seconds and
// the six averages.
#pragma once

#include "i_Timer.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace harness {

// The folder the programs use, relative to the working directory.
#if defined(_WIN32)
inline constexpr char kDefaultDataFolder[] = ".\\TovelaPerfTestData\\";
#else
inline constexpr char kDefaultDataFolder[] = "./TovelaPerfTestData/";
#endif

// One data block; it owns its bytes.
struct TTestData {
    std::unique_ptr<char[]> Data; // exactly Size bytes, or null when the block is empty
    std::int32_t Size = 0;
};

using TTestDataArray = std::vector<TTestData>;

// The current data set: filled by LoadTestData, emptied by FreeTestData.
extern TTestDataArray TestData;

// Empties `list` and fills it with the folder's data files (every entry whose
// name ends in ".cht" and that is not a directory), each as the folder with a
// path delimiter ensured, followed by the entry's name; in the order the
// directory yields them.  Returns whether it found any.  A missing folder has
// none.  Raises EFileError when the folder cannot be listed.  Names stay
// paths of the system's own form (UTF-16 on Windows) up to their opening.
bool ListTestDataFiles(const std::string& folder, std::vector<std::filesystem::path>& list);

// Fills TestData with the bytes of the folder's data files, or, when there are
// none, with 256 generated blocks that it saves in the folder (created with
// its parents when missing; when that fails, the system's reason is printed
// and the blocks are not saved).  The saved set appears whole or not at all;
// when another program saves its set first, that set is loaded instead.
// Raises EFileError (EDataFileTooLarge for a file that takes the set past
// data_folder::kLargestDataSet, 256 MiB) when
// a file cannot be read or written; what was loaded by then stays in
// TestData, and nothing of a set that could not be saved stays on disk.
void LoadTestData(const std::string& folder);

// Releases every block and empties TestData.
void FreeTestData();

// One timed pass over TestData each: prints its line and returns the time in
// seconds.  Empty blocks are skipped; the seeded passes start from the same
// seeds every time and feed each result into the next call's seed.
double TimeCityHash32(const ITimer& timer);
double TimeCityHash64(const ITimer& timer);
double TimeCityHash64WithSeed(const ITimer& timer);
double TimeCityHash64WithSeeds(const ITimer& timer);
double TimeCityHash128(const ITimer& timer);
double TimeCityHash128WithSeed(const ITimer& timer);

// Loads the data set from `folder`, prints six repetitions of the six passes
// and the averages, and frees the data set again, also when a repetition
// raises.  The timer is only borrowed.
void RunPerformanceTest(const ITimer& timer, const std::string& folder);

} // namespace harness
