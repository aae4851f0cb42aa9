/*
 * Checks that strings, raw data, bitmaps, cursors and icons come out of resource libraries as
 * expected, using a fixture library, a Japanese one and the program's own resources, which a null
 * module selects. Raw data takes the path find, load, lock, with its length asked separately; the
 * kestrova helpers return ready values instead. Some tests change the resource module, the
 * resource language or the ANSI code page, which outlive a test, and so put the default back at
 * their end.
 */
#include "platform/resources/resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/base/code_page.h"
#include "platform/base/cstring.h"
#include "platform/base/last_error.h"
#include "tests/platform/resources/fixtures.h"

namespace {

using kestrova::test::fixture_path;
using kestrova::test::Library;

// The library is loaded when the test object is built, before SetUp, and freed when that object is
// destroyed, after TearDown. GoogleTest builds a new object for each test, so each one loads and
// frees for itself.
class FixtureLibrary : public ::testing::Test {
protected:
    Library library_{fixture_path("fixture.dll")};
    HMODULE module() const { return library_.get(); }
    void SetUp() override {
        ASSERT_NE(module(), nullptr) << kestrova::last_load_error();
        kestrova::SetStringHost(&kestrova::resource_string_host());
    }
    // GoogleTest runs this even when the assertion in SetUp fails, so the host is cleared in that
    // case too.
    void TearDown() override { kestrova::SetStringHost(nullptr); }
};

// Resource data carries no terminator to rely on, so the length comes from SizeofResource. The
// handle must have been found in the same module.
std::string rcdata(HMODULE module, HRSRC found) {
    const auto* p = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return std::string(p, SizeofResource(module, found));
}

// String tables: block id/16 + 1, entry id % 16; gaps are empty entries,
// which LoadString cannot tell from absent ones but load_string_cp can.
TEST_F(FixtureLibrary, LoadStringFindsEntriesOfBlocksWithGaps) {
    // The last column tells a gap from a missing block. Id 4039 is entry 7 of block 253 (4039 / 16
    // = 252, remainder 7), and 4040 is a gap in that same block. Id 9999 falls in block 625, which
    // is absent. Id 0xFFFFF gives block 65536, one more than a 16-bit resource id can hold, so a
    // cut-down number must not find some other block.
    struct Case {
        UINT id;
        const char* text;
        bool block_present;
    } cases[] = {
        {1, "one", true}, {2, "", true}, {3, "three", true}, {15, "fifteen", true}, {16, "sixteen", true},
        {17, "", true}, {4039, "entry 7 of block 253", true}, {4040, "", true}, {0, "", true},
        {9999, "", false}, {0xFFFFFu, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        char buffer[64];
        // Filled with a non-zero byte so that an empty result passes only if the call wrote the
        // terminator itself.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(LoadStringA(module(), c.id, buffer, sizeof buffer), static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(buffer, c.text);
        const auto text = kestrova::load_string_cp(module(), c.id, 1252);
        EXPECT_EQ(text.has_value(), c.block_present);
        if (text) {
            EXPECT_EQ(*text, c.text);
        }
    }
}

TEST_F(FixtureLibrary, LoadStringTruncatesToTheBufferLessOne) {
    char buffer[8];
    // The size counts the terminator: 5 leaves room for four characters and 1 for none. With size
    // 0 there is no room even for the terminator, and the result is 0.
    EXPECT_EQ(LoadStringA(module(), 4, buffer, 5), 4);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(LoadStringA(module(), 4, buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(LoadStringA(module(), 4, buffer, 0), 0);
}

TEST_F(FixtureLibrary, LoadStringConvertsToTheAnsiCodePage) {
    char buffer[32];
    // Ten characters are ten bytes in code page 1252. In UTF-8 the two accented letters take two
    // bytes each, making twelve.
    ASSERT_EQ(LoadStringA(module(), 200, buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "Caf\xe9 cr\xe8me");
    EXPECT_EQ(kestrova::load_string_cp(module(), 200, CP_UTF8), "Caf\xc3\xa9 cr\xc3\xa8me");
}

TEST_F(FixtureLibrary, LoadStringWAndItsReadOnlyPointerForm) {
    WCHAR buffer[32];
    EXPECT_EQ(LoadStringW(module(), 200, buffer, 32), 10);
    EXPECT_EQ(std::u16string(buffer), u"Café crème");
    // Sizes and results of the wide form count UTF-16 units, not bytes: 5 units hold four
    // characters and the terminator.
    EXPECT_EQ(LoadStringW(module(), 200, buffer, 5), 4);
    EXPECT_EQ(std::u16string(buffer), u"Café");
    const WCHAR* in_place = nullptr;
    // A size of 0 changes what the buffer argument means: it is then the address of a pointer,
    // which receives the text's place inside the resource. That text is read-only and has no
    // terminator of its own, so only the returned length says where it ends.
    EXPECT_EQ(LoadStringW(module(), 3, reinterpret_cast<LPWSTR>(&in_place), 0), 5);
    ASSERT_NE(in_place, nullptr);
    EXPECT_EQ(std::u16string(in_place, 5), u"three");
}

TEST(DoubleByteLibrary, TextsConvertToTheirCodePageWithoutSplittingCharacters) {
    Library library(fixture_path("fixture_932.dll"));
    ASSERT_NE(library.get(), nullptr) << kestrova::last_load_error();
    // Eight characters of two bytes each, 16 bytes in all.
    const std::string japanese = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67";  // 日本語のテキスト
    EXPECT_EQ(kestrova::load_string_cp(library.get(), 100, 932), japanese);
    EXPECT_EQ(kestrova::load_string_cp(library.get(), 101, 932), "a\x82\xa0");

    // LoadStringA converts to the current ANSI code page, while load_string_cp takes the page as
    // an argument, so only the calls below need the switch.
    ASSERT_TRUE(kestrova::set_ansi_code_page(932));
    char buffer[8];
    // Five bytes of room: the third character would be cut, so two are kept.
    EXPECT_EQ(LoadStringA(library.get(), 100, buffer, 6), 4);
    EXPECT_EQ(std::string(buffer), japanese.substr(0, 4));
    // Two bytes are free besides the terminator. The letter takes one, and the two-byte character
    // after it does not fit in the other, so the text ends after the letter.
    EXPECT_EQ(LoadStringA(library.get(), 101, buffer, 3), 1);
    EXPECT_STREQ(buffer, "a");
    // Other tests expect single-byte Western text from LoadStringA.
    kestrova::set_ansi_code_page(1252);
}

TEST_F(FixtureLibrary, CStringLoadStringReadsTheResourceModule) {
    // CString::LoadString is given no module. It reaches the resource module through the string
    // host that SetUp installed, so both must be set.
    kestrova::set_resource_module(module());
    CString text;
    EXPECT_TRUE(text.LoadString(15));
    EXPECT_EQ(std::string(static_cast<LPCSTR>(text)), "fifteen");
    // Entry 2 is a gap in a block that exists. CString reports it as a failure, although
    // load_string_cp returns an empty text for it.
    EXPECT_FALSE(text.LoadString(2));
    kestrova::set_resource_module(nullptr);
}

// FindResourceEx: the language asked, else the neutral one, else the first.
TEST_F(FixtureLibrary, FindResourceExFallsBackThroughNeutralToTheFirst) {
    // Resource 10 exists in US English, French and neutral; resource 11 only in British English
    // and French. Asking 11 for US English therefore finds neither an exact match nor a neutral
    // one and gets the first entry, the French one. The British text is not tried, although it is
    // the same primary language.
    struct Case {
        WORD name;
        LANGID language;
        const char* expected;
    } cases[] = {
        {10, MAKELANGID(LANG_ENGLISH, 1), "en-us"},
        {10, MAKELANGID(LANG_FRENCH, 1), "fr"},
        {10, MAKELANGID(LANG_JAPANESE, 1), "neutral"},
        {10, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), "neutral"},
        {11, MAKELANGID(LANG_ENGLISH, 2), "en-gb"},
        {11, MAKELANGID(LANG_ENGLISH, 1), "fr only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        HRSRC found = FindResourceExA(module(), RT_RCDATA, MAKEINTRESOURCEA(c.name), c.language);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(rcdata(module(), found), c.expected);
    }
}

// FindResource asks for the resource language (Windows: the thread's
// user-interface language), found as FindResourceEx finds a language but
// that another sublanguage of it comes before the neutral one.
TEST_F(FixtureLibrary, FindResourceAsksForTheResourceLanguage) {
    // The columns hold the texts expected for resources 10 and 11. British English gets the US
    // text of 10 ahead of the neutral one, and Australian English gets the British text of 11.
    // Japanese matches no entry, so it gets neutral for 10 and the first entry for 11.
    struct Case {
        LANGID language;
        const char* ten;
        const char* eleven;
    } cases[] = {
        {MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), "neutral", "fr only"},
        {MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), "fr", "fr only"},
        {MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH_CANADIAN), "fr", "fr only"},
        {MAKELANGID(LANG_FRENCH, SUBLANG_NEUTRAL), "fr", "fr only"},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_UK), "en-us", "en-gb"},
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_AUS), "en-us", "en-gb"},
        {MAKELANGID(LANG_JAPANESE, 1), "neutral", "fr only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        kestrova::set_resource_language(c.language);
        EXPECT_EQ(rcdata(module(), FindResourceA(module(), MAKEINTRESOURCEA(10), RT_RCDATA)), c.ten);
        EXPECT_EQ(rcdata(module(), FindResourceA(module(), MAKEINTRESOURCEA(11), RT_RCDATA)), c.eleven);
    }
    // Later lookups without an explicit language depend on this setting.
    kestrova::set_resource_language(MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    // A module's language is that of its string tables.
    EXPECT_EQ(kestrova::module_language(module()), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    const kestrova::test::Library french(kestrova::test::bundle_path("FRA40.LAN"));
    EXPECT_EQ(kestrova::module_language(french.get()), MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH));
    EXPECT_EQ(kestrova::module_language(nullptr), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

TEST_F(FixtureLibrary, NamesAndTypesByTextIgnoreCaseAndHashNumbersAreIds) {
    HRSRC by_name = FindResourceA(module(), "greeting", "TEXTS");
    ASSERT_NE(by_name, nullptr);
    EXPECT_EQ(rcdata(module(), by_name), "hello by name");
    // Both spellings must lead to the same entry, so the handles themselves are compared.
    EXPECT_EQ(FindResourceA(module(), "#5", RT_BITMAP), FindResourceA(module(), MAKEINTRESOURCEA(5), RT_BITMAP));
    EXPECT_NE(FindResourceA(module(), "ok", RT_BITMAP), nullptr);
    EXPECT_NE(FindResourceA(module(), "#10", "#10"), nullptr);  // RT_RCDATA is type 10
}

TEST_F(FixtureLibrary, MissingResourcesSayWhatIsMissing) {
    SetLastError(0);
    // The two errors tell the levels of the search apart: raw data exists but has no number 99,
    // whereas the library has no menus at all.
    EXPECT_EQ(FindResourceA(module(), MAKEINTRESOURCEA(99), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    SetLastError(0);
    EXPECT_EQ(FindResourceA(module(), MAKEINTRESOURCEA(1), RT_MENU), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    // A handle of another module is refused rather than read.
    HRSRC found = FindResourceA(module(), MAKEINTRESOURCEA(10), RT_RCDATA);
    // Null stands for the program, and the handle was found in the fixture library, so the two do
    // not belong together.
    EXPECT_EQ(LoadResource(nullptr, found), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, found), 0u);
}

TEST_F(FixtureLibrary, BitmapsComeAsPackedDibs) {
    const auto dib = kestrova::find_bitmap_resource(module(), MAKEINTRESOURCEA(5));
    const auto file = kestrova::test::read_bytes(std::string(KESTROVA_BINARY_DIR) +
                                                 "/platform/resources/pictures/icon_hand.bmp");
    // Guards the iterator arithmetic below, since a file that could not be read comes back empty.
    ASSERT_GT(file.size(), 14u);
    // The resource is the .bmp file without its 14-byte file header.
    EXPECT_EQ(dib, std::vector<uint8_t>(file.begin() + 14, file.end()));
    // A missing bitmap is reported as an empty vector.
    EXPECT_TRUE(kestrova::find_bitmap_resource(module(), MAKEINTRESOURCEA(77)).empty());
}

TEST_F(FixtureLibrary, GroupCursorGivesItsPictureAndHotSpot) {
    // The id names the cursor group; the helper goes on from there to the picture.
    const auto cursor = kestrova::find_cursor_resource(module(), MAKEINTRESOURCEA(6));
    ASSERT_TRUE(cursor.has_value());
    EXPECT_EQ(cursor->hotspot_x, 6);
    EXPECT_EQ(cursor->hotspot_y, 0);
    EXPECT_EQ(cursor->width, 32);
    EXPECT_EQ(cursor->height, 32);
    ASSERT_GE(cursor->dib.size(), 40u);
    // In the resource, the hot spot comes before the bitmap header. A first byte of 40, the
    // header's own size, shows that it was taken off; otherwise the byte would be 6, the hot
    // spot's x.
    EXPECT_EQ(cursor->dib[0], 40);  // BITMAPINFOHEADER
}

// The program's own resources, read with a null module.
TEST(ProgramResources, HoldWhatTheFrameAndDialogsLoad) {
    char title[64];
    ASSERT_GT(LoadStringA(nullptr, 2, title, sizeof title), 0);
    // Only the part before the first line break is compared. Without a line break, find returns
    // npos and substr keeps the whole text.
    EXPECT_EQ(std::string(title).substr(0, std::string(title).find('\n')), "Kestrova");

    for (WORD id : {117, 119, 126, 127, 128}) {
        SCOPED_TRACE(id);
        EXPECT_NE(FindResourceA(nullptr, MAKEINTRESOURCEA(id), RT_DIALOG), nullptr);
    }
    // The ids form pairs, an even one for the picture and the next odd one for its mask: 256 with
    // 257, up to 262 with 263.
    for (WORD id = 256; id <= 263; ++id) {
        SCOPED_TRACE(id);
        const auto dib = kestrova::find_bitmap_resource(nullptr, MAKEINTRESOURCEA(id));
        ASSERT_GE(dib.size(), 40u);
        EXPECT_EQ(dib[14], id % 2 == 0 ? 8 : 1);  // bits per pixel: picture 8, mask 1
    }
    for (int size : {32, 16}) {
        const auto icon = kestrova::find_icon_resource(nullptr, MAKEINTRESOURCEA(2), size);
        ASSERT_TRUE(icon.has_value());
        EXPECT_EQ(icon->width, size);
        EXPECT_EQ(icon->height, size);
    }
    EXPECT_EQ(kestrova::find_icon_resource(nullptr, MAKEINTRESOURCEA(2), 48)->width, 32);  // none that size: the first
    HRSRC accelerators = FindResourceA(nullptr, MAKEINTRESOURCEA(2), RT_ACCELERATOR);
    ASSERT_NE(accelerators, nullptr);
    // In a resource each record is padded to 8 bytes, so seven take 56.
    EXPECT_EQ(SizeofResource(nullptr, accelerators), 7u * 8u);  // seven ACCELTABLEENTRY records

    const auto cursor = kestrova::find_cursor_resource(nullptr, MAKEINTRESOURCEA(140));
    ASSERT_TRUE(cursor.has_value());
    EXPECT_EQ(cursor->hotspot_x, 6);
    EXPECT_EQ(cursor->hotspot_y, 0);
    EXPECT_EQ(cursor->width, 32);
}

// Button strips hold four looks side by side; icons have a mask at the next id.
TEST(ProgramResources, BitmapsHaveTheSizesTheButtonsAndMenusDivide) {
    // A strip's width is four times that of one look: 96 gives 24 pixels, 164 gives 41, 124 gives
    // 31, 248 gives 62 and 372 gives 93. The 32x32 and 20x20 entries are single icons and masks.
    // The name is either a text or a number carried in the pointer.
    struct Case {
        LPCSTR name;
        LONG width, height;
        WORD bits;
    } cases[] = {
        {"TOUCHE_CLAVIER", 96, 20, 8}, {"TOUCHE_CLAVIER_L", 96, 20, 8}, {"TOUCHE_CLAVIER10", 164, 32, 8},
        {"TOUCHE_CLAVIER10_L", 164, 32, 8}, {"BTNVIDE1", 124, 32, 8}, {"BTNVIDE2", 248, 32, 8},
        {"BTNVIDE3", 372, 32, 8}, {"OK", 248, 32, 8}, {"ANNULER", 248, 32, 8}, {"AIDE", 248, 32, 8},
        {"#262", 32, 32, 8}, {"#263", 32, 32, 1}, {MAKEINTRESOURCEA(182), 20, 20, 8}, {MAKEINTRESOURCEA(183), 20, 20, 1},
        {MAKEINTRESOURCEA(208), 20, 20, 8}, {MAKEINTRESOURCEA(209), 20, 20, 1}, {MAKEINTRESOURCEA(216), 20, 20, 8},
    };
    for (const Case& c : cases) {
        // A numeric id is not an address that can be read, so it has to be printed as a number.
        SCOPED_TRACE(IS_INTRESOURCE(c.name) ? std::to_string(reinterpret_cast<uintptr_t>(c.name)) : c.name);
        const auto dib = kestrova::find_bitmap_resource(nullptr, c.name);
        ASSERT_GE(dib.size(), 40u);
        LONG width, height;
        WORD bits;
        // Offsets 4, 8 and 14 of the bitmap header hold the width, the height and the bits per
        // pixel. The height is signed, so a bitmap stored top-down would fail the comparison.
        std::memcpy(&width, dib.data() + 4, 4);
        std::memcpy(&height, dib.data() + 8, 4);
        std::memcpy(&bits, dib.data() + 14, 2);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(bits, c.bits);
    }
    // Every icon a right-click menu names: first page, contents, hear the
    // word, exercises, pronounce, look up, the exercise types 1 to 11,
    // listen to the model, help and context help; each 20x20 with its
    // one-bit mask at the next id.
    std::vector<WORD> icons{174, 178, 180, 182, 184, 186, 212, 214, 216};
    // Type 1 gives 188 and type 11 gives 208; the step of 2 leaves each odd id to the mask.
    for (WORD type = 1; type <= 11; ++type) icons.push_back(static_cast<WORD>(188 + 2 * (type - 1)));
    for (WORD id : icons) {
        SCOPED_TRACE(id);
        for (WORD bits : {8, 1}) {
            // For icon 174 this reads 174 as the picture and 175 as the mask.
            const auto dib = kestrova::find_bitmap_resource(nullptr, MAKEINTRESOURCEA(bits == 8 ? id : id + 1));
            ASSERT_GE(dib.size(), 40u) << (bits == 8 ? "no picture" : "no mask");
            LONG width, height;
            WORD depth;
            std::memcpy(&width, dib.data() + 4, 4);
            std::memcpy(&height, dib.data() + 8, 4);
            std::memcpy(&depth, dib.data() + 14, 2);
            EXPECT_EQ(width, 20);
            EXPECT_EQ(height, 20);
            EXPECT_EQ(depth, bits);
        }
    }
}

TEST(ProgramResources, FormTemplate127IsAnEmptyChildDialog) {
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(127), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found)));
    // 18 bytes is the fixed part of a dialog template: two 4-byte styles, the item count, and four
    // 2-byte position and size fields. The reads below stay inside it.
    ASSERT_GE(SizeofResource(nullptr, found), 18u);
    DWORD style;
    WORD items;
    std::memcpy(&style, p, 4);  // DLGTEMPLATE: style, extended style, item count, ...
    std::memcpy(&items, p + 8, 2);
    // The mask keeps the two top bits, so one comparison requires the child bit and excludes the
    // popup bit.
    EXPECT_EQ(style & 0xC0000000u, 0x40000000u);  // WS_CHILD, not WS_POPUP
    EXPECT_EQ(items, 0);
}

}  // namespace
