// The home screen's text windows on the page, from the kit's "Acc" screen
// file and the sample English interface texts: where the words land, and
// how a selected word looks on the screen.
#include "core/config/interface_texts.h"
#include "core/config/language_table.h"
#include "display/text/font_table.h"
#include "display/text/text_window_list.h"
#include "platform/resources/library.h"
#include "tests/display/screens/screen_fixture.h"
#include "tests/tools/kit/sample_build.h"

namespace kestrova::test {
namespace {

std::string lines_of_window(const CFenTexte& w) {
    std::string out;
    for (INT_PTR l = 0; l < w.m_Lignes.GetSize(); ++l) {
        if (l) out += '|';
        for (INT_PTR k = 0; k < w.m_Lignes[l].m_Mots.GetSize(); ++k) out += w.m_Lignes[l].m_Mots[k].m_strText.GetString();
    }
    return out;
}

class HomeTexts : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        english = LoadLibraryA((std::string(KESTROVA_BUNDLE) + "/ANG40.LAN").c_str());
        ASSERT_NE(english, nullptr);
        g_TexteLangue.SetLanguage("ANG", english);
        LoadInterfaceFonts(LanguageIndexFromCode("ANG"), 17);
        // The display modes start (at 8 bits) the first time something asks
        // for them, which the font loading may be: the page's format again.
        display::ScreenSurface::instance().set_format({640, 480, 32});
        const auto path = kit::write_sample_screen(files, "Acc");
        home = new FileScreen(CString(path.string().c_str()));
        ASSERT_TRUE(frame().Show(home));
        pump();
    }
    void TearDown() override {
        ScreenTest::TearDown();
        g_TexteLangue.SetLanguage("ANG", nullptr);
        if (english) FreeLibrary(english);
    }
    // A high-colour page, so that colours read back exactly.
    PageFormat page() const override { return PageFormat{640, 480, 32}; }
    // The screen as it shows now, whatever its depth.
    uint32_t shown(int x, int y) {
        if (frame_shot.pixels.empty()) frame_shot = screen().screenshot();
        return frame_shot.at(x, y);
    }
    display::RgbFrame frame_shot;
    static bool is(uint32_t pixel, COLORREF c) {
        return ((pixel >> 16) & 0xFF) == GetRValue(c) && ((pixel >> 8) & 0xFF) == GetGValue(c) &&
               (pixel & 0xFF) == GetBValue(c);
    }
    CFenTexte* window(UINT id) {
        CListeFenTexte& list = home->GetTextWindows();
        for (INT_PTR i = 0; i < list.GetCount(); ++i)
            if (static_cast<UINT>(list.GetAt(i)->GetDlgCtrlID()) == id) return list.GetAt(i);
        return nullptr;
    }
    TempFolder files;
    HMODULE english = nullptr;
    FileScreen* home = nullptr;
};

TEST_F(HomeTexts, WordsLieWhereTheRecordsAndTheFontPutThem) {
    EXPECT_EQ(home->GetTextWindows().GetCount(), 12);
    CFenTexte* choose = window(3002);  // "Choose a course", centred in (36, 238, 172, 260)
    ASSERT_NE(choose, nullptr);
    ASSERT_EQ(lines_of_window(*choose), "Choose a course");
    CPolice& font = TableFont(0);
    CClientDC dc(choose);
    CFont* old = dc.SelectObject(&font);
    const int width = dc.GetTextExtent("Choose a course", 15).cx;
    const int a = dc.GetTextExtent("Choose ", 7).cx;
    dc.SelectObject(old);
    // One line: left margin 2 plus half the room left of 136 - 4.
    const int x = 2 + (132 - width) / 2;
    const auto& words = choose->m_Lignes[0].m_Mots;
    EXPECT_EQ(words[0].m_nX, x);
    EXPECT_EQ(words[2].m_nX, x + a);
    EXPECT_EQ(choose->m_Lignes[0].m_nTop, font.GetExternalLeading());
    // On the page: ink only inside that box.
    int left = 640, right = -1;
    for (int py = 238; py < 260; ++py)
        for (int px = 36; px < 172; ++px)
            if (is(shown(px, py), RGB(0, 0, 0))) {
                left = std::min(left, px);
                right = std::max(right, px);
            }
    EXPECT_GE(left, 36 + x);
    EXPECT_LE(right, 36 + x + width);
    EXPECT_LE(left, 36 + x + 2);
}

TEST_F(HomeTexts, ASelectedWordIsWhiteOnTheTextColour) {
    CFenTexte* choose = window(3002);
    ASSERT_NE(choose, nullptr);
    choose->m_dwStyle |= CFenTexte::kPressable;
    const auto& word = choose->m_Lignes[0].m_Mots[4];  // "course"
    click(choose, word.m_nX + 2, choose->m_Lignes[0].m_nTop + 3);
    advance(50);
    ASSERT_EQ(choose->m_nSelWord, 4);
    int blacks = 0, whites = 0, others = 0;
    const int h = TableFont(0).GetAscent() + TableFont(0).GetDescent();
    const int top = 238 + choose->m_Lignes[0].m_nTop;
    for (int py = top; py < top + h; ++py)
        for (int px = 36 + word.m_nX; px < 36 + word.m_nX + word.m_nWidth; ++px) {
            const uint32_t p = shown(px, py);
            if (is(p, RGB(0, 0, 0)))
                ++blacks;
            else if (is(p, RGB(255, 255, 255)))
                ++whites;
            else
                ++others;
        }
    EXPECT_GT(whites, 0);
    EXPECT_GT(blacks, whites);  // the opaque cell in the text colour
    EXPECT_LT(others, (blacks + whites) / 4);  // smoothing at the glyphs' edges only
}

TEST_F(HomeTexts, TheScreensWindowsShareOneSelectionAndRedrawWhatTheyDrop) {
    CFenTexte* choose = window(3002);
    CFenTexte* dialogue = window(3003);  // "Dialogue", centred in (180, 238, 316, 260)
    ASSERT_NE(choose, nullptr);
    ASSERT_NE(dialogue, nullptr);
    choose->m_dwStyle |= CFenTexte::kPressable;
    dialogue->m_dwStyle |= CFenTexte::kPressable;
    const auto& course = choose->m_Lignes[0].m_Mots[4];
    const auto& word = dialogue->m_Lignes[0].m_Mots[0];
    click(choose, course.m_nX + 2, choose->m_Lignes[0].m_nTop + 3);
    advance(250);
    click(dialogue, word.m_nX + 2, dialogue->m_Lignes[0].m_nTop + 3);
    advance(50);
    EXPECT_EQ(home->GetTextWindows().m_pSelected, dialogue);
    EXPECT_EQ(choose->m_nSelWord, -1);
    EXPECT_EQ(dialogue->m_nSelWord, 0);
    // "course" is drawn plain again: no white left in its box.
    const int h = TableFont(0).GetAscent() + TableFont(0).GetDescent();
    int whites = 0;
    for (int py = 238 + choose->m_Lignes[0].m_nTop; py < 238 + choose->m_Lignes[0].m_nTop + h; ++py)
        for (int px = 36 + course.m_nX; px < 36 + course.m_nX + course.m_nWidth; ++px)
            whites += is(shown(px, py), RGB(255, 255, 255));
    EXPECT_EQ(whites, 0);
    frame_shot = {};
    int dialogueWhites = 0;
    for (int py = 238 + dialogue->m_Lignes[0].m_nTop; py < 238 + dialogue->m_Lignes[0].m_nTop + h; ++py)
        for (int px = 180 + word.m_nX; px < 180 + word.m_nX + word.m_nWidth; ++px)
            dialogueWhites += is(shown(px, py), RGB(255, 255, 255));
    EXPECT_GT(dialogueWhites, 0);
}

TEST_F(HomeTexts, LabelsOnTheHouseStandOnItsWallWithNothingSelected) {
    // "Dialogue" and "Grammar" lie over the house of the home picture, whose
    // blue windows once showed under their words like a selected word's
    // cell: around the words there are the wall's cream, the black letters
    // and the greys between, nothing blue.
    const COLORREF wall = RGB(255, 251, 240);
    const int h = TableFont(0).GetAscent() + TableFont(0).GetDescent();
    for (UINT id : {3003u, 3004u}) {
        CFenTexte* label = window(id);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->m_nSelWord, -1);
        ASSERT_EQ(label->m_Lignes.GetSize(), 1);
        const auto& words = label->m_Lignes[0].m_Mots;
        const CRect r = label->GetRectInParent();
        const CRect cell(r.left + words[0].m_nX - 4, r.top + label->m_Lignes[0].m_nTop - 3,
                         r.left + words[words.GetSize() - 1].m_nX + words[words.GetSize() - 1].m_nWidth + 4,
                         r.top + label->m_Lignes[0].m_nTop + h + 3);
        int wallPixels = 0, ink = 0, blue = 0;
        for (int py = cell.top; py < cell.bottom; ++py)
            for (int px = cell.left; px < cell.right; ++px) {
                const uint32_t p = shown(px, py);
                const int red = (p >> 16) & 0xFF, b = p & 0xFF;
                if (is(p, wall)) ++wallPixels;
                if (is(p, RGB(0, 0, 0))) ++ink;
                if (b > red + 40) ++blue;
            }
        EXPECT_GT(ink, 0) << id;
        EXPECT_GT(wallPixels, (cell.Width() * cell.Height()) / 2) << id;
        EXPECT_EQ(blue, 0) << id;
    }
}

}  // namespace
}  // namespace kestrova::test
