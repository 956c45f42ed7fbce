// SPDX-License-Identifier: MIT
// ProgramUnderTest.hpp - the harness program that the fault tests run, and
// the emulator that runs it in a cross build, both from the command line.
#pragma once

#include <string>
#include <vector>

namespace faults {

// The emulator's command words (none in a native build), then the program.
const std::vector<std::string>& ProgramCommand();

} // namespace faults
