// SPDX-License-Identifier: MIT
// HppOverloads.cpp - a C++ program on the batch overloads of CityHash.hpp:
// exits 0 when ostrand::CityHash64Many gives each key's CityHash64.
#include <CityHash.hpp>

#include <string>
#include <vector>

int main() {
    const std::vector<std::string> keys{"apple", "", "cherry"};
    const std::vector<std::uint64_t> hashes = ostrand::CityHash64Many(keys);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (hashes[i] != ostrand::CityHash64(keys[i])) {
            return 1;
        }
    }
    return 0;
}
