// SPDX-License-Identifier: MIT
#include "HarnessErrors.hpp"

#include "Console.hpp"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>

#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>
#endif

#if defined(_WIN32)
#include <windows.h>
#endif

namespace harness {

std::string SystemErrorMessage(int code) {
#if defined(_WIN32)
    // The system's own text, UTF-16 converted to the harness's UTF-8.
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, so it must be released with LocalFree. IGNORE_INSERTS leaves placeholders such as
    // %1 in place, since no arguments are supplied for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = (length > 0 && text != nullptr)
                              ? Utf8FromWide(std::wstring_view(text, length))
                              : "System error " + std::to_string(code);
    if (text != nullptr) {
        LocalFree(text);
    }
    // The text ends with a line end, which is no part of the message.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
        message.pop_back();
    }
    return message;
#else
    return std::strerror(code);
#endif
}

std::string ClassNameOf(const std::exception& error) {
    // typeid on a reference to a polymorphic class yields the type of the object actually thrown,
    // not std::exception.
    const char* raw = typeid(error).name();
    std::string name = raw;
#if defined(__GNUC__) || defined(__clang__)
    int status = 0;
    // The demangled name is allocated with malloc, hence free as the deleter. If demangling fails,
    // the raw name is kept.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(raw, nullptr, nullptr, &status), &std::free);
    if (status == 0 && demangled) {
        name = demangled.get();
    }
#endif
    // Cuts after the last scope: in harness::EFileError the match is at 7, so 9 characters go and
    // EFileError remains.
    const std::size_t scope = name.rfind("::");
    if (scope != std::string::npos) {
        name.erase(0, scope + 2);
    }
    return name;
}

} // namespace harness
