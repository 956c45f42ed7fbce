// SPDX-License-Identifier: MIT
// The data set: listing the data folder, loading its files or generating and
// saving new blocks, and releasing the set.
#include "CityHashPerformanceTest.hpp"

#include "Console.hpp"
#include "DataFolder.hpp"
#include "HarnessErrors.hpp"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <system_error>

namespace harness {

TTestDataArray TestData;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kGeneratedBlocks = 256;
constexpr std::int32_t kSmallestBlock = 12;
constexpr std::int32_t kLargestBlock = 49151;
constexpr int kLargestFillValue = 254;

std::mt19937 GeneratorSeededFromClock() {
    const auto ticks =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    std::seed_seq seed{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
    return std::mt19937(seed);
}

// Replaces TestData with the folder's data files, as a whole set, unless it
// has none or may hold only part of one.
data_folder::ReadOutcome LoadDataFiles(const std::string& folder) {
    return data_folder::ReadPublishedSet(folder, [&folder] {
        std::vector<fs::path> files;
        if (!ListTestDataFiles(folder, files)) {
            return false;
        }
        TestData.clear();
        TestData.resize(files.size());
        // The whole set is in memory at once: its total is capped, not
        // only each file.
        std::uintmax_t room = data_folder::kLargestDataSet;
        for (std::size_t i = 0; i < files.size(); ++i) {
            data_folder::FileBytes bytes = data_folder::ReadDataFile(files[i], room);
            room -= static_cast<std::uintmax_t>(bytes.Size);
            TestData[i].Data = std::move(bytes.Data);
            TestData[i].Size = bytes.Size;
        }
        return true;
    });
}

// Makes the 256 blocks and, when `save`, saves them in the folder; otherwise
// `whyNotSaving` is the one line printed first.
void GenerateTestData(const std::string& folder, bool save, const std::string& whyNotSaving = {}) {
    std::mt19937 generator = GeneratorSeededFromClock();
    std::uniform_int_distribution<std::int32_t> drawSize(kSmallestBlock, kLargestBlock);
    std::uniform_int_distribution<int> drawFillValue(0, kLargestFillValue);

    TestData.clear();
    TestData.resize(kGeneratedBlocks);

    std::optional<data_folder::GeneratedSetWriter> writer;
    if (save) {
        writer.emplace(folder);
    }
    if (!writer || !writer->Saving()) {
        WriteLine(writer ? writer->WhyNotSaving() : whyNotSaving);
    }

    for (std::size_t n = 0; n < kGeneratedBlocks; ++n) {
        TTestData& block = TestData[n];
        block = TTestData{};
        block.Size = drawSize(generator);
        const auto size = static_cast<std::size_t>(block.Size);
        block.Data = std::make_unique_for_overwrite<char[]>(size);
        std::memset(block.Data.get(), drawFillValue(generator), size);
        if (writer && writer->Saving()) {
            writer->Write(n, block.Data.get(), block.Size);
        }
    }
    // Another program that published its set first wins: every program then
    // times the same data, the one that later runs load.  A folder found not
    // fit to write into after all keeps these blocks, and says so.
    if (writer && writer->Saving() && !writer->Publish()) {
        if (!writer->WhyNotSaving().empty()) {
            WriteLine(writer->WhyNotSaving());
        } else {
            LoadDataFiles(folder);
        }
    }
}

} // namespace

bool ListTestDataFiles(const std::string& folder, std::vector<fs::path>& list) {
    list.clear();
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        return false;
    }
    const std::string prefix = data_folder::WithTrailingDelimiter(folder);
    fs::directory_iterator entry(prefix, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const fs::path name = entry->path().filename();
        if (!data_folder::HasDataFileName(name)) {
            continue;
        }
        // Follows links: a link to a folder is a folder; a link to nothing,
        // like any other entry that is no folder, is listed as a file.
        std::error_code notFound;
        if (entry->is_directory(notFound)) {
            continue;
        }
        list.push_back(fs::path(prefix) += name);
    }
    if (error) {
        throw EFileError("Cannot list data folder " + data_folder::QuotedName(folder) + ": " +
                         error.message());
    }
    return !list.empty();
}

void LoadTestData(const std::string& folder) {
    data_folder::RemoveLeftovers(folder);
    switch (LoadDataFiles(folder)) {
    case data_folder::ReadOutcome::Loaded:
        return;
    case data_folder::ReadOutcome::NoDataFiles:
        GenerateTestData(folder, true);
        return;
    case data_folder::ReadOutcome::NotWhole:
        GenerateTestData(folder, false, data_folder::NotWholeLine(folder));
        return;
    }
}

void FreeTestData() {
    TTestDataArray().swap(TestData);
}

} // namespace harness
