// SPDX-License-Identifier: MIT
// ChildProcess.hpp - the process tests' one runner: a program as a child
// process in a working folder of the caller's choice, with standard input at
// its end, standard output in one of the states the tests need, and a
// deadline.  POSIX and Windows alike; the states other than Captured, and the
// file size limit, are POSIX only.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/types.h>
#endif

namespace harness::process_tests {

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
    std::optional<std::uint64_t> fileSizeLimit; // RLIMIT_FSIZE of the child, in bytes
    // LC_ALL of the child (POSIX): the C locale, so that its report is
    // locale-independent, unless a test asks for another.
    std::string locale = "C";
};

#if defined(_WIN32)
using ProcessId = unsigned long;
#else
using ProcessId = pid_t;
#endif

struct ChildResult {
    bool timedOut = false; // the deadline passed and the child was killed
    int exitCode = -1;     // when the child exited (on Windows, whatever ended it)
    int signal = 0;        // when a signal ended the child
    std::string output;    // standard output, when captured; line ends as "\n"
    std::string errorOutput;
};

// A child that runs while the caller does something else.
class RunningChild {
public:
    explicit RunningChild(const ChildOptions& options);
    ~RunningChild();
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;

    ProcessId Pid() const;
    // Collects the output and waits for the end, killing the child at the
    // deadline (counted from its start).
    ChildResult Wait();

private:
    struct State;
    std::unique_ptr<State> FState;
};

// Starts the child and waits for it.
ChildResult RunChild(const ChildOptions& options);

} // namespace harness::process_tests
