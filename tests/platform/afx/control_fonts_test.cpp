// A list box's rows and an edit's lines, caret and wrapping follow the
// control's font at every size: a font taller than the plain 13-pixel cell
// cut every row of the pronunciation list at 1024x768, and the edit put its
// caret on a 6-pixel grid beside the text. The drawing layer's check of the
// lines (test mode) says when a row's ink runs out of its row.
#include <string>
#include <vector>

#include "afx_fixture.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/text_watch.h"

namespace kestrova::test {
namespace {

class ControlFonts : public AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "P", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    }
    void TearDown() override {
        gdi::set_text_watch(false);
        for (HFONT f : fonts) DeleteObject(f);
        parent.DestroyWindow();
        AfxTest::TearDown();
    }
    HFONT font(int pixels) {
        fonts.push_back(CreateFontA(-pixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial"));
        return fonts.back();
    }
    HWND child(const char* cls, DWORD style, int height, HFONT f) {
        HWND h = CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 10, 10, 200, height, parent.m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(++ids)), nullptr, nullptr);
        SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
        return h;
    }
    CWnd parent;
    std::vector<HFONT> fonts;
    int ids = 0;
};

TEST_F(ControlFonts, AListsRowsAreAsHighAsItsFontAndHoldTheirInk) {
    gdi::set_text_watch(true);
    for (int pixels : {11, 16, 26}) {
        SCOPED_TRACE(pixels);
        const HFONT f = font(pixels);
        HWND list = child("ListBox", 0, 150, f);
        const int cell = font_metrics(f).tmHeight;
        for (const char* row : {"Just the drink.", "Yes, a croissant, please.", "Today,"})
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
        EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), cell);
        RECT second{};
        SendMessageA(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
        EXPECT_EQ(second.top, cell);
        gdi::take_cut_lines();
        InvalidateRect(list, nullptr, TRUE);
        pump();
        EXPECT_TRUE(gdi::take_cut_lines().empty());
        // Rows kept at the plain height cut the taller font's glyphs, and
        // the check says so.
        if (cell > 15) {
            SendMessageA(list, LB_SETITEMHEIGHT, 0, 15);
            InvalidateRect(list, nullptr, TRUE);
            pump();
            EXPECT_FALSE(gdi::take_cut_lines().empty());
        }
        DestroyWindow(list);
    }
}

TEST_F(ControlFonts, AnOwnerDrawnListKeepsTheHeightItsOwnerMeasured) {
    HWND list = child("ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 150, nullptr);
    const LRESULT measured = SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
    SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font(26)), FALSE);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), measured);
}

TEST_F(ControlFonts, AnEditsLinesCaretAndWrappingAreMeasuredInItsFont) {
    const HFONT f = font(24);
    HWND edit = child("Edit", ES_MULTILINE, 120, f);
    const int cell = font_metrics(f).tmHeight;
    const std::string text = "I would like a coffee, please. Welcome to the course.";
    SetWindowTextA(edit, text.c_str());
    const int lines = static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
    ASSERT_GT(lines, 1) << "the text is wider than the edit";
    RECT client{};
    GetClientRect(edit, &client);
    std::vector<char> line(200);
    for (int l = 0; l < lines; ++l) {
        SCOPED_TRACE(l);
        const int start = static_cast<int>(SendMessageA(edit, EM_LINEINDEX, l, 0));
        const LRESULT at = SendMessageA(edit, EM_POSFROMCHAR, start, 0);
        EXPECT_EQ(HIWORD(at), l * cell) << "each line is one font cell below the one before";
        EXPECT_EQ(LOWORD(at), 1);
        const int length = static_cast<int>(SendMessageA(edit, EM_LINELENGTH, start, 0));
        std::string shown = text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        EXPECT_LE(text_width(f, shown), client.right - 2) << "\"" << shown << "\" is wider than the edit";
    }
    // The caret after "I would" stands where that text ends, and a click
    // there puts it back between the two characters.
    const int pos = 7;
    const LRESULT at = SendMessageA(edit, EM_POSFROMCHAR, pos, 0);
    EXPECT_EQ(LOWORD(at), 1 + text_width(f, text.substr(0, pos)));
    EXPECT_EQ(LOWORD(SendMessageA(edit, EM_CHARFROMPOS, 0, MAKELPARAM(LOWORD(at), cell / 2))), pos);
    EXPECT_EQ(LOWORD(SendMessageA(edit, EM_CHARFROMPOS, 0, MAKELPARAM(LOWORD(at) - 1, cell / 2))), pos);
}

}  // namespace
}  // namespace kestrova::test
