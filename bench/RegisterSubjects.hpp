// SPDX-License-Identifier: MIT
// RegisterSubjects.hpp - adds every subject to Google Benchmark's registry.
#pragma once

namespace bench {

// Registers, for each function of each back-end and each peer, one benchmark
// per input length and mode, named "<mode>/<function>/<implementation>/<length>"
// with mode "throughput" or "latency" and implementation "inline", "modular",
// "library", "xxhash" (the distribution's archive) or "xxhash-<isa>" (XXH3
// from the header for a vector unit this processor has: "xxhash-sse2",
// "xxhash-avx2", "xxhash-avx512"); and the clock sample "clock/add_chain/core/0".
void RegisterSubjects();

} // namespace bench
