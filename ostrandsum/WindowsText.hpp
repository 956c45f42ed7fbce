// SPDX-License-Identifier: MIT
// UTF-8 and UTF-16 conversions for the Windows build: ostrandsum keeps every
// name in UTF-8 and converts it at the system's wide-character calls.
#pragma once

#include <string>
#include <string_view>

namespace ostrandsum {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
// The system's message for an error code, in UTF-8, without its final period
// and line end.
std::string SystemMessage(unsigned long error);

} // namespace ostrandsum
