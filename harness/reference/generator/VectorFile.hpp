// SPDX-License-Identifier: MIT
// VectorFile.hpp - the reference vectors as a JSON file, for other
// implementations to check themselves against: how the test buffer is
// generated, and for every row of the reference table its slice, its seeds and
// the eight values that the reference test checks.
#pragma once

#include "CityHashUnitTestData.hpp"

#include <span>
#include <string>

namespace harness {

// The JSON text for `rows` (all rows of the reference table, in order), which
// were computed over `buffer` (the filled test buffer).
std::string VectorFileJson(std::span<const TReferenceRow> rows, std::span<const char> buffer);

} // namespace harness
