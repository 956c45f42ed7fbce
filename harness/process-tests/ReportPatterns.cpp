// SPDX-License-Identifier: MIT
#include "ReportPatterns.hpp"

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>

namespace harness::process_tests {
namespace {

// The padding is part of each label: it brings all six to 24 characters, and the report's times
// must follow it directly. The order is the order of lines in a pass.
constexpr const char* kPassLabels[] = {
    "CityHash32:             ", "CityHash64:             ", "CityHash64WithSeed:     ",
    "CityHash64WithSeeds:    ", "CityHash128:            ", "CityHash128WithSeed:    ",
};

void Append(Lines& to, const Lines& from) {
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

Lines SplitLines(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    // Text ending in a line end adds no empty last line: "a\n" gives one line, "a\n\n" gives "a"
    // and "". Empty text gives none.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string Literal(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    // In the replacement, $& stands for the matched character, so "." becomes "\." and matches
    // only a full stop.
    return std::regex_replace(text, special, R"(\$&)");
}

std::string TimePattern(const std::string& separator, int decimals) {
    return std::string("-?[0-9]+") + Literal(separator) + "[0-9]{" + std::to_string(decimals) + "}";
}

Lines ReportHeadPatterns(const Lines& referenceTestLines, const std::string& separator) {
    Lines patterns = {"Starting Unit Tests", ""};
    Append(patterns, referenceTestLines);
    Append(patterns, {std::string("UnitTest Time: ") + TimePattern(separator, 12), "",
                      "Starting Performance Tests", ""});
    return patterns;
}

Lines PerformanceReportPatterns(const std::string& separator) {
    Lines patterns;
    // Appends one time line per label to `patterns`, for the repetitions and the averages alike.
    const auto passLines = [&] {
        for (const char* label : kPassLabels) {
            patterns.push_back(Literal(label) + TimePattern(separator, 7));
        }
    };
    // Each repetition takes nine lines: number, blank, six times, blank. With the averages block
    // that makes 63.
    for (int repetition = 1; repetition <= 6; ++repetition) {
        Append(patterns, {std::string("#") + std::to_string(repetition) + ":", ""});
        passLines();
        patterns.push_back("");
    }
    Append(patterns, {Literal("#1..#6 Averedge time:"), ""});
    passLines();
    patterns.push_back("");
    return patterns;
}

Lines WholeReportPatterns(const Lines& referenceTestLines, const std::string& separator) {
    Lines patterns = ReportHeadPatterns(referenceTestLines, separator);
    Append(patterns, PerformanceReportPatterns(separator));
    Append(patterns, {"", Literal("Finished. Press ENTER to exit...")});
    return patterns;
}

std::string MismatchOf(const Lines& lines, const Lines& patterns) {
    // Keyed by pattern text, so a pattern repeated on thousands of lines is compiled once.
    std::map<std::string, std::regex> compiled;
    const std::size_t common = std::min(lines.size(), patterns.size());
    for (std::size_t i = 0; i < common; ++i) {
        auto pattern = compiled.find(patterns[i]);
        if (pattern == compiled.end()) {
            pattern = compiled.emplace(patterns[i], std::regex(patterns[i])).first;
        }
        // The whole line has to match, so extra text before or after fails too.
        if (!std::regex_match(lines[i], pattern->second)) {
            return std::string("line ") + std::to_string(i + 1) + " is \"" + lines[i] +
                   "\", expected /" + patterns[i] + "/";
        }
    }
    // Checked last, so a differing line is reported before a differing count; a report cut short
    // but otherwise right gets here.
    if (lines.size() != patterns.size()) {
        return std::to_string(lines.size()) + " lines, expected " + std::to_string(patterns.size());
    }
    return {};
}

} // namespace harness::process_tests
