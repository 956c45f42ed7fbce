// DataFiles.hpp - the data folder's files: which entries are data files, and
// reading and writing one block.
#pragma once

#include "CityHashPerformanceTest.hpp"

#include <cstdint>
#include <string>

namespace harness::data_files {

// `folder` with a path delimiter appended unless it already ends with one.
std::string WithTrailingDelimiter(const std::string& folder);

// Whether a directory entry of this name is a data file by its name.
bool HasDataFileName(const std::string& name);

// The whole file as a block.  Only a regular file is read: anything else
// (a FIFO, a device, a link to nothing) raises EFileError without being
// opened, so that loading can never block.  A file too large for a block's
// signed 32-bit size raises EDataFileTooLarge before it is read.
TTestData ReadDataFile(const std::string& path);

// Writes `size` bytes to `path`, replacing any file of that name.  The bytes
// go to a scratch file beside it first, which is renamed into place once it
// is complete, so a failed write never leaves a short data file behind.
void WriteDataFile(const std::string& path, const char* data, std::int32_t size);

// The scratch file that WriteDataFile uses for `path`; its name does not end
// in ".cht", so a leftover is never taken for data.
std::string ScratchFileFor(const std::string& path);

} // namespace harness::data_files
