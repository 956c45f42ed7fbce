// SPDX-License-Identifier: MIT
#include "WindowsText.hpp"

#include <windows.h>

namespace ostrandsum {

// Converts text between UTF-8 and UTF-16 and turns system error codes into UTF-8 messages. Both
// conversions call the system twice, first to learn the length and then to fill a string of that
// size. Empty text returns early, because the system calls reject a length of 0, and lengths must
// fit in an int.
std::wstring WideFromUtf8(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string SystemMessage(unsigned long error) {
    wchar_t* text = nullptr;
    // The system allocates the text and stores its address in `text`, hence the cast; LocalFree
    // must release it, after the copy to UTF-8.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 ? Utf8FromWide({text, length}) : std::string();
    LocalFree(text);
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    if (message.empty()) {
        // Unknown codes still give a usable message: 12345 without a text becomes "error 12345".
        message = "error " + std::to_string(error);
    }
    return message;
}

} // namespace ostrandsum
