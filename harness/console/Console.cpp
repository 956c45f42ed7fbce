// SPDX-License-Identifier: MIT
#include "Console.hpp"

#include "HarnessErrors.hpp"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#define HARNESS_ISATTY _isatty
#define HARNESS_FILENO _fileno
#else
#include <unistd.h>
#define HARNESS_ISATTY isatty
#define HARNESS_FILENO fileno
#endif

namespace harness {
namespace {

// Asked once and kept: redirecting standard output after the first WriteLine does not change
// whether lines are flushed.
bool StdoutIsTerminal() {
    static const bool terminal = HARNESS_ISATTY(HARNESS_FILENO(stdout)) != 0;
    return terminal;
}

[[noreturn]] void RaiseOutputError(int code) {
    throw EOutputError("Cannot write to standard output: " + SystemErrorMessage(code));
}

std::string ReadUserDecimalSeparator() {
#if defined(_WIN32)
    return DecimalSeparatorOfLocale(LOCALE_USER_DEFAULT);
#else
    return DecimalSeparatorOfLocale("");
#endif
}

// A local static is built on first call, so static initialisers in other source files can format
// numbers before this file's own have run. DecimalSeparator and SetDecimalSeparator both work on
// this one string.
std::string& Separator() {
    static std::string separator = ReadUserDecimalSeparator();
    return separator;
}

// Read at start-up, as the regional settings are meant to be.
[[maybe_unused]] const std::string kSeparatorAtStart = Separator();

#if defined(_WIN32)
// A console takes the line as UTF-16, so that every name shows as it is
// whatever the console's code page; null when standard output is no console.
HANDLE ConsoleOutput() {
    static const HANDLE console = [] {
        const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD mode = 0;
        // GetConsoleMode fails for a file or a pipe, which is how redirected output is told from a
        // console and sent through the C library instead.
        return output != INVALID_HANDLE_VALUE && GetConsoleMode(output, &mode) != 0 ? output
                                                                                    : nullptr;
    }();
    return console;
}

bool WriteToConsole(HANDLE console, std::string_view line) {
    std::wstring text = WideFromUtf8(line);
    text += L"\r\n";
    const wchar_t* next = text.data();
    std::size_t left = text.size();
    // One call may take only part of the text, so the loop goes on from where it stopped. A call
    // that reports success but writes nothing counts as a failure, as the loop would otherwise
    // never end.
    while (left > 0) {
        DWORD written = 0;
        if (WriteConsoleW(console, next, static_cast<DWORD>(left), &written, nullptr) == 0 ||
            written == 0) {
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}
#endif

} // namespace

#if defined(_WIN32)
std::string DecimalSeparatorOfLocale(unsigned long locale) {
    // Up to three characters, read as UTF-16 and kept as UTF-8 like every
    // other text of the harness.
    wchar_t text[8] = {};
    const int length = GetLocaleInfoW(static_cast<LCID>(locale), LOCALE_SDECIMAL, text,
                                      sizeof text / sizeof *text);
    const std::string separator = length > 1 ? Utf8FromWide(std::wstring(text)) : std::string();
    return separator.empty() ? std::string(".") : separator;
}
#else
std::string DecimalSeparatorOfLocale(const char* locale) {
    // Ask the C library what the locale says, then go back to the C locale so
    // that all formatting below is locale-independent.
    std::string separator = ".";
    if (std::setlocale(LC_NUMERIC, locale) != nullptr) {
        const std::lconv* conventions = std::localeconv();
        if (conventions != nullptr && conventions->decimal_point != nullptr &&
            conventions->decimal_point[0] != '\0') {
            separator = conventions->decimal_point;
        }
    }
    std::setlocale(LC_NUMERIC, "C");
    return separator;
}
#endif

// Walks the text one character at a time: ASCII is settled at once, longer sequences are decoded
// to a code point and checked, and what fails is escaped through the lambda above the loop. A
// backslash already in the text is left alone, so the result cannot be turned back into the input
// without ambiguity.
std::string PrintableText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string printable;
    const auto escape = [&printable](unsigned char byte) {
        printable += "\\x";
        printable += kHex[byte >> 4];
        printable += kHex[byte & 0xF];
    };
    const auto byteAt = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = byteAt(i);
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7F) {
                escape(lead);
            } else {
                printable += static_cast<char>(lead);
            }
            ++i;
            continue;
        }
        // The length and the smallest code point of a sequence of this lead
        // byte; overlong forms, surrogates and values past U+10FFFF are
        // no characters.
        std::size_t length = 0;
        // Catches overlong forms the lead byte alone does not reveal: E0 80 AF decodes to 0x2F,
        // below 0x800, and is refused. The two-byte overlong leads C0 and C1 are already left out
        // by the range starting at C2.
        std::uint32_t smallest = 0;
        std::uint32_t point = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            smallest = 0x80;
            point = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            smallest = 0x800;
            point = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            smallest = 0x10000;
            point = lead & 0x07u;
        }
        // The length check comes first because the loop reads ahead; a sequence cut off by the end
        // of the text is invalid. A length of 0 marks a stray continuation byte or an impossible
        // lead.
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = byteAt(i + k);
            valid = (next & 0xC0) == 0x80;
            // Each continuation byte adds six bits: E6 95 B0 goes 0x6, 0x195, 0x6570.
            point = (point << 6) | (next & 0x3Fu);
        }
        valid = valid && point >= smallest && point <= 0x10FFFF &&
                !(point >= 0xD800 && point <= 0xDFFF);
        // The C1 controls (U+0080 to U+009F) steer a terminal like the C0 ones.
        if (!valid || point <= 0x9F) {
            // An invalid sequence gives up only its first byte, and decoding resumes at the next
            // one, so a good character after a broken lead survives. A C1 control is a valid pair
            // and is escaped as a whole: C2 9B becomes \xC2\x9B.
            const std::size_t bytes = valid ? length : 1;
            for (std::size_t k = 0; k < bytes; ++k) {
                escape(byteAt(i + k));
            }
            i += bytes;
            continue;
        }
        printable.append(text.substr(i, length));
        i += length;
    }
    return printable;
}

void WriteLine(std::string_view line) {
#if defined(_WIN32)
    if (const HANDLE console = ConsoleOutput()) {
        // Whatever went out through the C library's buffer comes first.
        FlushOutput();
        if (!WriteToConsole(console, line)) {
            throw EOutputError("Cannot write to standard output: " +
                               SystemErrorMessage(static_cast<int>(GetLastError())));
        }
        return;
    }
#endif
    // Cleared so that an error left by some earlier call is not reported as the reason for this
    // failure.
    errno = 0;
    if (!line.empty() && std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) {
        RaiseOutputError(errno);
    }
    if (std::fputc('\n', stdout) == EOF) {
        RaiseOutputError(errno);
    }
    // A file or pipe is left to the C library's buffering, so a failed write there may only show
    // at a later line or at FlushOutput.
    if (StdoutIsTerminal()) {
        FlushOutput();
    }
}

void FlushOutput() {
    errno = 0;
    // The stream's error flag stays set after a failed write, so a failure is noticed here even
    // when nothing is left to flush.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        RaiseOutputError(errno);
    }
}

void WaitForLine() {
    // Whatever is on the screen must be visible before the program waits.
    FlushOutput();
    int c;
    do {
        // The result is kept as an int so that EOF stays distinct from the byte 0xFF.
        c = std::fgetc(stdin);
    } while (c != EOF && c != '\n');
}

const std::string& DecimalSeparator() {
    return Separator();
}

void SetDecimalSeparator(std::string separator) {
    // References handed out earlier by DecimalSeparator see the new value, as they refer to this
    // same string.
    Separator() = std::move(separator);
}

std::string FormatFixed(long double value, int decimals) {
    char buffer[128];
    // snprintf returns the length the full text would need, which can exceed the buffer, so the
    // copy is capped at 127 characters; a negative result means failure and gives empty text.
    const int length = std::snprintf(buffer, sizeof buffer, "%.*Lf", decimals, value);
    std::string text =
        (length < 0) ? std::string()
                     : std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(length),
                                                                 sizeof buffer - 1));
    const std::size_t point = text.find('.');
    // With zero decimals, or for an infinity or NaN, there is no point to replace. Otherwise -1.25
    // with 7 decimals and a comma becomes -1,2500000.
    if (point != std::string::npos) {
        text.replace(point, 1, DecimalSeparator());
    }
    return text;
}

std::string FormatWithFixed(std::string_view format, long double value) {
    // The format is a fixed label followed by "%.Nf".
    const std::size_t percent = format.rfind('%');
    if (percent == std::string_view::npos) {
        return std::string(format);
    }
    // Without a precision the value is printed with no decimals, unlike printf's default of six.
    // For "%.12f" the loop builds 1, then 1 * 10 + 2 = 12.
    int decimals = 0;
    std::size_t i = percent + 1;
    if (i < format.size() && format[i] == '.') {
        ++i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            decimals = decimals * 10 + (format[i] - '0');
            ++i;
        }
    }
    std::string result(format.substr(0, percent));
    result += FormatFixed(value, decimals);
    if (i < format.size() && format[i] == 'f') {
        ++i;
    }
    // Anything after the conversion is kept as it stands.
    result += format.substr(i);
    return result;
}

} // namespace harness
