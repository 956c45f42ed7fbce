// SPDX-License-Identifier: MIT
// ProgramUnderTest.hpp - the harness program that the process tests run, and
// the emulator that runs it in a cross build, both from the command line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace harness::process_tests {

// The program itself.
const std::filesystem::path& ProgramPath();

// The emulator's command words (none in a native build), then the program.
const std::vector<std::string>& ProgramCommand();

} // namespace harness::process_tests
