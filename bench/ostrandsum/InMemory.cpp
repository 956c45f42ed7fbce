// SPDX-License-Identifier: MIT
// The yardstick of bench/ostrandsum: CityHash64 of N bytes already in memory
// (the inline back-end, as ostrandsum links it), the best of R passes, in
// seconds.  The bytes are written once first, so no page fault is timed.
#include "CityHash.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BYTES PASSES\n", argv[0]);
        return 2;
    }
    const std::size_t size = std::stoull(argv[1]);
    const int passes = std::stoi(argv[2]);
    const std::unique_ptr<char[]> data(new char[size]);
    std::uint64_t state = 1;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        data[i] = static_cast<char>(state >> 56);
    }
    double best = 1e9;
    std::uint64_t sink = 0;
    for (int p = 0; p < passes; ++p) {
        const auto start = std::chrono::steady_clock::now();
        sink ^= CityHash64(data.get(), size);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = took.count() < best ? took.count() : best;
    }
    std::printf("%.6f %016" PRIx64 "\n", best, sink);
    return 0;
}
