// SPDX-License-Identifier: MIT
// HashBench.hpp - the main block of the three harness programs, which differ
// only in the hash back-end that they are linked with.
#pragma once

// Times the reference test, runs the performance test on the data folder and
// waits for ENTER.  Any exception ends the run through one handler, which
// reports it and also waits for ENTER.  Returns the exit code: 0 when the
// reference test passed and the run came to its end, 1 otherwise.
namespace harness {

int RunHashBench();

} // namespace harness
