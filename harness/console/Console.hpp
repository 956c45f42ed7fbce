// SPDX-License-Identifier: MIT
// Console.hpp - the harness's only way to standard output and input.
//
// Every line goes out whole; on a terminal each line is flushed at its line
// end.  Text is UTF-8: on a Windows console it is written as UTF-16, so that
// it shows correctly whatever the console's code page; anywhere else the
// bytes go out as they are.  A write that fails raises EOutputError, like any other failure of the
// harness.  Numbers are formatted in the C locale and the user's decimal
// separator is put in afterwards, so the result does not depend on the
// run-time library's locale support.
#pragma once

#include <string>
#include <string_view>

#if defined(_WIN32)
#include "WindowsSystemText.hpp"
#endif

namespace harness {

// Writes `line` and a line end to standard output.
void WriteLine(std::string_view line);

// Pushes out anything still buffered; raises EOutputError if that fails.
void FlushOutput();

// Reads standard input up to and including the next line end and discards it.
// The end of input ends the wait as well.
void WaitForLine();

// The decimal separator of the user's regional settings, whole (it may take
// more than one byte, as U+066B does), read once when the program starts (or
// on first use): a full stop when the settings give none.
const std::string& DecimalSeparator();

// Replaces the decimal separator (tests; the program never calls it).
void SetDecimalSeparator(std::string separator);

#if defined(_WIN32)
// Conversions between the harness's UTF-8 text and the system's UTF-16.
using platform::Utf8FromWide;
using platform::WideFromUtf8;

// The decimal separator of a locale identifier (LOCALE_USER_DEFAULT for the
// user's settings), as UTF-8; a full stop when it gives none.
std::string DecimalSeparatorOfLocale(unsigned long locale);
#else
// The decimal separator of the named locale ("" for the environment's); the
// program's own locale is the C locale again afterwards.
std::string DecimalSeparatorOfLocale(const char* locale);
#endif

// `text` (UTF-8) fit for one line of a report: every control character (C0,
// DEL and C1) and every byte that is no part of a UTF-8 character becomes
// "\x" and two upper-case hexadecimal digits, byte by byte, so that a name
// can neither break the line nor steer the terminal.
std::string PrintableText(std::string_view text);

// Fixed-point text of `value` with exactly `decimals` digits after the
// separator, no digit grouping, a leading minus sign when negative.
std::string FormatFixed(long double value, int decimals);

// Expands a printf-style "%.Nf" at the end of `format` (as in "UnitTest Time: %.12f")
// with FormatFixed(value, N).
std::string FormatWithFixed(std::string_view format, long double value);

} // namespace harness
