// Formatting with outside texts: '@' conversions and '%' escaping.
#include "core/config/text_format.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/code_page.h"

namespace {

TEST(FormatAtText, Cases) {
    struct Case {
        const char* text;
        const char* argument;
        const char* expected;
    };
    const Case cases[] = {
        {"The settings of @s are missing. Please install @s again.", "Kestrova",
         "The settings of Kestrova are missing. Please install Kestrova again."},
        {"No conversion", "x", "No conversion"},
        {"@s", "%s%n%d", "%s%n%d"},  // the argument is never read as a format
        {"100% sure: @s", "x", "100% sure: x"},
        {"mail@@host @s", "x", "mail@host x"},
        {"@d and @", "x", "@d and @"},
        {"[@5s]", "ab", "[   ab]"},
        {"[@-5s]", "ab", "[ab   ]"},
        {"[@.2s]", "abcdef", "[ab]"},
        {"@", "x", "@"},
        {"", "x", ""},
    };
    // The source text is streamed on failure, since the table's rows have no names of their own.
    for (const Case& c : cases) EXPECT_STREQ(FormatAtText(c.text, c.argument), c.expected) << c.text;
}

TEST(FormatAtText, OutputIsBounded) {
    // A huge field width is one way to outgrow the limit with a one-letter argument.
    EXPECT_LE(FormatAtText("@99999999s", "x").GetLength(), kMaxFormattedText);
    EXPECT_LE(FormatAtText(CString(std::string(200, '@').append("s").c_str()), "x").GetLength(), kMaxFormattedText);
    const CString many(std::string(100, 'a').c_str());
    CString text;
    for (int i = 0; i < 100; ++i) text += "@s";
    // A hundred conversions of 100 characters would give 10000, so reaching exactly the limit
    // shows the result is cut there and not dropped.
    EXPECT_EQ(FormatAtText(text, many).GetLength(), kMaxFormattedText);
}

TEST(EscapePercent, DoublesEveryPercent) {
    EXPECT_STREQ(EscapePercent("50% %s %%"), "50%% %%s %%%%");
    EXPECT_STREQ(EscapePercent(""), "");
}

TEST(BoundFormattedText, NeverCutsADoubleByteCharacter) {
    ASSERT_TRUE(kestrova::set_ansi_code_page(932));
    // The two-byte character starts on the last allowed position. A plain cut at the limit would
    // keep its lead byte 0x93 alone, so the text must end one byte earlier.
    CString text(std::string(kMaxFormattedText - 1, 'a').append("\x93\xFA").c_str());
    BoundFormattedText(text);
    EXPECT_EQ(text.GetLength(), kMaxFormattedText - 1);
    // The code page outlives this test, so it is set to 1252 again for those that follow.
    kestrova::set_ansi_code_page(1252);
}

}  // namespace
