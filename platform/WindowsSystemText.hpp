// SPDX-License-Identifier: MIT
// WindowsSystemText.hpp - UTF-8 and UTF-16 for the Windows builds of the
// programs, which keep every text in UTF-8 and convert it at the system's
// wide-character calls.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Malformed input converts as the system does it: each bad sequence becomes
// U+FFFD (or its UTF-8 form).
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The system's text for a last-error code, as UTF-8 and without the line end
// it comes with; empty when the system has no text for the code.
std::string SystemMessageText(unsigned long code);

} // namespace platform
