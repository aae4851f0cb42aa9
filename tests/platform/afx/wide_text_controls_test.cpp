// Edit and list box keep UTF-16 and draw it as such: Greek typed into a
// wide edit on a Western (1252) machine shows its own letters, not the
// question marks its ANSI form would give.
#include <string>

#include "afx_fixture.h"
#include "platform/afx/wide_window.h"
#include "platform/base/code_page.h"
#include "platform/gdi/gdi.h"

namespace kestrova::test {
namespace {

using WideTextControls = AfxTest;

// Whether the window's client shows exactly what `text` drawn by DrawTextW
// at `at` on its background gives.
int differing_pixels(HWND h, const std::u16string& text, RECT at, HFONT font, UINT format) {
    RECT r{};
    GetClientRect(h, &r);
    HDC screen = GetDC(h);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, r.right, r.bottom);
    HGDIOBJ old_bm = SelectObject(mem, bm);
    HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(mem, &r, back);
    DeleteObject(back);
    SelectObject(mem, font);
    SetBkMode(mem, TRANSPARENT);
    SetTextColor(mem, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextW(mem, text.data(), static_cast<int>(text.size()), &at, format);
    int differing = 0;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x) differing += GetPixel(screen, x, y) != GetPixel(mem, x, y);
    SelectObject(mem, old_bm);
    DeleteObject(bm);
    DeleteDC(mem);
    ReleaseDC(h, screen);
    return differing;
}

TEST_F(WideTextControls, GreekShowsInAWideEditAndListBoxOnAWesternMachine) {
    ASSERT_EQ(GetACP(), 1252u);
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "P", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    HFONT font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    const std::u16string greek = u"\u03B1\u03B2\u03B3 \u03A9";
    HWND edit = CreateWindowExW(0, u"Edit", greek.c_str(), WS_CHILD | WS_VISIBLE, 10, 10, 150, 24, parent.m_hWnd,
                                reinterpret_cast<HMENU>(1), nullptr, nullptr);
    HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE, 10, 50, 150, 60, parent.m_hWnd,
                                reinterpret_cast<HMENU>(2), nullptr, nullptr);
    ASSERT_TRUE(edit && list);
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(greek.c_str()));
    InvalidateRect(edit, nullptr, TRUE);
    InvalidateRect(list, nullptr, TRUE);
    pump();
    const UINT edit_format = DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS;
    // The edit's first line (its height is the font's).
    const RECT edit_line{1, 0, 150, font_metrics(font).tmHeight};
    EXPECT_EQ(differing_pixels(edit, greek, edit_line, font, edit_format), 0);
    EXPECT_GT(differing_pixels(edit, u"??? ?", edit_line, font, edit_format), 0);
    // The list box's first row (its height is the font's).
    RECT row{};
    SendMessageW(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    const RECT list_text{row.left + 2, row.top, row.right, row.bottom};
    const UINT list_format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    // Compare only the row: below it the list box is empty.
    EXPECT_EQ(differing_pixels(list, greek, list_text, font, list_format), 0);
    DestroyWindow(edit);
    DestroyWindow(list);
    DeleteObject(font);
    parent.DestroyWindow();
}

}  // namespace
}  // namespace kestrova::test
