// SPDX-License-Identifier: MIT
#include "ListReader.hpp"

#include <cstring>

namespace ostrandsum {

namespace {

// Splits an input into lines: Read searches the unconsumed bytes between begin_ and end_ for a
// line feed and calls Fill for another chunk when they run out, so one line may be pieced together
// from several chunks.
constexpr std::size_t kChunk = 64 * 1024;

} // namespace

bool ListReader::Fill() {
    if (at_end_) {
        return false;
    }
    if (!buffer_) {
        buffer_.reset(new char[kChunk]);
    }
    std::size_t got = 0;
    error_ = file_.Read(buffer_.get(), kChunk, got);
    begin_ = 0;
    end_ = got;
    if (error_ != 0 || got == 0) {
        // Stays set, so a later call neither reads on nor overwrites error_.
        at_end_ = true;
        return false;
    }
    return true;
}

ListReader::Next ListReader::Read(std::string& line) {
    line.clear();
    bool too_long = false;
    bool any = false;
    for (;;) {
        if (begin_ == end_ && !Fill()) {
            if (error_ != 0) {
                return Next::Failed;
            }
            // If any is set, the input ended in a last line without a line feed, which still
            // counts.
            if (!any) {
                return Next::End;
            }
            return too_long ? Next::TooLong : Next::Line;
        }
        any = true;
        const char* const start = buffer_.get() + begin_;
        const auto* const feed = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
        const std::size_t length =
            feed != nullptr ? static_cast<std::size_t>(feed - start) : end_ - begin_;
        if (!too_long && line.size() + length <= kLongestLine) {
            line.append(start, length);
        } else {
            // Holds until the line feed, so the tail of an overlong line is skipped, not returned
            // as a line of its own.
            too_long = true;
            line.clear();
        }
        begin_ += length;
        if (feed != nullptr) {
            ++begin_;
            return too_long ? Next::TooLong : Next::Line;
        }
    }
}

} // namespace ostrandsum
