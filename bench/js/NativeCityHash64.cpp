// SPDX-License-Identifier: MIT
// The native yardstick of the JavaScript benchmark: CityHash64 of BYTES
// bytes in memory (the inline back-end), CALLS calls a pass, PASSES passes;
// prints the median time of one call in nanoseconds and the results folded
// together (so that no call is optimised away).
#include "CityHash.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s BYTES CALLS PASSES\n", argv[0]);
        return 2;
    }
    const std::size_t size = std::stoull(argv[1]);
    const long calls = std::stol(argv[2]);
    const int passes = std::stoi(argv[3]);
    if (calls < 1 || passes < 1) {
        std::fprintf(stderr, "CALLS and PASSES must be at least 1\n");
        return 2;
    }
    // The same bytes as the JavaScript side's (bench/js/bench.mjs fills its
    // buffers with this generator too); written once, so no page fault is timed.
    std::vector<char> data(size);
    std::uint64_t state = 1;
    for (char& byte : data) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        byte = static_cast<char>(state >> 56);
    }
    std::vector<double> per_call(static_cast<std::size_t>(passes));
    std::uint64_t sink = 0;
    for (double& took : per_call) {
        const auto start = std::chrono::steady_clock::now();
        for (long c = 0; c < calls; ++c) {
            // A result that feeds the next call's first byte keeps the calls in order.
            data[0] = static_cast<char>(sink);
            sink += CityHash64(data.data(), size);
        }
        const std::chrono::duration<double, std::nano> elapsed =
            std::chrono::steady_clock::now() - start;
        took = elapsed.count() / static_cast<double>(calls);
    }
    std::nth_element(per_call.begin(), per_call.begin() + passes / 2, per_call.end());
    std::printf("%.3f %016" PRIx64 "\n", per_call[static_cast<std::size_t>(passes / 2)], sink);
    return 0;
}
