// SPDX-License-Identifier: MIT
// One line of a checksum list, in either form:
//   GNU:  HASH  NAME     (or HASH *NAME, or HASH NAME: see ListState)
//   BSD:  FUNCTION (NAME) = HASH
// either of them led by a backslash when NAME is escaped.  Hexadecimal digits
// may be upper or lower case; a carriage return before the line feed is part
// of the line end, not of the name.
#pragma once

#include "Functions.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace ostrandsum {

struct CheckEntry {
    // The function named by the tag, or nothing for the GNU form, where only
    // the width of the hash tells.
    std::optional<Function> tagged;
    int bits = 0;
    HexDigest expected; // lower case
    std::string name;
};

enum class LineKind { Entry, Blank, Malformed };

struct ParsedLine {
    LineKind kind = LineKind::Malformed;
    CheckEntry entry;
};

// What the lines of one list read so far decide for those that follow: a list
// whose GNU lines separate hash and name with two characters ("  " or " *")
// takes no line with one space, and one that began with one space reads any
// further space as part of the name.
struct ListState {
    enum class Separator { Unknown, Two, One };
    Separator separator = Separator::Unknown;
};

// `line` is without its line feed.  Empty lines and comments (# in the first
// column) are Blank; a line of only blanks is Malformed.
ParsedLine ParseCheckLine(std::string_view line, ListState& state);

} // namespace ostrandsum
