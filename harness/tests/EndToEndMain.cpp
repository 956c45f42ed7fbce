// SPDX-License-Identifier: MIT
// The end-to-end test runner:
//   hashbench_e2e_tests --program <path> [gtest options]
// The cases that apply to a program are chosen with --gtest_filter.
#include "ProgramUnderTest.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

namespace harness::e2e {
namespace {
TProgramUnderTest program;
}

const TProgramUnderTest& ProgramUnderTest() {
    return program;
}

} // namespace harness::e2e

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--program" && i + 1 < argc) {
            harness::e2e::program.Path = argv[++i];
        } else {
            std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
            return 2;
        }
    }
    if (harness::e2e::program.Path.empty() && !GTEST_FLAG_GET(list_tests)) {
        std::fputs("usage: hashbench_e2e_tests --program <path>\n", stderr);
        return 2;
    }
    return RUN_ALL_TESTS();
}
