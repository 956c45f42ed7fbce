// SPDX-License-Identifier: MIT
// A C++17 user of the batch functions on the shared libraries: the overloads
// of CityHash.hpp over a vector of strings, and the checked offsets form of
// CityHashBatch.h on good and on decreasing offsets.
#include <CityHash.hpp>
#include <CityHashBatch.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

int main() {
    const std::vector<std::string> keys{"apple", "banana", "cherry"};
    const std::vector<std::uint64_t> hashes = ostrand::CityHash64Many(keys);
    const char data[] = "applebananacherry";
    const std::int32_t good[] = {0, 5, 11, 17};
    const std::int32_t decreasing[] = {0, 11, 5, 17};
    std::uint64_t column[3] = {};
    const int ok = CityHash64ManyOffsets32Checked(data, sizeof data - 1, good, 3, column);
    const int bad = CityHash64ManyOffsets32Checked(data, sizeof data - 1, decreasing, 3, column);
    std::printf("batch: %016" PRIx64 " %016" PRIx64 " %016" PRIx64 ", checked %d %d, %s\n",
                hashes[0], hashes[1], hashes[2], ok, bad,
                column[2] == hashes[2] ? "same" : "differs");
    return 0;
}
