// SPDX-License-Identifier: MIT
#include "Console.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace harness {
namespace {

// Control characters and bytes that are no part of a UTF-8 character become
// \xHH byte by byte; every character else stays as it is.
TEST(PrintableText, EscapesControlsAndStrayBytesOnly) {
    const struct {
        const char* what;
        std::string text;
        std::string printable;
    } cases[] = {
        {"plain", "./TovelaPerfTestData/0.cht", "./TovelaPerfTestData/0.cht"},
        {"backslashes stay", ".\\TovelaPerfTestData\\a.cht", ".\\TovelaPerfTestData\\a.cht"},
        {"line ends and tab", "a\nb\r\tc", "a\\x0Ab\\x0D\\x09c"},
        {"NUL, ESC and DEL", std::string("a\0b\x1b\x7f", 5), "a\\x00b\\x1B\\x7F"},
        {"two, three and four bytes", "\xc3\xa9\xe6\x95\xb0\xf0\x9f\x98\x80",
         "\xc3\xa9\xe6\x95\xb0\xf0\x9f\x98\x80"},
        {"C1 control U+009B", "a\xc2\x9b", "a\\xC2\\x9B"},
        {"first character after C1, U+00A0", "\xc2\xa0", "\xc2\xa0"},
        {"lone continuation byte", "a\x80z", "a\\x80z"},
        {"truncated sequence", "a\xe6\x95", "a\\xE6\\x95"},
        {"overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
        {"overlong three bytes", "\xe0\x80\xaf", "\\xE0\\x80\\xAF"},
        {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"highest character", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PrintableText(c.text), c.printable) << c.what;
    }
}

// The separator of a locale whole, as UTF-8, and numbers formatted with it.
struct LocaleCase {
    const char* what;
#if defined(_WIN32)
    unsigned long locale;
#else
    const char* locale;
#endif
    const char* separator;
};

TEST(DecimalSeparator, IsTheLocalesWholeSeparator) {
    const LocaleCase cases[] = {
#if defined(_WIN32)
        {"English", MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT), "."},
        {"German", MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT), ","},
#else
        {"C", "C", "."},
        {"German", "de_DE.UTF-8", ","},
        {"Pashto", "ps_AF.UTF-8", "\xd9\xab"},
#endif
    };
    const std::string previous = DecimalSeparator();
    std::string missing;
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.what);
#if !defined(_WIN32)
        if (std::setlocale(LC_NUMERIC, c.locale) == nullptr) {
            missing += std::string(" ") + c.locale;
            continue;
        }
        std::setlocale(LC_NUMERIC, "C");
#endif
        const std::string separator = DecimalSeparatorOfLocale(c.locale);
        EXPECT_EQ(separator, c.separator);
        SetDecimalSeparator(separator);
        EXPECT_EQ(FormatFixed(-1.25L, 7), std::string("-1") + c.separator + "2500000");
        EXPECT_EQ(FormatWithFixed("UnitTest Time: %.12f", 0.5L),
                  std::string("UnitTest Time: 0") + c.separator + "500000000000");
    }
    SetDecimalSeparator(previous);
    if (!missing.empty()) {
        GTEST_SKIP() << "not installed and could not be made:" << missing;
    }
}

#if defined(_WIN32)
// The user's own setting may hold up to three characters, none of them in
// the ANSI code page.  The setting is the prefix's, shared with every other
// test: it is put back at once, and no other test runs meanwhile.
TEST(DecimalSeparator, IsTheUsersSettingOfThreeCharactersWhole) {
    wchar_t previous[8] = {};
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, previous, 8), 0);
    ASSERT_NE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, L"\u066B\u00B7\u2E31"), 0);
    const std::string separator = DecimalSeparatorOfLocale(LOCALE_USER_DEFAULT);
    SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, previous);
    EXPECT_EQ(separator, "\xd9\xab\xc2\xb7\xe2\xb8\xb1");
}
#endif

} // namespace
} // namespace harness
