// SPDX-License-Identifier: MIT
// ostrandsum as a whole, apart from the platform's entry point: runs one
// command line (the words after the program name, in UTF-8) and returns the
// exit code: 0 when every input was read (and, checking, matched), 1
// otherwise, 2 for a command line that cannot be run.
#pragma once

#include <string>
#include <vector>

namespace ostrandsum {

int RunProgram(const std::vector<std::string>& args);

} // namespace ostrandsum
