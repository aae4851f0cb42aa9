#include "platform/fs/name_match.h"

#include <gtest/gtest.h>

namespace kestrova::fs {
namespace {

TEST(SameName, FoldsAsciiAnd1252LettersOnly) {
    EXPECT_TRUE(same_name("Configur.cfg", "CONFIGUR.CFG"));
    EXPECT_TRUE(same_name("configur.cfg", "CONFIGUR.CFG"));
    EXPECT_TRUE(same_name("\xC3\xA9l\xC3\xA8ve", "\xC3\x89L\xC3\x88VE"));  // élève / ÉLÈVE
    EXPECT_TRUE(same_name("\xC5\x93uvre", "\xC5\x92UVRE"));               // œuvre / ŒUVRE
    EXPECT_TRUE(same_name("\xC3\xBF", "\xC5\xB8"));                       // ÿ / Ÿ
    EXPECT_FALSE(same_name("\xC3\x97", "\xC3\xB7"));  // × and ÷ are not a letter pair
    EXPECT_FALSE(same_name("e", "\xC3\xA9"));         // accents are not folded away
    // Bytes that are not UTF-8 compare as themselves.
    EXPECT_TRUE(same_name("\xE9t\xE9", "\xE9t\xE9"));
    EXPECT_FALSE(same_name("\xE9t\xE9", "\xC9T\xC9"));
}

struct MatchCase {
    const char* pattern;
    const char* name;
    bool match;
};

// FindFirstFile's rules: '?' takes one character, or none at a dot or the
// end; a dot before wildcards or at the end also matches the end of the name.
TEST(WildcardMatch, FollowsTheWindowsRules) {
    const MatchCase cases[] = {
        {"*.*", "readme", true},          // every name, with or without a dot
        {"*.*", "a.b.c", true},
        {"*", ".hidden", true},
        {"*.pcx", "IMAGE.PCX", true},     // case does not matter
        {"*.pcx", "image.pcxx", false},
        {"*.pcx", "a.pcx.bak", false},
        {"*.txt", "a.b.txt", true},
        {"???40.LAN", "ANG40.LAN", true},
        {"???40.LAN", "ang40.lan", true},
        {"???40.LAN", "AB40.LAN", false}, // three characters, not fewer
        {"???40.LAN", "ANGL40.LAN", false},
        {"???.hlp", "AN.HLP", true},      // '?' before a dot may match nothing
        {"???.hlp", "ANGL.HLP", false},
        {"readme?", "readme", true},      // ... and so may '?' at the end
        {"read?e", "readme", true},
        {"read?e", "reade", false},
        {"readme.*", "readme", true},     // a dot before '*' matches the end
        {"readme.*", "readme.txt", true},
        {"readme.", "readme", true},
        {"*.", "readme", true},           // "*." is the names without a dot
        {"*.", "read.me", false},
        {"*_V*.*", "clip_v2.avi", true},
        {"*_V*.*", "clip.avi", false},
        {"Type1.0??", "TYPE1.001", true},
        {"Type1.0??", "TYPE1.01", true},
        {"Type1.0??", "TYPE1.0012", false},
        {"\xC3\x89*", "\xC3\xA9l\xC3\xA8ve.txt", true},  // É* finds élève.txt
    };
    for (const auto& c : cases)
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

}  // namespace
}  // namespace kestrova::fs
