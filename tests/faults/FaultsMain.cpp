// SPDX-License-Identifier: MIT
// The fault test runner:
//   harness_fault_tests --program <path> [--emulator-word <word>]... [gtest options]
// The emulator words, in order, make the command that runs the program in a
// cross build.
#include "ProgramUnderTest.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

namespace faults {
namespace {
std::vector<std::string> command;
}

const std::vector<std::string>& ProgramCommand() {
    return command;
}

} // namespace faults

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::vector<std::string> emulator;
    std::string program;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--program" && i + 1 < argc) {
            program = argv[++i];
        } else if (argument == "--emulator-word" && i + 1 < argc) {
            emulator.push_back(argv[++i]);
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
            return 2;
        }
    }
    if (program.empty() && !GTEST_FLAG_GET(list_tests)) {
        std::fputs("usage: harness_fault_tests --program <path> [--emulator-word <word>]...\n",
                   stderr);
        return 2;
    }
    faults::command = emulator;
    faults::command.push_back(program);
    return RUN_ALL_TESTS();
}
