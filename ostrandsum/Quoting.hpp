// SPDX-License-Identifier: MIT
// Names as error messages show them: as they are when nothing in them can
// mislead, else quoted as a POSIX shell would read them back, with control
// characters and bytes that are no UTF-8 written as $'\n' or $'\377' escapes,
// so that no name can end a line or pose as another message.  The same form
// as GNU coreutils gives names in its messages.
#pragma once

#include <string>
#include <string_view>

namespace ostrandsum {

std::string QuotedName(std::string_view name);

} // namespace ostrandsum
