// SPDX-License-Identifier: MIT
// The command line of ostrandsum, parsed as GNU programs parse theirs: short
// options may be bundled (-zj4), long options abbreviated to any unique
// start, arguments given as --opt=VALUE or as the next word, and "--" ends
// the options.
#pragma once

#include "Functions.hpp"

#include <stdexcept>
#include <string>
#include <vector>

namespace ostrandsum {

// A command line that cannot be run: exit code 2, the message on one line.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --quiet, --status and --warn override each other: the last one holds.
enum class Report { Normal, Quiet, Status, Warn };

struct Options {
    Selection selection;
    bool tag = false;
    bool zero = false;
    bool check = false;
    Report report = Report::Normal;
    bool strict = false;
    bool ignore_missing = false;
    unsigned jobs = 1;
    bool help = false;
    bool version = false;
    // The files, or lists with --check, in order; "-" (standard input) when
    // none is named.
    std::vector<std::string> files;
};

// `args` are the words after the program name, in UTF-8.
Options ParseOptions(const std::vector<std::string>& args, unsigned default_jobs);

} // namespace ostrandsum
