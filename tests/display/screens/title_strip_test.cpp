// The title strip over the kit's "Titre": where the caption and title go,
// the course language's flag at its INFO place, and the dialog texture's
// raised frame, edge pixel by edge pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "display/text/text_window_list.h"
#include "display/widgets/textures.h"
#include "display/widgets/title_strip.h"
#include "screen_fixture.h"
#include "tools/kit/screen_source.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

class TitledScreen : public FileScreen {
public:
    using FileScreen::FileScreen;
    CString GetTitle() override { return title; }
    CString title;
};

class TitleStripTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        const std::string bundle = (fs::path(KESTROVA_BINARY_DIR) / "bundle").string() + "/";
        // The configuration folder is the help file's: the program folder.
        free(const_cast<char*>(app_->m_pszHelpFilePath));
        app_->m_pszHelpFilePath = strdup((bundle + "KESTROVA.HLP").c_str());
        g_CourseConfig.RefreshFolder();
        titre_ = kit::build_screen_file(fs::path(KESTROVA_SOURCE_DIR) / "sample/screens/Titre.json", 640);
        host().course = TRUE;
        host().title = "Travel English";
    }
    TitledScreen* show(const char* title, const char* language) {
        strip_.SetLanguage(language);
        auto* s = new TitledScreen(write_screen(files_, "basic.ECR", basic_screen()));
        s->title = title;
        EXPECT_TRUE(frame().Show(s, nullptr, &strip_));
        pump();
        return s;
    }
    // The text window of an id, and the words it shows (blanks are words too).
    CFenTexte* window(UINT id) {
        CListeFenTexte& list = strip_.GetTexts();
        for (INT_PTR i = 0; i < list.GetCount(); ++i)
            if (list.GetAt(i)->GetDlgCtrlID() == static_cast<int>(id)) return list.GetAt(i);
        return nullptr;
    }
    static CString words(CFenTexte* w) {
        CString all;
        for (INT_PTR l = 0; l < w->m_Lignes.GetSize(); ++l)
            for (INT_PTR m = 0; m < w->m_Lignes[l].m_Mots.GetSize(); ++m) all += w->m_Lignes[l].m_Mots[m].m_strText;
        return all;
    }
    // The leftmost and rightmost pixel any word covers.
    static std::pair<int, int> extent(CFenTexte* w) {
        int left = 1 << 20, right = -1;
        for (INT_PTR l = 0; l < w->m_Lignes.GetSize(); ++l)
            for (INT_PTR m = 0; m < w->m_Lignes[l].m_Mots.GetSize(); ++m) {
                const auto& word = w->m_Lignes[l].m_Mots[m];
                left = std::min(left, word.m_nX);
                right = std::max(right, word.m_nX + word.m_nWidth);
            }
        return {left, right};
    }
    void TearDown() override {
        frame().Leave();
        ScreenTest::TearDown();
    }
    TempFolder files_;
    kit::ScreenFile titre_;
    CTitreVue strip_;
};

TEST_F(TitleStripTest, WithoutATitleTheCaptionIsCentred) {
    show("", "");
    CFenTexte* centred = window(CTitreVue::kCaptionCentred);
    ASSERT_NE(centred, nullptr);
    CRect r;
    centred->GetWindowRect(&r);
    EXPECT_EQ(r, CRect(60, 4, 580, 36));
    EXPECT_EQ(words(centred), "Travel English");
    const auto [left, right] = extent(centred);
    EXPECT_NEAR(left, r.Width() - right, 2);
    EXPECT_EQ(words(window(CTitreVue::kCaptionLeft)), "");
    EXPECT_EQ(words(window(CTitreVue::kTitle)), "");
}

TEST_F(TitleStripTest, WithATitleTheCaptionGoesLeftAndTheTitleRight) {
    show("Lesson 3", "");
    CFenTexte* caption = window(CTitreVue::kCaptionLeft);
    CFenTexte* title = window(CTitreVue::kTitle);
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(words(caption), "Travel English");
    EXPECT_EQ(words(title), "Lesson 3");
    EXPECT_EQ(words(window(CTitreVue::kCaptionCentred)), "");
    CRect r;
    title->GetWindowRect(&r);
    EXPECT_LE(extent(caption).first, 2);                    // the left margin
    EXPECT_GE(extent(title).second, r.Width() - 2 - 1);   // against the right margin
}

// A new title drawn while only another part of the screen is being drawn
// leaves its place in the buffer alone: what lies in front of the strip
// there (a tab screen over a tabbed screen's strip) stays.
TEST_F(TitleStripTest, ANewTitleRepaintsItsPlaceOnlyWithinThePartDrawn) {
    TitledScreen* s = show("Lesson 3", "");
    CFenTexte* title = window(CTitreVue::kTitle);
    ASSERT_NE(title, nullptr);
    CRect r;
    title->GetWindowRect(&r);
    s->ScreenToClient(&r);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) *frame().buffer.m_pDib->GetPixelAddress(x, y) = 7;
    s->title = "Lesson 4";
    const RECT elsewhere{0, 400, 40, 440};
    s->Draw(&elsewhere);
    EXPECT_EQ(words(title), "Lesson 4");
    EXPECT_EQ(buffer_index(r.left + 1, r.top + 1), 7);
    EXPECT_EQ(buffer_index(r.right - 1, r.bottom - 1), 7);
    // Drawn where it stands, the title starts from the background.
    s->Draw(&r);
    EXPECT_EQ(buffer_index(r.left + 1, r.top + 1), background_index(r.left + 1, r.top + 1));
}

TEST_F(TitleStripTest, TheCourseLanguagesFlagSitsAtItsInfoPlace) {
    show("", "ANG");
    CSprite* flag = strip_.GetFlag();
    ASSERT_NE(flag->m_pDib, nullptr);
    EXPECT_EQ(flag->GetX(), 12);
    EXPECT_EQ(flag->GetY(), 8);
    const kit::Bytes rows = *titre_.read("ANG/2053/DONNEES");
    const int bpl = (36 + 3) & ~3;
    for (POINT q : {POINT{0, 0}, POINT{18, 12}, POINT{35, 23}})
        EXPECT_EQ(pixel(12 + q.x, 8 + q.y), rows.at(static_cast<size_t>(23 - q.y) * bpl + q.x)) << q.x << "," << q.y;
}

TEST_F(TitleStripTest, NoFlagWithoutACourseOrForALanguageWithoutOne) {
    for (const char* language : {"", "XYZ"}) {
        show("", language);
        EXPECT_EQ(strip_.GetFlag()->m_pDib, nullptr) << language;
        EXPECT_EQ(pixel(20, 12), background_index(20, 12)) << language;
        frame().Leave();
    }
    // A flag loaded once goes when the course does.
    show("", "FRA");
    EXPECT_NE(strip_.GetFlag()->m_pDib, nullptr);
    frame().Leave();
    show("", "");
    EXPECT_EQ(strip_.GetFlag()->m_pDib, nullptr);
}

TEST_F(TitleStripTest, TheTextureFrameTilesItsThreePictures) {
    // Light edge 1, shadow edge 2, main picture 3, on a 16 x 12 rectangle.
    TempFolder folder;
    auto picture = [&](const char* name, uint8_t index) {
        const kit::Bytes b = kit::write_bmp8(solid(4, 4, index, false), kit::display_palette());
        folder.write(name, std::string(b.begin(), b.end()));
    };
    picture("FonDlgL.bmp", 3);
    picture("FonDlgCL.bmp", 1);
    picture("FonDlgSL.bmp", 2);
    ASSERT_TRUE(Texture::LoadAllFrom(CString(folder.str().c_str()), FALSE));
    EXPECT_EQ(Texture::Find(1), nullptr);
    Texture* t = Texture::Find(0);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->m_main.IsLoaded());
    CDibDC dc;
    ASSERT_TRUE(dc.Create(20, 16, 8));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) *dc.m_pDib->GetPixelAddress(x, y) = 9;
    const RECT r{2, 2, 18, 14};
    const POINT origin{0, 0};
    t->TileFrame(&dc, &r, &origin, TRUE);
    auto at = [&](int x, int y) { return static_cast<int>(*dc.m_pDib->GetPixelAddress(x, y)); };
    // Expected, row by row over (0..19, 0..15): 9 outside; light: the left
    // band x 2..4 full height and the top band y 2..4 from x 5; shadow: the
    // bottom rows y 13, 12, 11 from x 2, 3, 4, the right columns x 15, 16,
    // 17 from y 5, 4, 3 down to y 10; the inside 5..14 x 5..10 main.
    auto expected = [](int x, int y) {
        if (x < 2 || x >= 18 || y < 2 || y >= 14) return 9;
        int v = 0;
        if ((x >= 2 && x < 5) || (y >= 2 && y < 5 && x >= 5)) v = 1;
        for (int k = 0; k < 3; ++k)
            if (y == 13 - k && x >= 2 + k) v = 2;
        for (int k = 0; k < 3; ++k)
            if (x == 15 + k && y >= 5 - k && y < 11) v = 2;
        if (v == 0) v = (x >= 5 && x < 15 && y >= 5 && y < 11) ? 3 : 9;
        return v;
    };
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(at(x, y), expected(x, y)) << x << "," << y;
    Texture::FreeAll();
}

}  // namespace
}  // namespace kestrova::test
