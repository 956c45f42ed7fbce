// SPDX-License-Identifier: MIT
#include "RunProcess.hpp"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace harness::e2e {
namespace {

#if defined(_WIN32)
// Runs a command through the shell, taking its standard output from a pipe and its standard error
// from a temporary file, since the pipe carries a single stream. RunProcess drains the pipe,
// closes it to get the exit code, and only then reads and removes the file. Both platform branches
// supply the same three names, so RunProcess needs no conditional code.
constexpr const char* kNoInput = " < NUL";
FILE* OpenPipe(const std::string& command) {
    // cmd.exe drops the outermost pair of quotes of a command that starts
    // with one; the extra pair keeps the program's own quotes intact.
    return _popen(("\"" + command + "\"").c_str(), "rb");
}
int ClosePipe(FILE* pipe) {
    return _pclose(pipe);
}
#else
constexpr const char* kNoInput = " < /dev/null";
FILE* OpenPipe(const std::string& command) {
    return popen(command.c_str(), "r");
}
int ClosePipe(FILE* pipe) {
    const int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    // A process ended by signal 9 gives 128 + 9 = 137.
    if (status != -1 && WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}
#endif

std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TProcessResult RunProcess(const std::string& commandLine) {
    // Each run has its own, so that runs can go on at the same time.
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path errorFile =
        std::filesystem::current_path() / ("stderr-" + std::to_string(serial++) + ".txt");
    const std::string command = commandLine + kNoInput + " 2> " + ShellQuoted(errorFile.string());
    FILE* pipe = OpenPipe(command);
    if (pipe == nullptr) {
        throw std::runtime_error("cannot start: " + command);
    }
    TProcessResult result;
    char buffer[4096];
    // The byte count is passed on, so zero bytes in the output survive. A count of 0 ends the
    // loop, at end of file or on a read error.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        result.Output.append(buffer, n);
    }
    // Closing waits for the command to end, so the error file is complete when it is read below.
    result.ExitCode = ClosePipe(pipe);
    result.Output = WithoutCarriageReturns(result.Output);
    result.ErrorOutput = ReadWholeFile(errorFile);
    std::filesystem::remove(errorFile);
    return result;
}

std::string ShellQuoted(const std::string& path) {
#if defined(_WIN32)
    return "\"" + path + "\"";
#else
    std::string quoted = "'";
    for (const char c : path) {
        // Nothing can be escaped inside single quotes, so a quote closes the string, adds an
        // escaped quote and reopens it: it's becomes 'it'\''s'.
        quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
#endif
}

} // namespace harness::e2e
