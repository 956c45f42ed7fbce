// SPDX-License-Identifier: MIT
// A C++20 user of Ostrand through the overloads of CityHash.hpp: prints two
// published vectors, CityHash128 of the empty input and CityHash64 of the
// byte e4.
#include <CityHash.hpp>

#include <array>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <string_view>

int main() {
    const std::array<std::byte, 1> e4{std::byte{0xe4}};
    const Uint128 empty = ostrand::CityHash128(std::string_view{});
    std::printf("CityHash128() = 0x%016" PRIx64 " 0x%016" PRIx64 ", CityHash64(e4) = 0x%016" PRIx64
                "\n",
                Uint128Low64(empty), Uint128High64(empty), ostrand::CityHash64(e4));
    return 0;
}
