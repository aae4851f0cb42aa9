#include "platform/storage/element_name.h"

#include <gtest/gtest.h>

namespace kestrova::storage {
namespace {

// The format orders names by length first, then by upper-cased code units.
TEST(ElementName, OrderIsLengthThenUpperCase) {
    struct Case {
        std::u16string a, b;
        int sign;
    } cases[] = {
        {u"BETA", u"alpha", -1},       // shorter first, whatever the letters
        {u"alpha", u"ALPHA", 0},       // case-insensitive
        {u"Alpha", u"Beta_", -1},
        {u"abc_", u"abcz", 1},         // upper-cased: '_' (0x5F) after 'Z' (0x5A)
        {u"\u00e9t\u00e9", u"\u00c9T\u00c9", 0},  // Latin-1 letters fold too
        {u"\u0436", u"\u0416", 0},     // Cyrillic
        {u"a1", u"a2", -1},
    };
    for (const Case& c : cases) {
        int got = compare_names(c.a, c.b);
        int sign = got < 0 ? -1 : got > 0 ? 1 : 0;
        EXPECT_EQ(sign, c.sign) << std::string(c.a.begin(), c.a.end());
        EXPECT_EQ(-sign, [&] { int r = compare_names(c.b, c.a); return r < 0 ? -1 : r > 0 ? 1 : 0; }());
    }
}

TEST(ElementName, ValidNames) {
    EXPECT_TRUE(valid_name(u"Exercices"));
    EXPECT_TRUE(valid_name(std::u16string(31, u'x')));
    EXPECT_FALSE(valid_name(std::u16string(32, u'x')));
    EXPECT_FALSE(valid_name(u""));
    for (const char16_t* bad : {u"a/b", u"a\\b", u"a:b", u"a!b"}) EXPECT_FALSE(valid_name(bad));
    std::u16string out;
    EXPECT_FALSE(name_from_wide(nullptr, out));
    EXPECT_FALSE(name_from_wide(std::u16string(40, u'y').c_str(), out));
    EXPECT_TRUE(name_from_wide(u"IMAGE001", out));
    EXPECT_EQ(out, u"IMAGE001");
}

}  // namespace
}  // namespace kestrova::storage
