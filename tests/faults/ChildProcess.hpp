// SPDX-License-Identifier: MIT
// ChildProcess.hpp - runs a program as a child process in a working folder of
// the caller's choice, with standard input at its end, standard output in one
// of the states the fault tests need, and a deadline.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

namespace faults {

enum class StandardOutput {
    Captured,   // a pipe that the caller reads to the end
    Closed,     // no descriptor 1 at all
    Full,       // /dev/full: every write fails with "no space"
    ReaderGone, // a pipe whose reading end is closed before the child starts
};

struct ChildOptions {
    std::vector<std::string> command; // the program and its arguments
    std::filesystem::path workingFolder;
    StandardOutput output = StandardOutput::Captured;
    std::chrono::seconds deadline{30};
    std::optional<rlim_t> fileSizeLimit; // RLIMIT_FSIZE of the child, in bytes
};

struct ChildResult {
    bool timedOut = false; // the deadline passed and the child was killed
    int exitCode = -1;     // when the child exited
    int signal = 0;        // when a signal ended the child
    std::string output;    // standard output, when captured
    std::string errorOutput;
};

// A child that runs while the caller does something else.
class RunningChild {
public:
    // Starts the child in the C locale, so that its report is
    // locale-independent.
    explicit RunningChild(const ChildOptions& options);
    ~RunningChild();
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;

    pid_t Pid() const;
    // Collects the output and waits for the end, killing the child at the
    // deadline (counted from its start).
    ChildResult Wait();

private:
    struct State;
    std::unique_ptr<State> FState;
};

// Starts the child and waits for it.
ChildResult RunChild(const ChildOptions& options);

} // namespace faults
