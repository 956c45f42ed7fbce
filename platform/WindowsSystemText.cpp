// SPDX-License-Identifier: MIT
#include "WindowsSystemText.hpp"

#include <windows.h>

namespace platform {

// Converts in two calls: the first has no output buffer and only measures, the second fills a
// string of that size. The bytes C3 A9 give length 1.
std::wstring WideFromUtf8(std::string_view text) {
    // The system call treats an input size of 0 as an error, so empty text returns early.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // Counts bytes, not characters: the single unit U+00E9 gives 2. With an explicit input size,
    // no terminator is added.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string SystemMessageText(unsigned long code) {
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address through the cast pointer.
    // Placeholders such as %1 stay as they are, since no arguments are passed.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message =
        (length > 0 && text != nullptr) ? Utf8FromWide({text, length}) : std::string();
    // Freed only after the UTF-8 copy is made.
    if (text != nullptr) {
        LocalFree(text);
    }
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message;
}

} // namespace platform
