#include "core/config/text_lower.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LowerCase {
    const char* name;
    UINT codePage;
    std::string text;
    std::string lowered;
};

class LowerInCodePageTest : public ::testing::TestWithParam<LowerCase> {};

TEST_P(LowerInCodePageTest, LowersWhatTheCodePageCanLower) {
    const LowerCase& c = GetParam();
    CString text(c.text.data(), static_cast<int>(c.text.size()));
    LowerInCodePage(text, c.codePage);
    EXPECT_EQ(std::string(static_cast<LPCSTR>(text), static_cast<size_t>(text.GetLength())), c.lowered);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LowerInCodePageTest,
    ::testing::Values(
        // 1252 keeps its own table: S caron stays, the multiplication sign
        // becomes the division sign.
        LowerCase{"Latin1", 1252, "CAF\xC9 \xC0\xCE\xD6 \x8A\x8C\x9F \xD7 1,2?", "caf\xE9 \xE0\xEE\xF6 \x8A\x9C\xFF \xF7 1,2?"},
        // 1251: the basic capitals, Yo, Ghe with upturn, Lje; No and an
        // unassigned byte have no lower form.
        LowerCase{"Cyrillic", 1251, "\xCF\xD0\xC8\xC2\xC5\xD2 \xA8\xA5\x8A Ab \xB9\x98",
                  "\xEF\xF0\xE8\xE2\xE5\xF2 \xB8\xB4\x9A ab \xB9\x98"},
        // 1253: a capital with tonos, sigma; the final sigma is already small.
        LowerCase{"Greek", 1253, "\xA2\xD3\xC1 \xF2", "\xDC\xF3\xE1 \xF2"},
        // 1250: L with stroke and caron, Z with dot above.
        LowerCase{"CentralEurope", 1250, "\xA3\xBC\xAF\xA5", "\xB3\xBE\xBF\xB9"},
        // 932: ASCII letters only; the trail byte of katakana A (0x83 0x41)
        // looks like 'A' and stays; a full-width A and a half-width
        // katakana stay; a lead byte ending the text stays.
        LowerCase{"Japanese", 932, "AB\x83\x41Z\x82\x60\xB1Q\x83", "ab\x83\x41z\x82\x60\xB1q\x83"},
        // An unknown code page lowers ASCII only.
        LowerCase{"Unknown", 437, "AbC\xC9", "abc\xC9"}),
    [](const ::testing::TestParamInfo<LowerCase>& info) { return std::string(info.param.name); });

TEST(ToLowerWide, ScriptsOfTheCoursePages) {
    const struct {
        WCHAR upper, lower;
    } pairs[] = {{L'Q', L'q'},   {0x00C9, 0x00E9}, {0x00D7, 0x00D7}, {0x0178, 0x00FF}, {0x0130, L'i'},
                 {0x0131, 0x0131}, {0x0139, 0x013A}, {0x0141, 0x0142}, {0x0152, 0x0153}, {0x017D, 0x017E},
                 {0x017E, 0x017E}, {0x0386, 0x03AC}, {0x038F, 0x03CE}, {0x03A3, 0x03C3}, {0x03C2, 0x03C2},
                 {0x0401, 0x0451}, {0x042F, 0x044F}, {0x0490, 0x0491}, {0x05D0, 0x05D0}};
    for (const auto& p : pairs) EXPECT_EQ(static_cast<int>(ToLowerWide(p.upper)), static_cast<int>(p.lower)) << std::hex << static_cast<int>(p.upper);
}

}  // namespace
