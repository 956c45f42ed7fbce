// SPDX-License-Identifier: MIT
// ReportPatterns.hpp - the lines a harness program prints, as one regular
// expression per line, so that a report can be compared line by line with
// its times left open.
#pragma once

#include <string>
#include <vector>

namespace harness::process_tests {

using Lines = std::vector<std::string>;

// Splits text into lines; a final line end ends the last line.
Lines SplitLines(const std::string& text);

// A time with `decimals` digits after the separator `separator` (one or more
// bytes).
std::string TimePattern(const std::string& separator, int decimals);

// The driver's lines up to the performance test: the header, then
// `referenceTestLines` (the reference test's own report, as patterns), then
// the time line and the performance test's header.
Lines ReportHeadPatterns(const Lines& referenceTestLines, const std::string& separator);

// The performance test's report: six repetitions and the averages.
Lines PerformanceReportPatterns(const std::string& separator);

// The whole report of a run that comes to its end.
Lines WholeReportPatterns(const Lines& referenceTestLines, const std::string& separator);

// Empty when every line matches its pattern, otherwise what differs first.
std::string MismatchOf(const Lines& lines, const Lines& patterns);

// A regular expression that matches `text` literally.
std::string Literal(const std::string& text);

} // namespace harness::process_tests
