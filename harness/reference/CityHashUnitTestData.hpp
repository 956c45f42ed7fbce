// SPDX-License-Identifier: MIT
// CityHashUnitTestData.hpp - the reference table of the reference test.
//
// Row r holds the expected results for the slice ReferenceSliceOf(r) of the
// test buffer.  Columns 0 to 6 and 15 are checked (see CityHashUnitTest.cpp);
// columns 7 to 14 are never read.
#pragma once

#include "ReferenceInputs.hpp"

#include <array>
#include <cstdint>

namespace harness {

using TReferenceRow = std::array<std::uint64_t, ReferenceColumnCount>;
using TReferenceTable = std::array<TReferenceRow, ReferenceRowCount>;

extern const TReferenceTable ReferenceTable;

} // namespace harness
