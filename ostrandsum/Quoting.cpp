// SPDX-License-Identifier: MIT
#include "Quoting.hpp"

#include <cstdint>

namespace ostrandsum {

namespace {

// The length of the printable UTF-8 character at the start of `text`, or 0
// for a byte that does not start one (control characters included).
std::size_t PrintableCharacter(std::string_view text) {
    // `text` must hold at least one byte, as byte(0) is read unchecked; QuotedName calls this only
    // while characters are left. The cast keeps bytes from 0x80 up from turning negative where
    // char is signed.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return lead >= 0x20 && lead < 0x7f ? 1 : 0;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    // 0xc0 and 0xc1 could begin only overlong forms of ASCII, so a length of 2 needs no lower
    // bound below.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0u) != 0x80) {
            return 0;
        }
        // The bytes c3 a9 start with 0x03 and give (0x03 << 6) | 0x29 = 0xe9.
        code = (code << 6) | (byte(i) & 0x3fu);
    }
    // An overlong form is refused: e0 80 af would give 0x2f, below 0x800. So are the surrogates,
    // 0xd800 to 0xdfff.
    const bool shortest =
        (length == 3 && code >= 0x800) || (length == 4 && code >= 0x10000) || length == 2;
    const bool valid = shortest && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    // The C1 controls print nothing a reader could see.
    return valid && code >= 0xa0 ? length : 0;
}

enum class Kind {
    // Needs no quotes, and may stand inside double quotes as it is.
    Plain,
    // Needs quotes, and may stand inside double quotes as it is.
    Spaced,
    // Needs quotes, single ones.
    Special,
    // A single quote.
    Quote,
};

// A brace matters only as the whole name: alone it falls through to the index test and, being at
// index 0, is Spaced. `#` and `~` are Spaced just at the start of a name.
Kind KindOf(char c, std::size_t index, std::size_t size) {
    switch (c) {
    case '{':
    case '}':
        if (size != 1) {
            return Kind::Plain;
        }
        [[fallthrough]];
    case '#':
    case '~':
        return index == 0 ? Kind::Spaced : Kind::Plain;
    case ' ':
        return Kind::Spaced;
    case '\'':
        return Kind::Quote;
    case '!':
    case '"':
    case '$':
    case '&':
    case '(':
    case ')':
    case '*':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case '^':
    case '`':
    case '|':
    case '?':
    case '\\':
    case ':':
        return Kind::Special;
    default:
        return Kind::Plain;
    }
}

void AppendEscape(std::string& out, unsigned char c) {
    switch (c) {
    case '\a':
        out += "\\a";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\v':
        out += "\\v";
        return;
    default:
        // Three octal digits with leading zeros: the byte 0x1b becomes \033.
        out.push_back('\\');
        out.push_back(static_cast<char>('0' + ((c >> 6) & 7)));
        out.push_back(static_cast<char>('0' + ((c >> 3) & 7)));
        out.push_back(static_cast<char>('0' + (c & 7)));
    }
}

} // namespace

// A first pass picks the form, and a second one writes it if single quotes are needed. A plain
// name comes back as it is; it's comes back in double quotes, as nothing in it rules them out; an
// empty name gives ''.
std::string QuotedName(std::string_view name) {
    bool needs_quotes = name.empty();
    bool needs_escapes = false;
    bool has_quote = false;
    bool double_quotable = true;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = PrintableCharacter(name.substr(i));
        if (length == 0) {
            needs_quotes = needs_escapes = true;
            double_quotable = false;
            ++i;
            continue;
        }
        if (length == 1) {
            const Kind kind = KindOf(name[i], i, name.size());
            needs_quotes = needs_quotes || kind != Kind::Plain;
            has_quote = has_quote || kind == Kind::Quote;
            // A `{`, `}`, `#` or `~` of Kind::Plain rules out double quotes too: it's#1 becomes
            // 'it'\''s#1'.
            double_quotable = double_quotable && kind != Kind::Special &&
                              !(kind == Kind::Plain && (name[i] == '{' || name[i] == '}' ||
                                                        name[i] == '#' || name[i] == '~'));
        }
        i += length;
    }
    if (!needs_quotes) {
        return std::string(name);
    }
    if (has_quote && !needs_escapes && double_quotable) {
        std::string out(1, '"');
        out.append(name);
        out.push_back('"');
        return out;
    }
    std::string out = "'";
    bool in_escape = false;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = PrintableCharacter(name.substr(i));
        if (length == 0) {
            if (!in_escape) {
                // Closes the plain quotes and opens a $'' piece, which escaped bytes in a row
                // share: a, newline, b becomes 'a'$'\n''b'.
                out += "'$'";
                in_escape = true;
            }
            AppendEscape(out, static_cast<unsigned char>(name[i]));
            ++i;
            continue;
        }
        if (in_escape) {
            out += "''";
            in_escape = false;
        }
        if (name[i] == '\'') {
            // A single quote cannot stand within single quotes, so they are closed, an escaped one
            // is added and they are opened again.
            out += "'\\''";
        } else {
            out.append(name.substr(i, length));
        }
        i += length;
    }
    // Ends whichever piece is open, plain or $''.
    out.push_back('\'');
    return out;
}

} // namespace ostrandsum
