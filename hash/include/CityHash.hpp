// SPDX-License-Identifier: MIT
// CityHash.hpp - C++ overloads of the six hash functions of CityHash.h over
// any contiguous range of bytes, for C++17 and later.
//
// A range is taken whole when std::data gives a pointer to its elements and
// std::size their number, and its elements are byte-sized and trivially
// copyable: std::string, std::string_view, std::vector<std::uint8_t>,
// std::array<std::byte, N>, std::span<const unsigned char>, an array of
// unsigned char, ...  Every byte counts, zero bytes too.
//
// A pointer or an array of char (or char8_t) is refused: the one would have
// to be measured with strlen, the other may be text whose terminating zero
// is not meant to be hashed, or binary data with zero bytes in it.  Say which
// it is: std::string_view(text) for the characters up to the first zero,
// std::span(array) or std::string_view(array, sizeof array) for all of them.
//
// The overloads are inline and only forward to the C functions of whichever
// library or back-end the program is built with; the shared library exports
// nothing for them.
//
// Many keys per call, for programs linked with the static library
// OstrandStatic or the shared library OstrandBatch (CityHashBatch.h), and
// declared only for them: a program on the shared library Ostrand alone
// (OSTRAND_SHARED) has no batch functions to call, so it sees none; one on
// OstrandBatch too is told so by OSTRAND_BATCH_SHARED, which its CMake
// target and ostrand-batch.pc define.  CityHash32Many, CityHash64Many,
// CityHash64WithSeedMany and CityHash128Many take
//   - a range of byte ranges (std::vector<std::string>, a list of
//     std::string_view, ...), each element one key; or
//   - a contiguous range of fixed-size values that are not byte ranges
//     themselves (std::vector<std::uint64_t> of ids, an array of structs
//     without padding), each element's bytes one key;
// and write one result per key into a contiguous range of results (returning
// how many: the smaller of the two sizes), or return them in a std::vector:
//
//     std::vector<std::string> names = ...;
//     std::vector<std::uint64_t> hashes = ostrand::CityHash64Many(names);
//     std::vector<std::uint64_t> ids = ...;
//     ostrand::CityHash64Many(ids, hashes); // CityHash64 of each id's 8 bytes
#pragma once

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#error "CityHash.hpp needs C++17 or later; CityHash.h serves C and older C++"
#endif

#include "CityHash.h"
#if !defined(OSTRAND_SHARED) || defined(OSTRAND_BATCH_SHARED)
#define OSTRAND_HPP_BATCH 1
#include "CityHashBatch.h"
#endif

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <vector>

namespace ostrand {

namespace detail {

template <class Range>
using DataPointer = decltype(std::data(std::declval<const Range&>()));

template <class Element>
struct IsByteSized : std::bool_constant<sizeof(Element) == 1> {};

template <class Element>
struct IsByteElement
    : std::conjunction<std::is_object<Element>, std::negation<std::is_volatile<Element>>,
                       IsByteSized<Element>, std::is_trivially_copyable<Element>> {};

// Arrays of the character types that string literals are made of.
template <class Range>
struct IsTextArray : std::false_type {};
template <std::size_t N>
struct IsTextArray<char[N]> : std::true_type {};
#if defined(__cpp_char8_t)
template <std::size_t N>
struct IsTextArray<char8_t[N]> : std::true_type {};
#endif

template <class Range, class = void>
struct IsByteRange : std::false_type {};
template <class Range>
struct IsByteRange<
    Range, std::void_t<DataPointer<Range>, decltype(std::size(std::declval<const Range&>()))>>
    : std::conjunction<std::is_pointer<DataPointer<Range>>,
                       IsByteElement<std::remove_pointer_t<DataPointer<Range>>>,
                       std::negation<IsTextArray<std::remove_cv_t<Range>>>> {};

template <class Range>
using IfByteRange = std::enable_if_t<IsByteRange<Range>::value, int>;

template <class Range>
const char* Chars(const Range& bytes) noexcept {
    return reinterpret_cast<const char*>(std::data(bytes));
}

} // namespace detail

// True when the six overloads take a Range argument.
template <class Range>
inline constexpr bool is_byte_range_v = detail::IsByteRange<std::remove_cv_t<Range>>::value;

template <class Range, detail::IfByteRange<Range> = 0>
std::uint32_t CityHash32(const Range& bytes) noexcept {
    return ::CityHash32(detail::Chars(bytes), std::size(bytes));
}

template <class Range, detail::IfByteRange<Range> = 0>
std::uint64_t CityHash64(const Range& bytes) noexcept {
    return ::CityHash64(detail::Chars(bytes), std::size(bytes));
}

template <class Range, detail::IfByteRange<Range> = 0>
std::uint64_t CityHash64WithSeed(const Range& bytes, std::uint64_t seed) noexcept {
    return ::CityHash64WithSeed(detail::Chars(bytes), std::size(bytes), seed);
}

template <class Range, detail::IfByteRange<Range> = 0>
std::uint64_t CityHash64WithSeeds(const Range& bytes, std::uint64_t seed0,
                                  std::uint64_t seed1) noexcept {
    return ::CityHash64WithSeeds(detail::Chars(bytes), std::size(bytes), seed0, seed1);
}

template <class Range, detail::IfByteRange<Range> = 0>
Uint128 CityHash128(const Range& bytes) noexcept {
    return ::CityHash128(detail::Chars(bytes), std::size(bytes));
}

template <class Range, detail::IfByteRange<Range> = 0>
Uint128 CityHash128WithSeed(const Range& bytes, Uint128 seed) noexcept {
    return ::CityHash128WithSeed(detail::Chars(bytes), std::size(bytes), seed);
}

// Refused, see above: a char pointer or char array is text or binary data,
// and only the caller knows which.  Pass std::string_view(s) for the text up
// to the first zero byte, std::span(array) for every byte of an array.
std::uint32_t CityHash32(const char*) = delete;
std::uint64_t CityHash64(const char*) = delete;
std::uint64_t CityHash64WithSeed(const char*, std::uint64_t) = delete;
std::uint64_t CityHash64WithSeeds(const char*, std::uint64_t, std::uint64_t) = delete;
Uint128 CityHash128(const char*) = delete;
Uint128 CityHash128WithSeed(const char*, Uint128) = delete;
template <std::size_t N>
std::uint32_t CityHash32(const char (&)[N]) = delete;
template <std::size_t N>
std::uint64_t CityHash64(const char (&)[N]) = delete;
template <std::size_t N>
std::uint64_t CityHash64WithSeed(const char (&)[N], std::uint64_t) = delete;
template <std::size_t N>
std::uint64_t CityHash64WithSeeds(const char (&)[N], std::uint64_t, std::uint64_t) = delete;
template <std::size_t N>
Uint128 CityHash128(const char (&)[N]) = delete;
template <std::size_t N>
Uint128 CityHash128WithSeed(const char (&)[N], Uint128) = delete;

#if defined(OSTRAND_HPP_BATCH)
// ---------------------------------------------------------------------------
// Many keys per call (OstrandStatic, OstrandBatch).
// ---------------------------------------------------------------------------

namespace detail {

// A contiguous range of fixed-size keys: values whose bytes are all value
// (no padding), each the whole key.  Not a byte range itself, which is one
// key, not many one-byte keys.
template <class Range, class = void>
struct IsFixedKeyRange : std::false_type {};
template <class Range>
struct IsFixedKeyRange<
    Range, std::void_t<DataPointer<Range>, decltype(std::size(std::declval<const Range&>()))>>
    : std::conjunction<
          std::is_pointer<DataPointer<Range>>, std::negation<IsByteRange<Range>>,
          std::negation<IsByteRange<std::remove_cv_t<std::remove_pointer_t<DataPointer<Range>>>>>,
          std::is_trivially_copyable<std::remove_pointer_t<DataPointer<Range>>>,
          std::has_unique_object_representations<
              std::remove_cv_t<std::remove_pointer_t<DataPointer<Range>>>>> {};

// A range whose elements are byte ranges.
template <class Range, class = void>
struct IsKeyRange : std::false_type {};
template <class Range>
struct IsKeyRange<Range, std::void_t<decltype(std::begin(std::declval<const Range&>())),
                                     decltype(std::end(std::declval<const Range&>()))>>
    : IsByteRange<std::remove_cv_t<
          std::remove_reference_t<decltype(*std::begin(std::declval<const Range&>()))>>> {};

template <class Keys>
inline constexpr bool kIsManyKeys =
    IsFixedKeyRange<std::remove_cv_t<Keys>>::value || IsKeyRange<std::remove_cv_t<Keys>>::value;

template <class Keys, class Result>
using IfManyKeys = std::enable_if_t<kIsManyKeys<Keys>, Result>;

template <class Out, class Result>
using IfResults =
    std::enable_if_t<std::is_same_v<decltype(std::data(std::declval<Out&>())), Result*>,
                     std::size_t>;

// Hashes up to limit keys with batch(keys, lengths, n, out) for byte-range
// elements, or fixed(data, width, n, out) for fixed-size ones; the number
// hashed.
template <class Keys, class Result, class Batch, class Fixed>
std::size_t HashMany(const Keys& keys, Result* out, std::size_t limit, Batch batch,
                     Fixed fixed) noexcept {
    if constexpr (IsFixedKeyRange<std::remove_cv_t<Keys>>::value) {
        const std::size_t n = std::size(keys) < limit ? std::size(keys) : limit;
        fixed(reinterpret_cast<const char*>(std::data(keys)), sizeof(*std::data(keys)), n, out);
        return n;
    } else {
        // Pointers and lengths a chunk at a time, on the stack.
        constexpr std::size_t kChunk = 256;
        const char* pointers[kChunk];
        std::size_t lengths[kChunk];
        std::size_t done = 0;
        std::size_t filled = 0;
        for (auto it = std::begin(keys), end = std::end(keys); it != end && done + filled < limit;
             ++it) {
            pointers[filled] = Chars(*it);
            lengths[filled] = std::size(*it);
            if (++filled == kChunk) {
                batch(pointers, lengths, filled, out + done);
                done += filled;
                filled = 0;
            }
        }
        batch(pointers, lengths, filled, out + done);
        return done + filled;
    }
}

template <class Keys>
std::size_t CountOf(const Keys& keys) {
    if constexpr (IsFixedKeyRange<std::remove_cv_t<Keys>>::value) {
        return std::size(keys);
    } else {
        return static_cast<std::size_t>(std::distance(std::begin(keys), std::end(keys)));
    }
}

inline void Seeded(std::uint64_t seed, const char* const* keys, const std::size_t* lengths,
                   std::size_t n, std::uint64_t* out) noexcept {
    ::CityHash64WithSeedMany(keys, lengths, n, seed, out);
}
inline void SeededFixed(std::uint64_t seed, const char* data, std::size_t width, std::size_t n,
                        std::uint64_t* out) noexcept {
    ::CityHash64WithSeedManyFixed(data, width, n, seed, out);
}

} // namespace detail

// Into out: one result per key, as many as both hold; returns that number.
template <class Keys, class Out>
detail::IfResults<Out, std::uint32_t> CityHash32Many(const Keys& keys, Out&& out) noexcept {
    static_assert(detail::kIsManyKeys<Keys>, "keys: a range of byte ranges or of fixed-size keys");
    return detail::HashMany(keys, std::data(out), std::size(out), ::CityHash32Many,
                            ::CityHash32ManyFixed);
}

template <class Keys, class Out>
detail::IfResults<Out, std::uint64_t> CityHash64Many(const Keys& keys, Out&& out) noexcept {
    static_assert(detail::kIsManyKeys<Keys>, "keys: a range of byte ranges or of fixed-size keys");
    return detail::HashMany(keys, std::data(out), std::size(out), ::CityHash64Many,
                            ::CityHash64ManyFixed);
}

template <class Keys, class Out>
detail::IfResults<Out, std::uint64_t> CityHash64WithSeedMany(const Keys& keys, std::uint64_t seed,
                                                             Out&& out) noexcept {
    static_assert(detail::kIsManyKeys<Keys>, "keys: a range of byte ranges or of fixed-size keys");
    return detail::HashMany(
        keys, std::data(out), std::size(out),
        [seed](const char* const* k, const std::size_t* l, std::size_t n, std::uint64_t* o) {
            detail::Seeded(seed, k, l, n, o);
        },
        [seed](const char* d, std::size_t w, std::size_t n, std::uint64_t* o) {
            detail::SeededFixed(seed, d, w, n, o);
        });
}

template <class Keys, class Out>
detail::IfResults<Out, Uint128> CityHash128Many(const Keys& keys, Out&& out) noexcept {
    static_assert(detail::kIsManyKeys<Keys>, "keys: a range of byte ranges or of fixed-size keys");
    return detail::HashMany(keys, std::data(out), std::size(out), ::CityHash128Many,
                            ::CityHash128ManyFixed);
}

// One result per key, in a new vector.
template <class Keys>
detail::IfManyKeys<Keys, std::vector<std::uint32_t>> CityHash32Many(const Keys& keys) {
    std::vector<std::uint32_t> out(detail::CountOf(keys));
    CityHash32Many(keys, out);
    return out;
}

template <class Keys>
detail::IfManyKeys<Keys, std::vector<std::uint64_t>> CityHash64Many(const Keys& keys) {
    std::vector<std::uint64_t> out(detail::CountOf(keys));
    CityHash64Many(keys, out);
    return out;
}

template <class Keys>
detail::IfManyKeys<Keys, std::vector<std::uint64_t>> CityHash64WithSeedMany(const Keys& keys,
                                                                            std::uint64_t seed) {
    std::vector<std::uint64_t> out(detail::CountOf(keys));
    CityHash64WithSeedMany(keys, seed, out);
    return out;
}

template <class Keys>
detail::IfManyKeys<Keys, std::vector<Uint128>> CityHash128Many(const Keys& keys) {
    std::vector<Uint128> out(detail::CountOf(keys));
    CityHash128Many(keys, out);
    return out;
}

#endif // OSTRAND_HPP_BATCH

} // namespace ostrand
