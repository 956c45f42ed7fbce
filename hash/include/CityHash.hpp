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
#pragma once

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 201703L
#error "CityHash.hpp needs C++17 or later; CityHash.h serves C and older C++"
#endif

#include "CityHash.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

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

} // namespace ostrand
