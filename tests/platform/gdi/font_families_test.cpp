// EnumFontFamiliesExA over fontconfig: Windows faces the map gives an
// installed face are installed under their own names, with the styles and
// the charsets their characters cover; nothing for faces that are absent.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

struct Entry {
    std::string face, style, script;
    int weight;
    bool italic;
    int charset;
    DWORD type;
};

struct Listing {
    std::vector<Entry> entries;
    int stop_after = -1;  // answer 0 at this entry
};

int collect(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM param) {
    auto* l = reinterpret_cast<Listing*>(param);
    const auto* elf = reinterpret_cast<const ENUMLOGFONTEXA*>(lf);
    EXPECT_EQ(tm->tmCharSet, lf->lfCharSet);
    l->entries.push_back(Entry{lf->lfFaceName, reinterpret_cast<const char*>(elf->elfStyle),
                               reinterpret_cast<const char*>(elf->elfScript), static_cast<int>(lf->lfWeight),
                               lf->lfItalic != 0, lf->lfCharSet, type});
    return static_cast<int>(l->entries.size()) == l->stop_after ? 0 : 1;
}

Listing families(const char* face, BYTE charset, int stop_after = -1) {
    LOGFONTA lf{};
    lf.lfCharSet = charset;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    Listing l;
    l.stop_after = stop_after;
    HDC dc = CreateCompatibleDC(nullptr);
    const int r = EnumFontFamiliesExA(dc, &lf, collect, reinterpret_cast<LPARAM>(&l), 0);
    DeleteDC(dc);
    EXPECT_EQ(r, l.entries.empty() ? 1 : (static_cast<int>(l.entries.size()) == stop_after ? 0 : 1));
    return l;
}

TEST(FontFamilies, AMappedWindowsFaceIsInstalledWithItsStylesAndCharsets) {
    const Listing arial = families("Arial", ANSI_CHARSET);
    ASSERT_FALSE(arial.entries.empty());
    bool bold_italic = false, regular = false;
    for (const Entry& e : arial.entries) {
        EXPECT_EQ(e.face, "Arial");
        EXPECT_EQ(e.charset, ANSI_CHARSET);
        EXPECT_EQ(e.script, "Western");
        EXPECT_EQ(e.type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
        bold_italic = bold_italic || (e.weight >= 500 && e.italic);
        regular = regular || (e.weight == 400 && !e.italic);
    }
    EXPECT_TRUE(bold_italic);
    EXPECT_TRUE(regular);
    // Its face covers Greek and Cyrillic, not Japanese.
    EXPECT_FALSE(families("Arial", GREEK_CHARSET).entries.empty());
    EXPECT_FALSE(families("Times New Roman", RUSSIAN_CHARSET).entries.empty());
    EXPECT_TRUE(families("Courier New", SHIFTJIS_CHARSET).entries.empty());
    // Every charset at once: Greek among them.
    std::set<int> charsets;
    for (const Entry& e : families("Arial", DEFAULT_CHARSET).entries) charsets.insert(e.charset);
    EXPECT_TRUE(charsets.count(ANSI_CHARSET) && charsets.count(GREEK_CHARSET));
    // The installed face under its own name.
    EXPECT_FALSE(families("Liberation Sans", ANSI_CHARSET).entries.empty());
}

TEST(FontFamilies, AbsentFacesListNothingAndACallbackCanStopTheListing) {
    EXPECT_TRUE(families("No Such Face At All", DEFAULT_CHARSET).entries.empty());
    EXPECT_EQ(families("Arial", DEFAULT_CHARSET, 1).entries.size(), 1u);
    // Without a face: one entry a family and charset.
    const Listing all = families("", ANSI_CHARSET);
    std::set<std::string> names;
    for (const Entry& e : all.entries) EXPECT_TRUE(names.insert(e.face).second) << e.face << " twice";
    EXPECT_TRUE(names.count("Liberation Mono"));
}

}  // namespace
