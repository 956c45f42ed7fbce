// SPDX-License-Identifier: MIT
// CapturedOutput.hpp - the lines that a piece of harness code writes to
// standard output.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace harness::testing {

using Lines = std::vector<std::string>;

template <typename Action>
Lines CapturedLines(Action action) {
    ::testing::internal::CaptureStdout();
    action();
    std::istringstream text(::testing::internal::GetCapturedStdout());
    Lines lines;
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace harness::testing
