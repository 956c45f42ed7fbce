#include "Console.hpp"

#include "HarnessErrors.hpp"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <string>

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

bool StdoutIsTerminal() {
    static const bool terminal = HARNESS_ISATTY(HARNESS_FILENO(stdout)) != 0;
    return terminal;
}

[[noreturn]] void RaiseOutputError(int code) {
    throw EOutputError("Cannot write to standard output: " + SystemErrorMessage(code));
}

char ReadUserDecimalSeparator() {
#if defined(_WIN32)
    char text[8] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, sizeof text) > 0 &&
        text[0] != '\0') {
        return text[0];
    }
    return '.';
#else
    // Ask the C library what the environment's locale says, then go back to
    // the C locale so that all formatting below is locale-independent.
    char separator = '.';
    if (std::setlocale(LC_NUMERIC, "") != nullptr) {
        const std::lconv* conventions = std::localeconv();
        if (conventions != nullptr && conventions->decimal_point != nullptr &&
            conventions->decimal_point[0] != '\0') {
            separator = conventions->decimal_point[0];
        }
    }
    std::setlocale(LC_NUMERIC, "C");
    return separator;
#endif
}

char& Separator() {
    static char separator = ReadUserDecimalSeparator();
    return separator;
}

// Read at start-up, as the regional settings are meant to be.
[[maybe_unused]] const char kSeparatorAtStart = Separator();

} // namespace

void WriteLine(std::string_view line) {
    errno = 0;
    if (!line.empty() && std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) {
        RaiseOutputError(errno);
    }
    if (std::fputc('\n', stdout) == EOF) {
        RaiseOutputError(errno);
    }
    if (StdoutIsTerminal()) {
        FlushOutput();
    }
}

void FlushOutput() {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        RaiseOutputError(errno);
    }
}

void WaitForLine() {
    // Whatever is on the screen must be visible before the program waits.
    FlushOutput();
    int c;
    do {
        c = std::fgetc(stdin);
    } while (c != EOF && c != '\n');
}

char DecimalSeparator() {
    return Separator();
}

void SetDecimalSeparator(char separator) {
    Separator() = separator;
}

std::string FormatFixed(long double value, int decimals) {
    char buffer[128];
    const int length = std::snprintf(buffer, sizeof buffer, "%.*Lf", decimals, value);
    std::string text =
        (length < 0) ? std::string()
                     : std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(length),
                                                                 sizeof buffer - 1));
    for (char& c : text) {
        if (c == '.') {
            c = DecimalSeparator();
        }
    }
    return text;
}

std::string FormatWithFixed(std::string_view format, long double value) {
    // The format is a fixed label followed by "%.Nf".
    const std::size_t percent = format.rfind('%');
    if (percent == std::string_view::npos) {
        return std::string(format);
    }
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
    result += format.substr(i);
    return result;
}

} // namespace harness
