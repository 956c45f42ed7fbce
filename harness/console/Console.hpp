// Console.hpp - the harness's only way to standard output and input.
//
// Every line goes out whole; on a terminal each line is flushed at its line
// end.  A write that fails raises EOutputError, like any other failure of the
// harness.  Numbers are formatted in the C locale and the user's decimal
// separator is put in afterwards, so the result does not depend on the
// run-time library's locale support.
#pragma once

#include <string>
#include <string_view>

namespace harness {

// Writes `line` and a line end to standard output.
void WriteLine(std::string_view line);

// Pushes out anything still buffered; raises EOutputError if that fails.
void FlushOutput();

// Reads standard input up to and including the next line end and discards it.
// The end of input ends the wait as well.
void WaitForLine();

// The decimal separator of the user's regional settings, read once when the
// program starts (or on first use): a full stop when the settings give none.
char DecimalSeparator();

// Replaces the decimal separator (tests; the program never calls it).
void SetDecimalSeparator(char separator);

// Fixed-point text of `value` with exactly `decimals` digits after the
// separator, no digit grouping, a leading minus sign when negative.
std::string FormatFixed(long double value, int decimals);

// Expands a printf-style "%.Nf" at the end of `format` (as in "UnitTest Time: %.12f")
// with FormatFixed(value, N).
std::string FormatWithFixed(std::string_view format, long double value);

} // namespace harness
