// Interface texts read from real interface-language libraries.
#include "core/config/interface_texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/code_page.h"
#include "platform/resources/library.h"
#include "platform/resources/resource.h"

namespace {

class Library {
public:
    explicit Library(const std::string& path) : module_(LoadLibraryA(path.c_str())) {}
    ~Library() {
        if (module_) FreeLibrary(module_);
    }
    HMODULE get() const { return module_; }

private:
    HMODULE module_;
};

const std::string kEnglish = std::string(BUNDLE_FOLDER) + "/ANG40.LAN";
const std::string kFrench = std::string(BUNDLE_FOLDER) + "/FRA40.LAN";
const std::string kWithoutAddedTexts = std::string(BUNDLE_FOLDER) + "/without-added-texts/ANG40.LAN";
const std::string kJapanese = std::string(CONFIG_FIXTURES) + "/texts_932.dll";

CString text(const CTexteLangue& t, UINT id, BOOL* ok = nullptr) {
    CString out;
    const BOOL r = t.GetText(id, &out);
    if (ok) *ok = r;
    return out;
}

TEST(InterfaceTexts, PresentAbsentAndGapsInABlock) {
    Library lib(kEnglish);
    ASSERT_NE(lib.get(), nullptr);
    CTexteLangue t;
    t.SetLanguage("ANG", lib.get());
    struct Case {
        UINT id;
        const char* text;
        BOOL ok;
    };
    const Case cases[] = {
        {4039, "English", TRUE},  // entry 7 of block #253
        {4001, "French", TRUE},   // entry 1 of block #251
        {4013, "Korean", TRUE},
        {4000, "", TRUE},         // entry 0 of the same block, left empty
        {4014, "", TRUE},         // a gap after the last text of the block
        {1, "?", FALSE},          // block #1 does not exist
        {0, "?", FALSE},
        {65535, "?", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        BOOL ok = FALSE;
        EXPECT_STREQ(text(t, c.id, &ok), c.text);
        EXPECT_EQ(ok, c.ok);
    }
}

// The texts this program added are optional: a library made before them
// lacks them, and where it does their place shows what it shows without
// them. Every other text missing reads as its reading says ("?" without a
// block, "" for an empty entry) and is noted for the checks of test mode.
TEST(InterfaceTexts, AnAddedTextTheLibraryLacksLeavesItsPlaceAsItIsWithoutIt) {
    Library sample(kEnglish);
    Library without(kWithoutAddedTexts);
    ASSERT_NE(without.get(), nullptr);
    struct Case {
        UINT id;
        const char* inSample;
        const char* without;
        BOOL okWithout;
        bool noted;  // missing where a text belongs
    };
    const Case cases[] = {
        {10368, "Answer dialogues by voice", "Answer exercises by voice", TRUE, false},  // stands in: 10367
        {5013, "Cancel", "", FALSE, false},        // a name beside a button: none
        {5110, "Choose this answer", "", FALSE, false},
        {5010, "Help", "Help", TRUE, false},      // a text every library holds
        {4720, "", "", TRUE, true},                // a gap in a block
        {6000, "?", "?", FALSE, true},             // no block
    };
    kestrova::note_missing_texts(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CTexteLangue t;
        t.SetLanguage("ANG", without.get());
        BOOL ok = !c.okWithout;
        EXPECT_STREQ(text(t, c.id, &ok), c.without);
        EXPECT_EQ(ok, c.okWithout);
        EXPECT_EQ(kestrova::take_missing_texts(), c.noted ? std::vector<UINT>{c.id} : std::vector<UINT>{});
        t.SetLanguage("ANG", sample.get());
        EXPECT_STREQ(text(t, c.id), c.inSample);
    }
    // Each once while noting is on; nothing when it is off.
    CTexteLangue t;
    t.SetLanguage("ANG", without.get());
    text(t, 6000);
    EXPECT_TRUE(kestrova::take_missing_texts().empty());
    kestrova::note_missing_texts(false);
    text(t, 6001);
    EXPECT_TRUE(kestrova::take_missing_texts().empty());
}

// The program's pictures that carry words (the box buttons' faces) come in
// the interface language's variant: the language of the library the one
// interface-text object reads.
TEST(InterfaceTexts, TheProgramsPicturesFollowTheInterfaceLanguage) {
    Library english(kEnglish);
    Library french(kFrench);
    auto face = [](WORD language) {
        return static_cast<const void*>(FindResourceExA(nullptr, RT_BITMAP, "ANNULER", language));
    };
    const void* neutral = face(MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    const void* ofFrench = face(MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH));
    ASSERT_NE(neutral, ofFrench);
    auto shown = [] { return static_cast<const void*>(FindResourceA(nullptr, "ANNULER", RT_BITMAP)); };
    g_TexteLangue.SetLanguage("FRA", french.get());
    EXPECT_EQ(shown(), ofFrench);
    CTexteLangue other;  // any other interface-text object leaves it
    other.SetLanguage("ANG", english.get());
    EXPECT_EQ(shown(), ofFrench);
    g_TexteLangue.SetLanguage("ANG", english.get());
    EXPECT_EQ(shown(), neutral);
    g_TexteLangue.SetLanguage("FRA", french.get());
    g_TexteLangue.SetLanguage("ANG", nullptr);
    EXPECT_EQ(shown(), neutral);
}

TEST(InterfaceTexts, NoLibraryGivesQuestionMarks) {
    CTexteLangue t;
    EXPECT_STREQ(text(t, 4039), "?");
    EXPECT_EQ(t.GetLanguageRow(), 14);  // "ANG"
    EXPECT_STREQ(GetUiText(4039), "?");  // the global one before start-up sets it
}

// id -> UTF-16 text of every entry of every block, as pefile decodes them.
std::map<UINT, std::u16string> strings_by_pefile(const std::string& file) {
    const std::string command =
        "/usr/bin/python3 " KESTROVA_SOURCE_DIR "/tests/platform/resources/dump_strings.py '" + file + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::map<UINT, std::u16string> strings;
    if (!pipe) return strings;
    char line[8192];
    while (fgets(line, sizeof line, pipe.get())) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        const size_t tab = s.find('\t');
        if (tab == std::string::npos) continue;
        std::u16string u;
        for (size_t i = tab + 1; i + 3 < s.size(); i += 4)
            u.push_back(static_cast<char16_t>(std::stoul(s.substr(i, 2), nullptr, 16) |
                                              (std::stoul(s.substr(i + 2, 2), nullptr, 16) << 8)));
        strings[static_cast<UINT>(std::stoul(s.substr(0, tab)))] = u;
    }
    return strings;
}

TEST(InterfaceTexts, EveryTextOfTheEnglishLibraryIsWhatPefileDecodes) {
    const auto expected = strings_by_pefile(kEnglish);
    ASSERT_GT(expected.size(), 100u) << "pefile read nothing (is python3-pefile installed?)";
    Library lib(kEnglish);
    CTexteLangue t;
    t.SetLanguage("ANG", lib.get());
    for (const auto& [id, wide] : expected) {
        std::string bytes(wide.size() * 2 + 1, '\0');
        const int n = wide.empty() ? 0
                                   : WideCharToMultiByte(1252, 0, reinterpret_cast<LPCWSTR>(wide.data()),
                                                         static_cast<int>(wide.size()), bytes.data(),
                                                         static_cast<int>(bytes.size()), nullptr, nullptr);
        bytes.resize(static_cast<size_t>(n));
        BOOL ok = FALSE;
        EXPECT_EQ(text(t, id, &ok).str(), bytes) << "id " << id;
        EXPECT_TRUE(ok) << "id " << id;
    }
}

TEST(InterfaceTexts, DoubleByteLanguage) {
    Library lib(kJapanese);
    ASSERT_NE(lib.get(), nullptr);
    CTexteLangue t;
    t.SetLanguage("JPN", lib.get());
    EXPECT_EQ(t.GetCodePage(), 932);
    EXPECT_EQ(t.GetCharset(), 128);
    EXPECT_TRUE(t.IsDbcsLanguage());
    EXPECT_STREQ(text(t, 4039), "\x93\xFA\x96\x7B\x8C\xEA");  // the text in Shift-JIS

    const CString sentence = text(t, 4040);  // a kanji, then the full stop 81 42
    ASSERT_EQ(sentence.GetLength(), 4);
    const char* p = sentence;
    const char* stop = t.NextChar(p);
    EXPECT_EQ(stop, p + 2);
    EXPECT_EQ(t.GetCharCode(stop), 0x8142);
    EXPECT_EQ(t.GetNoLineStartSet().count(0x8142), 1u);
    EXPECT_EQ(t.GetNoLineStartSet().size(), 81u);
    EXPECT_EQ(t.GetNoLineEndSet().size(), 20u);
    EXPECT_EQ(t.NextChar(stop + 2), stop + 2);  // stays on the NUL

    // A lead byte with nothing after it is one character.
    const char lone[] = "\x81";
    EXPECT_EQ(t.NextChar(lone), lone + 1);
    EXPECT_EQ(t.GetCharCode(lone), 0x81);
}

TEST(InterfaceTexts, LineSetsByCodePage) {
    CTexteLangue t;
    struct Case {
        const char* code;
        size_t noEnd, noStart;
        bool dbcs;
    };
    const Case cases[] = {{"CHS", 26, 44, true}, {"CHT", 26, 60, true}, {"KOR", 0, 0, true},
                          {"THA", 0, 0, true},   {"FRA", 0, 0, false},  {"ARA", 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        t.SetLanguage(c.code, nullptr);
        EXPECT_EQ(t.GetNoLineEndSet().size(), c.noEnd);
        EXPECT_EQ(t.GetNoLineStartSet().size(), c.noStart);
        EXPECT_EQ(t.IsDbcsLanguage(), c.dbcs ? TRUE : FALSE);
    }
    t.SetLanguage("ARA", nullptr);
    EXPECT_FALSE(t.IsLeftToRight());
    EXPECT_EQ(CTexteLangue::GetSeparatorSet().size(), 41u);
    EXPECT_EQ(CTexteLangue::GetSeparatorSet().count('%'), 1u);
    EXPECT_EQ(CTexteLangue::GetSeparatorSet().count('a'), 0u);
}

TEST(InterfaceTexts, LanguageIdTable) {
    Library lib(kEnglish);
    CTexteLangue t;
    t.SetLanguage("ANG", lib.get());
    CString out;
    EXPECT_STREQ(*t.LanguageNameFromCode(&out, "hun"), "Hungarian");
    EXPECT_STREQ(*t.LanguageNameFromCode(&out, "XYZ"), "?");
    EXPECT_STREQ(*CTexteLangue::LanguageCodeFromId(&out, 4012), "HUN");
    EXPECT_STREQ(*CTexteLangue::LanguageCodeFromId(&out, 4014), "???");
    EXPECT_EQ(CTexteLangue::LanguageIdFromCode("fra"), 4001);
    EXPECT_EQ(CTexteLangue::LanguageIdFromCode("ARA"), 4010);
    EXPECT_EQ(CTexteLangue::LanguageIdFromCode("CHS"), 0);
}

TEST(InterfaceTexts, EightRotatingBuffersPerThread) {
    Library lib(kEnglish);
    g_TexteLangue.SetLanguage("ANG", lib.get());
    const UINT ids[9] = {4001, 4002, 4003, 4004, 4005, 4006, 4007, 4008, 4009};
    LPCSTR first = GetUiText(ids[0]);
    EXPECT_STREQ(first, "French");
    for (int i = 1; i < 8; ++i) GetUiText(ids[i]);
    EXPECT_STREQ(first, "French");  // eight calls: still there
    LPCSTR ninth = GetUiText(ids[8]);
    EXPECT_EQ(ninth, first);
    EXPECT_STREQ(first, "Japanese");

    // Another thread's calls leave this thread's texts alone.
    LPCSTR mine = GetUiText(4039);
    std::thread other([] {
        for (int i = 0; i < 20; ++i) GetUiText(4001);
    });
    other.join();
    EXPECT_STREQ(mine, "English");

    CString loaded;
    EXPECT_STREQ(LoadUiText(loaded, 4012), "Hungarian");
    g_TexteLangue.SetLanguage("ANG", nullptr);
}

}  // namespace
