// SPDX-License-Identifier: MIT
#include "FuzzCase.hpp"

namespace city::fuzz {
namespace {

// Reads little-endian fields from the fuzz data, zero past its end.
class FieldReader {
public:
    FieldReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Takes the next width bytes, lowest byte first: 0x34 0x12 read with width 2 gives 0x1234.
    // width must not exceed 8, the bytes of the result.
    std::uint64_t Read(std::size_t width) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t at = position_ + i;
            const std::uint64_t byte = at < size_ ? data_[at] : 0;
            value |= byte << (8 * i);
        }
        // Advances by the full width even past the end, so a short case keeps every later field at
        // its fixed offset.
        position_ += width;
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

} // namespace

FuzzCase DecodeFuzzCase(const std::uint8_t* data, std::size_t size) {
    FieldReader fields(data, size);
    FuzzCase c;
    c.misalignment = static_cast<std::size_t>(fields.Read(1)) & kMaxMisalignment;
    // The modulus is 4097, so 4096 itself stays reachable; a raw 4097 wraps to 0.
    const std::size_t length = static_cast<std::size_t>(fields.Read(2)) % (kMaxInputLength + 1);
    c.seed = fields.Read(8);
    c.seed0 = fields.Read(8);
    c.seed1 = fields.Read(8);
    c.seed128.low = fields.Read(8);
    c.seed128.high = fields.Read(8);

    const std::uint8_t* payload = data + (size > kHeaderSize ? kHeaderSize : size);
    const std::size_t payloadSize = size > kHeaderSize ? size - kHeaderSize : 0;
    c.input.resize(length);
    // An empty payload would make the modulus below zero; resize has already zero-filled the
    // input.
    if (payloadSize > 0) {
        for (std::size_t i = 0; i < length; ++i) {
            c.input[i] = static_cast<char>(payload[i % payloadSize]);
        }
    }
    return c;
}

} // namespace city::fuzz
