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
#include "WindowsSystemText.hpp"
#endif

namespace harness {

// Error codes and exceptions become report text here, by asking the system for its message and the
// run-time type information for the class name.
std::string SystemErrorMessage(int code) {
#if defined(_WIN32)
    const std::string message = platform::SystemMessageText(static_cast<unsigned long>(code));
    // Code 5 without a system text gives "System error 5".
    return message.empty() ? "System error " + std::to_string(code) : message;
#else
    return std::strerror(code);
#endif
}

std::string ClassNameOf(const std::exception& error) {
    const char* raw = typeid(error).name();
    std::string name = raw;
#if defined(__GNUC__) || defined(__clang__)
    int status = 0;
    // The demangler allocates its result with malloc, so free must release it.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(raw, nullptr, nullptr, &status), &std::free);
    // On failure the raw name stays.
    if (status == 0 && demangled) {
        name = demangled.get();
    }
#endif
    // The last "::" counts: "harness::EFileError" becomes "EFileError".
    const std::size_t scope = name.rfind("::");
    if (scope != std::string::npos) {
        name.erase(0, scope + 2);
    }
    return name;
}

} // namespace harness
