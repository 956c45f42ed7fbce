// SPDX-License-Identifier: MIT
#include "Output.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace ostrandsum {

namespace {

// Each function here looks at this errno value first. Once a short fwrite or a failed fflush sets
// it, they write nothing more to standard output, and the first failure stays until FinishOutput
// turns it into one message and a false return.
int g_write_error = 0;

} // namespace

bool WriteOut(std::string_view text) {
    if (g_write_error != 0) {
        return false;
    }
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
        // errno may still be 0 after a short write; EIO then takes its place, since 0 means no
        // failure.
        g_write_error = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

void FlushOutput() {
    if (g_write_error == 0 && std::fflush(stdout) != 0) {
        g_write_error = errno != 0 ? errno : EIO;
    }
}

bool FinishOutput() {
    if (g_write_error == 0 && std::fflush(stdout) != 0) {
        g_write_error = errno != 0 ? errno : EIO;
    }
    if (g_write_error == 0) {
        return true;
    }
    ReportError(std::string("write error: ") + std::strerror(g_write_error));
    return false;
}

void ReportError(std::string_view message) {
    if (g_write_error == 0 && std::fflush(stdout) != 0) {
        g_write_error = errno != 0 ? errno : EIO;
    }
    std::string line = "ostrandsum: ";
    line.append(message);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace ostrandsum
