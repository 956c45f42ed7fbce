// SPDX-License-Identifier: MIT
// Names in messages, quoted as GNU coreutils quotes them (the expected forms
// are what sha256sum 9.1 prints in a UTF-8 locale).
#include "Quoting.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ostrandsum {
namespace {

// Passes a table of names through QuotedName and compares each result with its expected form. A
// mismatch does not stop the loop, so one run reports all the failing rows.
TEST(QuotedName, AsCoreutilsQuotesNames) {
    // Some rows differ only in position: # and ~ are quoted at the start of a name but not later,
    // and { only when alone. The bytes c2 85 are valid UTF-8, but for a control character, so they
    // are still escaped, in octal.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a", "a"},
        {"a b", "'a b'"},
        {"it's", "\"it's\""},
        {"it's $x", "'it'\\''s $x'"},
        {"x$y", "'x$y'"},
        {"ends\n", "'ends'$'\\n'"},
        {"#h", "'#h'"},
        {"a#h", "a#h"},
        {"~t", "'~t'"},
        {"a~", "a~"},
        {"=", "'='"},
        {"a=b", "'a=b'"},
        {"{", "'{'"},
        {"{a", "{a"},
        {"q?", "'q?'"},
        {"c:d", "'c:d'"},
        {"a\001b", "'a'$'\\001''b'"},
        {"\377x", "''$'\\377''x'"},
        {"\xc3\x9cn\xc3\xaf", "\xc3\x9cn\xc3\xaf"},
        {"a\\b", "'a\\b'"},
        {"!", "'!'"},
        {"%+,-./_@", "%+,-./_@"},
        {"]", "]"},
        {"^", "'^'"},
        {"\x7f", "''$'\\177'"},
        {"\xc2\x85", "''$'\\302\\205'"},
        {"tab\there", "'tab'$'\\t''here'"},
        {"foo\r/usr/bin/sudo: OK", "'foo'$'\\r''/usr/bin/sudo: OK'"},
        {"", "''"},
    };
    for (const auto& [name, quoted] : cases) {
        EXPECT_EQ(QuotedName(name), quoted) << name;
    }
}

} // namespace
} // namespace ostrandsum
