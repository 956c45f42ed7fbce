// SPDX-License-Identifier: MIT
// CityHash.hpp as its users compile it, in C++17 and in C++20: which argument
// types the six overloads take and which they refuse (checked at compile
// time), and that every accepted form of a binary key with zero bytes in it
// hashes all of its bytes.
#include <CityHash.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>
#if __cplusplus >= 202002L
#include <span>
#endif

namespace {

// Hashes<T>: each of the six overloads takes an argument of type T (as an
// lvalue and as an rvalue); Refuses<T>: none of them does.
template <class T, class = void>
struct Takes32 : std::false_type {};
template <class T>
struct Takes32<T, std::void_t<decltype(ostrand::CityHash32(std::declval<T>()))>> : std::true_type {
};
template <class T, class = void>
struct Takes64 : std::false_type {};
template <class T>
struct Takes64<T, std::void_t<decltype(ostrand::CityHash64(std::declval<T>()))>> : std::true_type {
};
template <class T, class = void>
struct Takes64Seed : std::false_type {};
template <class T>
struct Takes64Seed<T, std::void_t<decltype(ostrand::CityHash64WithSeed(std::declval<T>(), 1))>>
    : std::true_type {};
template <class T, class = void>
struct Takes64Seeds : std::false_type {};
template <class T>
struct Takes64Seeds<T, std::void_t<decltype(ostrand::CityHash64WithSeeds(std::declval<T>(), 1, 2))>>
    : std::true_type {};
template <class T, class = void>
struct Takes128 : std::false_type {};
template <class T>
struct Takes128<T, std::void_t<decltype(ostrand::CityHash128(std::declval<T>()))>>
    : std::true_type {};
template <class T, class = void>
struct Takes128Seed : std::false_type {};
template <class T>
struct Takes128Seed<
    T, std::void_t<decltype(ostrand::CityHash128WithSeed(std::declval<T>(), Uint128{1, 2}))>>
    : std::true_type {};

template <class T>
constexpr int overloads_taking() {
    return Takes32<T>::value + Takes64<T>::value + Takes64Seed<T>::value + Takes64Seeds<T>::value +
           Takes128<T>::value + Takes128Seed<T>::value;
}
template <class T>
constexpr bool Hashes =
    overloads_taking<const T&>() == 6 && overloads_taking<T>() == 6 && ostrand::is_byte_range_v<T>;
template <class T>
constexpr bool Refuses = overloads_taking<const T&>() == 0 && overloads_taking<T>() == 0;

enum class Octet : unsigned char {};
// Byte-sized, but a copy runs code of its own.
struct CountedByte {
    CountedByte(const CountedByte&) {}
    unsigned char value;
};
// data() and size(), but data() gives no element pointer.
struct OpaqueBuffer {
    const void* data() const { return nullptr; }
    std::size_t size() const { return 0; }
};

// Taken: contiguous ranges of byte-sized trivially copyable elements.
static_assert(Hashes<std::string>);
static_assert(Hashes<std::string_view>);
static_assert(Hashes<std::vector<std::uint8_t>>);
static_assert(Hashes<std::vector<char>>);
static_assert(Hashes<std::vector<std::byte>>);
static_assert(Hashes<std::array<std::byte, 4>>);
static_assert(Hashes<std::array<char, 4>>);
static_assert(Hashes<std::array<const unsigned char, 4>>);
static_assert(Hashes<std::basic_string<unsigned char>>);
static_assert(Hashes<std::vector<Octet>>);
static_assert(Hashes<unsigned char[4]>);
static_assert(Hashes<const std::uint8_t[4]>);
static_assert(Hashes<signed char[4]>);
static_assert(Hashes<std::byte[4]>);
static_assert(Hashes<std::initializer_list<unsigned char>>);
#if __cplusplus >= 202002L
static_assert(Hashes<std::span<const unsigned char>>);
static_assert(Hashes<std::span<const std::byte, 4>>);
static_assert(Hashes<std::span<char>>);
static_assert(Hashes<std::u8string>);
#endif

// Refused: text of unknown extent, wider elements, no contiguous storage.
static_assert(Refuses<const char*>);
static_assert(Refuses<char*>);
static_assert(Refuses<const unsigned char*>);
static_assert(Refuses<std::nullptr_t>);
static_assert(Refuses<char[4]>);
static_assert(Refuses<const char[4]>);
static_assert(Refuses<decltype("text")>);
static_assert(Refuses<std::vector<std::uint16_t>>);
static_assert(Refuses<std::u16string>);
static_assert(Refuses<std::wstring>);
static_assert(Refuses<std::uint32_t[4]>);
static_assert(Refuses<std::list<char>>);
static_assert(Refuses<std::deque<unsigned char>>);
static_assert(Refuses<std::vector<bool>>);
static_assert(Refuses<std::vector<CountedByte>>);
static_assert(Refuses<OpaqueBuffer>);
static_assert(Refuses<int>);
#if __cplusplus >= 202002L
static_assert(Refuses<const char8_t[4]>);
static_assert(Refuses<decltype(u8"text")>);
static_assert(Refuses<std::span<const std::uint16_t>>);
#endif

// A binary key: zero bytes at the start, inside and at the end.
constexpr std::size_t kKeyLength = 9;
constexpr unsigned char kKey[kKeyLength] = {0, 'k', 0, 0, 'e', 0xff, 'y', 0x80, 0};

struct Results {
    std::uint32_t hash32;
    std::uint64_t hash64, seeded, seeds;
    Uint128 hash128, seeded128;
};

constexpr std::uint64_t kSeed = 0x1234567;
constexpr Uint128 kSeed128{0x9ae16a3b2f90404fULL, 0xc3a5c85c97cb3127ULL};

Results OfBytes(const char* s, std::size_t n) {
    return {::CityHash32(s, n),
            ::CityHash64(s, n),
            ::CityHash64WithSeed(s, n, kSeed),
            ::CityHash64WithSeeds(s, n, kSeed, ~kSeed),
            ::CityHash128(s, n),
            ::CityHash128WithSeed(s, n, kSeed128)};
}

template <class Range>
Results OfRange(const Range& r) {
    return {ostrand::CityHash32(r),
            ostrand::CityHash64(r),
            ostrand::CityHash64WithSeed(r, kSeed),
            ostrand::CityHash64WithSeeds(r, kSeed, ~kSeed),
            ostrand::CityHash128(r),
            ostrand::CityHash128WithSeed(r, kSeed128)};
}

bool operator==(const Uint128& a, const Uint128& b) {
    return a.low == b.low && a.high == b.high;
}
bool operator==(const Results& a, const Results& b) {
    return a.hash32 == b.hash32 && a.hash64 == b.hash64 && a.seeded == b.seeded &&
           a.seeds == b.seeds && a.hash128 == b.hash128 && a.seeded128 == b.seeded128;
}

int failures = 0;

template <class Range>
void ExpectWholeKey(const char* form, const Range& r) {
    const char* bytes = reinterpret_cast<const char*>(kKey);
    if (!(OfRange(r) == OfBytes(bytes, kKeyLength))) {
        std::printf("FAIL: %s does not hash the %zu bytes of the key\n", form, kKeyLength);
        ++failures;
    }
}

} // namespace

int main() {
    const char* bytes = reinterpret_cast<const char*>(kKey);
    // The key is one whose prefixes all hash differently, so a form that
    // stops at a zero byte cannot pass.
    for (std::size_t n = 0; n < kKeyLength; ++n) {
        if (OfBytes(bytes, n) == OfBytes(bytes, kKeyLength)) {
            std::printf("FAIL: the first %zu bytes hash like the whole key\n", n);
            ++failures;
        }
    }

    std::array<char, kKeyLength> char_array{};
    std::memcpy(char_array.data(), kKey, kKeyLength);
    std::array<std::byte, kKeyLength> byte_array{};
    std::memcpy(byte_array.data(), kKey, kKeyLength);

    ExpectWholeKey("unsigned char[9]", kKey);
    ExpectWholeKey("std::string", std::string(bytes, kKeyLength));
    ExpectWholeKey("std::string_view", std::string_view(bytes, kKeyLength));
    ExpectWholeKey("std::vector<std::uint8_t>", std::vector<std::uint8_t>(kKey, kKey + kKeyLength));
    ExpectWholeKey("std::vector<char>", std::vector<char>(bytes, bytes + kKeyLength));
    ExpectWholeKey("std::array<char, 9>", char_array);
    ExpectWholeKey("std::array<std::byte, 9>", byte_array);
#if __cplusplus >= 202002L
    ExpectWholeKey("std::span<const unsigned char>", std::span<const unsigned char>(kKey));
    ExpectWholeKey("std::span(char array)", std::span(char_array));
#endif

    if (failures == 0) {
        std::printf("every form of the key hashes all %zu bytes, C++%ld\n", kKeyLength,
                    static_cast<long>(__cplusplus / 100 % 100));
    }
    return failures == 0 ? 0 : 1;
}
