// SPDX-License-Identifier: MIT
// Prints CityHash32 and CityHash64 of N zero bytes, N from the command line,
// as the tests' reference for an input above 4 GiB.  The zero bytes are
// fresh anonymous memory, which costs no memory until written.
#include "CityHash.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LENGTH\n", argv[0]);
        return 2;
    }
    const std::size_t length = std::stoull(argv[1]);
    const char* zeros = static_cast<const char*>(std::calloc(length, 1));
    if (zeros == nullptr) {
        return 1;
    }
    std::printf("%08" PRIx32 " %016" PRIx64 "\n", CityHash32(zeros, length),
                CityHash64(zeros, length));
    return 0;
}
