// SPDX-License-Identifier: MIT
#include "ReferenceInputs.hpp"

namespace harness {

void FillTestSequence(std::span<char> buffer) {
    std::uint64_t a = 9;
    std::uint64_t b = 777;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        // At i = 0, a = 9 + 777 = 786 and b = 777 + 786 = 1563; both shifts then give 0.
        a += b;
        b += a;
        a = (a ^ (a >> 41)) * k0;
        b = (b ^ (b >> 41)) * k0 + i;
        // The byte is bits 37 to 44 of b.
        buffer[i] = static_cast<char>(static_cast<std::uint8_t>(b >> 37));
    }
}

const std::vector<char>& FilledTestBuffer() {
    static const std::vector<char> buffer = [] {
        std::vector<char> bytes(TestBufferSize);
        FillTestSequence(bytes);
        return bytes;
    }();
    return buffer;
}

} // namespace harness
