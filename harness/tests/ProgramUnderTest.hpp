// SPDX-License-Identifier: MIT
// ProgramUnderTest.hpp - the harness program that the end-to-end tests run,
// given on the test runner's command line.
#pragma once

#include <filesystem>

namespace harness::e2e {

struct TProgramUnderTest {
    std::filesystem::path Path;
};

const TProgramUnderTest& ProgramUnderTest();

} // namespace harness::e2e
