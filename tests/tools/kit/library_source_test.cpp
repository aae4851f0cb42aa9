// The English library as a library made before this program's added texts:
// the kit's source without them, and the library the build makes of it.
#include <gtest/gtest.h>

#include <string>

#include "core/config/added_texts.h"
#include "platform/resources/library.h"
#include "platform/resources/resource.h"
#include "tools/kit/library_source.h"

namespace kestrova::kit {
namespace {

TEST(LibrarySource, OnlyTheAddedTextsEntriesAreLeftOut) {
    const std::string source =
        "/* 5013 \"a comment\" stays */\n"
        "STRINGTABLE\r\n"
        "BEGIN\r\n"
        "    5010 \"Help\"\r\n"
        "    5013 \"Cancel\"\r\n"
        "\t10368\t\"Answer dialogues by \"\"voice\"\"\"\r\n"
        "    10367 \"Answer exercises by voice\"\r\n"
        "    5090 \"Next\"\n"
        "END\n"
        "1 VERSIONINFO";
    EXPECT_EQ(without_added_texts(source),
              "/* 5013 \"a comment\" stays */\n"
              "STRINGTABLE\r\n"
              "BEGIN\r\n"
              "    5010 \"Help\"\r\n"
              "    10367 \"Answer exercises by voice\"\r\n"
              "END\n"
              "1 VERSIONINFO");
    // An entry that goes on past its line cannot be left out whole.
    EXPECT_THROW(without_added_texts("    5013 \"Can\n    cel\"\n"), std::runtime_error);
}

// Every text of the sample's English library but the added ones, which it
// lacks (a resource compiler makes an id missing from a block an empty
// entry, and a block without texts no block).
TEST(LibrarySource, TheLibraryWithoutAddedTextsHoldsEveryOtherEnglishText) {
    HMODULE english = LoadLibraryA(KESTROVA_BINARY_DIR "/bundle/ANG40.LAN");
    HMODULE without = LoadLibraryA(KESTROVA_BINARY_DIR "/bundle/without-added-texts/ANG40.LAN");
    ASSERT_NE(english, nullptr);
    ASSERT_NE(without, nullptr);
    int kept = 0, leftOut = 0;
    for (UINT id = 0; id < 0x10000; ++id) {
        const auto text = load_string_cp(english, id, 1252);
        if (!text || text->empty()) continue;
        SCOPED_TRACE(id);
        const auto other = load_string_cp(without, id, 1252);
        if (IsAddedText(id)) {
            EXPECT_TRUE(!other || other->empty());
            ++leftOut;
        } else {
            EXPECT_EQ(other, text);
            ++kept;
        }
    }
    EXPECT_GT(kept, 150);
    EXPECT_GT(leftOut, 30);
    FreeLibrary(without);
    FreeLibrary(english);
}

}  // namespace
}  // namespace kestrova::kit
