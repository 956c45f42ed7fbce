// SPDX-License-Identifier: MIT
// File names in checksum lines.  A name with a backslash, a line feed or a
// carriage return is written with those three escaped (\\, \n, \r) and the
// whole line starts with a backslash, so that every line of a list stays one
// line and its name reads back unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ostrandsum {

// True when a name must be written escaped in a list of results.
bool NeedsEscaping(std::string_view name);
std::string Escape(std::string_view name);
// The name an escaped line stands for; nothing for an unknown escape or a
// backslash at the end.
std::optional<std::string> Unescape(std::string_view escaped);

} // namespace ostrandsum
