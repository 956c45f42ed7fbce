// SPDX-License-Identifier: MIT
#include "Escaping.hpp"

namespace ostrandsum {

// Converts file names to and from a form that fits on one line. Unescape reverses Escape exactly,
// and NeedsEscaping tells when the two forms would differ, as it looks for the same three
// characters that Escape replaces.
bool NeedsEscaping(std::string_view name) {
    return name.find_first_of("\\\n\r") != std::string_view::npos;
}

std::string Escape(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 4);
    for (const char c : name) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::optional<std::string> Unescape(std::string_view escaped) {
    std::string out;
    out.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            out.push_back(escaped[i]);
            continue;
        }
        // Steps onto the character after the backslash, so the pair is consumed as one. An escaped
        // backslash followed by n therefore reads back as a backslash and an n, not as a line
        // feed.
        if (++i == escaped.size()) {
            return std::nullopt;
        }
        switch (escaped[i]) {
        case '\\':
            out.push_back('\\');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

} // namespace ostrandsum
