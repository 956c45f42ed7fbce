// SPDX-License-Identifier: MIT
// Standard output and standard error of ostrandsum.  Results go to standard
// output through its buffer; a write that fails (a full disk, a closed pipe)
// is remembered and reported once at the end, with exit code 1.
#pragma once

#include <string_view>

namespace ostrandsum {

// Writes to standard output; false once any write has failed.
bool WriteOut(std::string_view text);
// Writes out what standard output holds (a failure is kept for the end).
void FlushOutput();
// Flushes standard output; false (after reporting it) if any write failed.
bool FinishOutput();
// "ostrandsum: MESSAGE" on standard error, after what standard output holds.
void ReportError(std::string_view message);

} // namespace ostrandsum
