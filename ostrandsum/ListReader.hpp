// SPDX-License-Identifier: MIT
// The lines of a checksum list as they are read, in bounded memory: a line
// longer than kLongestLine is not kept (it can name no file) and comes out
// as too long.
#pragma once

#include "InputFile.hpp"

#include <cstddef>
#include <memory>
#include <string>

namespace ostrandsum {

class ListReader {
public:
    static constexpr std::size_t kLongestLine = 64 * 1024;

    explicit ListReader(InputFile& file) : file_(file) {}

    enum class Next { Line, TooLong, End, Failed };
    // The next line without its line feed; Failed leaves the reason in error().
    Next Read(std::string& line);
    SystemError error() const { return error_; }

private:
    bool Fill();

    InputFile& file_;
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool at_end_ = false;
    SystemError error_ = 0;
};

} // namespace ostrandsum
