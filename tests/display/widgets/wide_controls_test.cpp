// Edit and list box as Unicode windows: texts converted through the code
// page of the font's character set, whatever the system's code page.
#include "display/widgets/wide_controls.h"

#include <gtest/gtest.h>

#include "platform/afx/gdi_bridge.h"
#include "platform/afx/wide_window.h"
#include "platform/base/clock.h"
#include "platform/ui/display.h"
#include "tests/support/drawing_host.h"

namespace {

// Fonts of the test: the handle carries the character set.
HFONT font_of_charset(int charset) { return reinterpret_cast<HFONT>(static_cast<uintptr_t>(0x1000 + charset)); }
// The pointer is a number dressed as a CFont, such as 0x10A1 for charset 161, so it may be passed
// around and compared but never dereferenced.
CFont* font_object(int charset) { return reinterpret_cast<CFont*>(font_of_charset(charset)); }

// Fonts stood in by numbers: a font's handle is its object's address, its
// character set the handle less 0x1000.
class StandInFonts : public kestrova::afx::GdiBridgeHost {
public:
    HFONT FontHandle(CFont* f) override { return reinterpret_cast<HFONT>(f); }
    // Undoes font_of_charset: 0x10A1 less 0x1000 gives 161. A handle not made by that helper would
    // give a meaningless charset.
    int FontCharset(HFONT f) override { return static_cast<int>(reinterpret_cast<uintptr_t>(f) - 0x1000); }
};

class WideControls : public ::testing::Test {
protected:
    StandInFonts fonts;
    kestrova::test::InstalledDrawingHost drawing;
    void SetUp() override {
        kestrova::clock::use_manual(1'000'000'000'000LL);
        ASSERT_NE(kestrova::ui::start_display({"headless"}), nullptr);
        kestrova::afx::SetGdiBridgeHost(&fonts);
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    }
    void TearDown() override {
        parent.DestroyWindow();
        // The bridge was given the address of a member of this fixture, so it is cleared before
        // the fixture is destroyed. The parent window goes first, while host and display are still
        // up.
        kestrova::afx::SetGdiBridgeHost(nullptr);
        kestrova::ui::stop_display();
        kestrova::clock::use_real();
    }
    static std::u16string wide_text(HWND h) {
        WCHAR buf[64] = {};
        const int n = GetWindowTextW(h, buf, 64);
        // The returned count sets the length, so an empty text gives an empty string. Texts beyond
        // 63 characters would be cut to leave room for the terminator.
        return std::u16string(buf, static_cast<size_t>(n));
    }
    CWnd parent;
};

TEST_F(WideControls, AGreekWordShowsAsGreekUnderAWesternCodePageAndReadsBackTheSame) {
    CEditW edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &parent, 1400));
    EXPECT_TRUE(IsWindowUnicode(edit.m_hWnd));
    // The font comes before the text because the bytes are converted with the code page in force
    // when the text is set. E1 E2 E3 are alpha, beta, gamma in 1253 but accented Latin letters in
    // 1252.
    edit.SetFont(font_object(161));  // GREEK_CHARSET
    EXPECT_EQ(edit.m_nCodePage, 1253);
    edit.SetWindowText("\xE1\xE2\xE3");
    EXPECT_EQ(wide_text(edit.m_hWnd), u"\u03B1\u03B2\u03B3");
    CString back;
    edit.GetWindowText(back);
    EXPECT_STREQ(back, "\xE1\xE2\xE3");
    // Through the system's code page (1252) the same text has no letters.
    char ansi[16] = {};
    GetWindowTextA(edit.m_hWnd, ansi, sizeof ansi);
    EXPECT_STRNE(ansi, "\xE1\xE2\xE3");
}

TEST_F(WideControls, WithoutAFontTheSystemsCodePageConverts) {
    CEditW edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &parent, 1));
    // Zero is CP_ACP, the system's own code page, here 1252, where the byte E9 is U+00E9.
    EXPECT_EQ(edit.m_nCodePage, 0);
    edit.SetWindowText("caf\xE9");
    EXPECT_EQ(wide_text(edit.m_hWnd), u"caf\u00E9");
    CString back;
    edit.GetWindowText(back);
    EXPECT_STREQ(back, "caf\xE9");
}

TEST_F(WideControls, AFontOfUnknownCharacterSetKeepsTheCodePage) {
    CListBoxW list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 80), &parent, 2));
    list.SetFont(font_object(204));  // RUSSIAN_CHARSET
    EXPECT_EQ(list.m_nCodePage, 1251);
    // 99 is no known character set. The list must stay on 1251 from the font before it, not fall
    // back to 0.
    list.SetFont(font_object(99));
    EXPECT_EQ(list.m_nCodePage, 1251);
}

TEST_F(WideControls, TheListBoxTakesItsRowsInTheFontsCodePage) {
    CListBoxW list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 80), &parent, 2));
    // The style passed to Create asks for no edge, so the extended style has to come from the
    // control's own Create.
    EXPECT_TRUE(GetWindowLongA(list.m_hWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    list.SetFont(font_object(161));
    EXPECT_EQ(list.AddString("\xE1"), 0);
    // Inserting at 0 pushes the first row down to index 1, which is why alpha is read from there
    // below. LB_GETTEXT returns the length, 1, and the wide message shows the stored UTF-16
    // without a conversion back.
    EXPECT_EQ(list.InsertString(0, "\xE2"), 0);
    EXPECT_EQ(list.GetCount(), 2);
    WCHAR row[8] = {};
    EXPECT_EQ(SendMessageW(list.m_hWnd, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(row)), 1);
    EXPECT_EQ(std::u16string(row), u"\u03B1");
}

TEST_F(WideControls, OffTheUnicodePlatformTheyArePlainControls) {
    CEditW edit;
    // Cleared before Create, since the kind of window is settled when it is created and the flag
    // could not change it afterwards.
    edit.m_bNT = FALSE;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &parent, 1));
    EXPECT_FALSE(IsWindowUnicode(edit.m_hWnd));
    edit.SetFont(font_object(161));
    edit.SetWindowText("abc");
    char ansi[8] = {};
    GetWindowTextA(edit.m_hWnd, ansi, sizeof ansi);
    // ASCII letters are the same in 1252 and 1253, so the expected text does not depend on the
    // Greek font set above.
    EXPECT_STREQ(ansi, "abc");
    CListBoxW list;
    list.m_bNT = FALSE;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 30, 100, 80), &parent, 2));
    EXPECT_EQ(list.AddString("x"), 0);
    CString row;
    list.GetText(0, row);
    EXPECT_STREQ(row, "x");
}

}  // namespace
