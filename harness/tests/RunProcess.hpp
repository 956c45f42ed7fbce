// SPDX-License-Identifier: MIT
// RunProcess.hpp - runs a harness program as a process of its own, the way a
// user starts it from a console, and collects what it wrote.
#pragma once

#include <string>

namespace harness::e2e {

struct TProcessResult {
    int ExitCode = -1;       // the process's exit code; 128 + n when signal n ended it
    std::string Output;      // standard output, line ends as "\n"
    std::string ErrorOutput; // standard error
};

// Runs `commandLine` through the platform's shell in the current working
// folder, with standard input at its end and standard error in a file beside
// (one of its own per run, so that runs may go on at the same time).
// The command line may redirect standard output itself (then Output is empty).
TProcessResult RunProcess(const std::string& commandLine);

// `path` quoted for the shell's command line.
std::string ShellQuoted(const std::string& path);

} // namespace harness::e2e
