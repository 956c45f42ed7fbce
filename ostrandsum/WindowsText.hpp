// SPDX-License-Identifier: MIT
// UTF-8 and UTF-16 conversions for the Windows build: ostrandsum keeps every
// name in UTF-8 and converts it at the system's wide-character calls.
#pragma once

#include "WindowsSystemText.hpp"

#include <string>

namespace ostrandsum {

using platform::Utf8FromWide;
using platform::WideFromUtf8;
// The system's message for an error code, in UTF-8, without its final period
// and line end.
std::string SystemMessage(unsigned long error);

} // namespace ostrandsum
