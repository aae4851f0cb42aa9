// Supported course languages and the trailing lead byte.
#include "core/config/dbcs_text.h"

#include <gtest/gtest.h>

#include "platform/base/code_page.h"

namespace {

TEST(IsLanguageSupported, BySystemSupport) {
    struct Case {
        BOOL dbcs, midEast;
        BYTE row;
        BOOL supported;
    };
    // Row 2 and row 20 need Middle East support, rows 9, 24 and 25 need double-byte support, and
    // the last four rows are supported with neither.
    const Case cases[] = {
        {TRUE, TRUE, 2, TRUE},    {TRUE, FALSE, 2, FALSE},  {TRUE, FALSE, 20, FALSE}, {FALSE, TRUE, 20, TRUE},
        {FALSE, TRUE, 9, FALSE},  {FALSE, TRUE, 24, FALSE}, {FALSE, TRUE, 25, FALSE}, {TRUE, TRUE, 24, TRUE},
        {FALSE, FALSE, 39, TRUE}, {FALSE, FALSE, 43, TRUE}, {FALSE, FALSE, 48, TRUE}, {FALSE, FALSE, 17, TRUE},
    };
    for (const Case& c : cases) {
        SetSystemTextSupport(c.dbcs, c.midEast);
        EXPECT_EQ(IsLanguageSupported(c.row), c.supported) << int(c.row) << " " << c.dbcs << c.midEast;
    }
    // The support flags are global, so they are put back for the tests that follow.
    SetSystemTextSupport(TRUE, TRUE);
}

TEST(FixDbcsTrailingLeadByte, AppendsABlankAfterAHalfCharacterOnly) {
    // Which bytes are lead bytes depends on the code page; in 932 both 81 and 93 are.
    ASSERT_TRUE(kestrova::set_ansi_code_page(932));
    struct Case {
        const char* text;
        const char* expected;
    };
    // Looking at the last byte alone is not enough. Three 81 bytes pair up from the left, 81 81
    // and then a single 81, so a blank is added; two of them form a whole character and stay.
    const Case cases[] = {
        {"ab\x93", "ab\x93 "},
        {"\x93\xFA", "\x93\xFA"},          // a whole character
        {"\x81\x81", "\x81\x81"},          // its trail byte has a lead byte's value
        {"\x81\x81\x81", "\x81\x81\x81 "},
        {"", ""},
    };
    for (const Case& c : cases) {
        CString text = c.text;
        FixDbcsTrailingLeadByte(text);
        EXPECT_STREQ(text, c.expected);
    }
    // Without double-byte support even a trailing lead byte is left alone.
    SetSystemTextSupport(FALSE, TRUE);
    CString text = "ab\x93";
    FixDbcsTrailingLeadByte(text);
    EXPECT_STREQ(text, "ab\x93");
    SetSystemTextSupport(TRUE, TRUE);
    kestrova::set_ansi_code_page(1252);
}

}  // namespace
