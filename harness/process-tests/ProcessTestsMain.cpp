// SPDX-License-Identifier: MIT
// The process test runner:
//   harness_process_tests --program <path> [--emulator-word <word>]... [gtest options]
// The emulator words, in order, make the command that runs the program in a
// cross build.  The cases that apply to a program are chosen with
// --gtest_filter.
#include "ProgramUnderTest.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

namespace harness::process_tests {
namespace {
std::filesystem::path program;
std::vector<std::string> command;
} // namespace

const std::filesystem::path& ProgramPath() {
    return program;
}

const std::vector<std::string>& ProgramCommand() {
    return command;
}

} // namespace harness::process_tests

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    namespace tests = harness::process_tests;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--program" && i + 1 < argc) {
            tests::program = argv[++i];
        } else if (argument == "--emulator-word" && i + 1 < argc) {
            tests::command.emplace_back(argv[++i]);
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
            return 2;
        }
    }
    if (tests::program.empty() && !GTEST_FLAG_GET(list_tests)) {
        std::fputs("usage: harness_process_tests --program <path> [--emulator-word <word>]...\n",
                   stderr);
        return 2;
    }
    tests::command.push_back(tests::program.string());
    return RUN_ALL_TESTS();
}
