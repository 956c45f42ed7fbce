// SPDX-License-Identifier: MIT
#include "CheckLine.hpp"

#include "Escaping.hpp"

namespace ostrandsum {

namespace {

// Turns one line of a checksum list into an entry, a blank or a malformed result. ParseCheckLine
// strips the line end, indentation and escape mark, then tries the tagged form and falls back to
// the untagged one. Both forms end in ParseHex and Name, which check and normalize the two fields.
// The caller must pass the same ListState for all lines of one list, in order, because the first
// untagged line settles how later ones are split.
bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char LowerHex(char c) {
    return (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::optional<HexDigest> ParseHex(std::string_view text, int bits) {
    // Four bits per digit, so 128 bits need exactly 32 digits.
    if (text.size() != static_cast<std::size_t>(bits / 4)) {
        return std::nullopt;
    }
    HexDigest out;
    for (const char c : text) {
        if (!IsHexDigit(c)) {
            return std::nullopt;
        }
        out.push_back(LowerHex(c));
    }
    return out;
}

std::optional<std::string> Name(std::string_view text, bool escaped) {
    if (text.empty()) {
        return std::nullopt;
    }
    if (escaped) {
        return Unescape(text);
    }
    return std::string(text);
}

ParsedLine Malformed() {
    return {};
}

ParsedLine ParseTagged(Function function, std::string_view rest, bool escaped) {
    // rest is "NAME) = HASH"; the name may hold ") = " itself, so the last one ends it.
    constexpr std::string_view kSeparator = ") = ";
    // For "a) = b) = 0123abcd" the last separator is taken, leaving the name "a) = b". A hash
    // cannot contain the separator, so the split is unambiguous.
    const std::size_t end = rest.rfind(kSeparator);
    if (end == std::string_view::npos) {
        return Malformed();
    }
    const int bits = ResultBits(function);
    auto expected = ParseHex(rest.substr(end + kSeparator.size()), bits);
    auto name = Name(rest.substr(0, end), escaped);
    if (!expected || !name) {
        return Malformed();
    }
    return {LineKind::Entry, {function, bits, std::move(*expected), std::move(*name)}};
}

ParsedLine ParseUntagged(std::string_view line, bool escaped, ListState& state) {
    std::size_t digits = 0;
    while (digits < line.size() && IsHexDigit(line[digits])) {
        ++digits;
    }
    // The function is unknown here, so the digit count alone gives the width: 8 digits mean 32
    // bits, 16 mean 64 and 32 mean 128.
    const int bits = static_cast<int>(digits * 4);
    if ((bits != 32 && bits != 64 && bits != 128) || digits == line.size() ||
        (line[digits] != ' ' && line[digits] != '\t')) {
        return Malformed();
    }
    std::size_t name_start = digits + 1;
    using Separator = ListState::Separator;
    // A second space, or the '*' of a list made in binary mode, unless the
    // name is one character long.
    const bool two =
        line.size() - name_start > 1 && (line[name_start] == ' ' || line[name_start] == '*');
    // In "0123abcd *" only one character follows the first space, so the star is the name, not a
    // mark. Such a line counts as single-spaced and is refused once the list has used two
    // separators.
    if (!two) {
        if (state.separator == Separator::Two) {
            return Malformed();
        }
        // From now on a further space or star belongs to the name: the branch below is skipped and
        // name_start stays put.
        state.separator = Separator::One;
    } else if (state.separator != Separator::One) {
        state.separator = Separator::Two;
        ++name_start;
    }
    auto expected = ParseHex(line.substr(0, digits), bits);
    auto name = Name(line.substr(name_start), escaped);
    if (!expected || !name) {
        return Malformed();
    }
    return {LineKind::Entry, {std::nullopt, bits, std::move(*expected), std::move(*name)}};
}

} // namespace

ParsedLine ParseCheckLine(std::string_view line, ListState& state) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (line.empty() || line.front() == '#') {
        return {LineKind::Blank, {}};
    }
    // Comments were tested before this, so a # after leading blanks does not make a comment.
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return Malformed();
    }
    line.remove_prefix(start);
    // The mark belongs to the whole line, before the tag or hash, so it must come off before
    // either form is tried.
    const bool escaped = line.front() == '\\';
    if (escaped) {
        line.remove_prefix(1);
    }
    // No function's name holds a space, so a tag ends at the first " (".
    constexpr std::string_view kTagEnd = " (";
    const std::size_t tag_end = line.find(kTagEnd);
    if (tag_end != std::string_view::npos) {
        // A name may hold " (" too. In "0123abcd  a (1).txt" the text before it is no function
        // name, so the line goes on to the untagged parser.
        if (const auto function = FunctionFromName(line.substr(0, tag_end))) {
            return ParseTagged(*function, line.substr(tag_end + kTagEnd.size()), escaped);
        }
    }
    return ParseUntagged(line, escaped, state);
}

} // namespace ostrandsum
