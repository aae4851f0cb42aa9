// The list box's tab stops, its row under a point, the order of a sorted
// list over code page 1252, and its height kept to whole rows.
#include <string>
#include <vector>

#include "afx_fixture.h"
#include "platform/afx/list_box_rules.h"
#include "platform/backend/screen_surface.h"
#include "platform/gdi/afx_dc.h"
#include "platform/gdi/text_watch.h"
#include "platform/ui/gdi_seam.h"

namespace kestrova::test {
namespace {

class ListBoxes : public AfxTest {};

TEST(ListBoxRules, TabStopsInQuartersOfTheAverageWidth) {
    struct {
        int offset;
        std::vector<int> stops;
        int width, next;
    } cases[] = {
        {0, {20, 48}, 6, 30},   // 20 units of 6 / 4 pixels
        {30, {20, 48}, 6, 72},  // already at the first stop: the second
        {40, {20, 48}, 8, 96},
        {100, {20, 48}, 6, 106},  // past the last stop: one average width
        {0, {}, 8, 64},           // none: every 32 units
        {70, {}, 8, 128},
        {10, {16}, 8, 32},  // one: every 16 units
        {33, {16}, 8, 64},
    };
    for (const auto& c : cases)
        EXPECT_EQ(afx::list_tab_position(c.offset, c.stops, c.width), c.next) << c.offset << " " << c.width;
}

TEST(ListBoxRules, AccentedLettersFoldWithTheirCapitalsThenByteOrder) {
    using afx::list_sort_key;
    EXPECT_EQ(list_sort_key(u'a'), list_sort_key(u'A'));
    EXPECT_EQ(list_sort_key(u'\u00e9'), list_sort_key(u'\u00c9'));  // e acute
    EXPECT_EQ(list_sort_key(u'\u0153'), list_sort_key(u'\u0152'));  // oe
    EXPECT_EQ(list_sort_key(u'\u00ff'), list_sort_key(u'\u0178'));  // y diaeresis
    EXPECT_NE(list_sort_key(u'\u00e9'), list_sort_key(u'E'));
    EXPECT_LT(list_sort_key(u'Z'), list_sort_key(u'\u00c9'));  // byte 0xC9 after 'Z'
    EXPECT_LT(list_sort_key(u'\u0160'), list_sort_key(u'\u00c0'));  // S caron is byte 0x8A
    EXPECT_LT(list_sort_key(u'\u00ff'), list_sort_key(u'\u4e00'));  // outside the code page: after it
    EXPECT_EQ(list_sort_key(u'\u00f7'), 0xF7);                     // the division sign has no capital
}

// A list box without LBS_NOINTEGRALHEIGHT is made and sized to a whole
// number of rows, its height trimmed down; rows of their own heights
// (LBS_OWNERDRAWVARIABLE) are not trimmed, nor a list lower than one row.
TEST(ListBoxRules, TheHeightIsTrimmedToWholeRowsUnlessTheStyleSaysNot) {
    struct {
        int height, row;
        LONG style;
        int kept;
    } cases[] = {
        {100, 15, 0, 90},
        {90, 15, 0, 90},
        {29, 15, 0, 15},
        {100, 15, LBS_OWNERDRAWFIXED, 90},
        {100, 15, LBS_NOINTEGRALHEIGHT, 100},
        {100, 15, LBS_OWNERDRAWVARIABLE, 100},
        {15, 15, 0, 15},
        {10, 15, 0, 10},  // lower than a row: kept, not made empty
        {0, 15, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(afx::list_integral_height(c.height, c.row, c.style), c.kept)
            << c.height << " " << c.row << " " << c.style;
}

// Made, given a font and moved as the pronunciation choice makes its list:
// the window shrinks so that its client area holds whole rows of the font
// it has when sized, and the last row shows whole; a list of
// LBS_NOINTEGRALHEIGHT keeps its height and shows the cut row, which test
// mode's check of the lines reports.
TEST_F(ListBoxes, MadeOrSizedTheListShowsWholeRows) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "P", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr));
    const HFONT font = CreateFontA(-19, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    gdi::set_text_watch(true);
    for (const LONG style : {LONG{0}, LONG{LBS_NOINTEGRALHEIGHT}}) {
        SCOPED_TRACE(style);
        HWND list = CreateWindowExA(WS_EX_CLIENTEDGE, "ListBox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, 10,
                                    10, 200, 100, parent.m_hWnd, reinterpret_cast<HMENU>(1), nullptr, nullptr);
        ASSERT_NE(list, nullptr);
        auto client_height = [&] {
            RECT c{};
            GetClientRect(list, &c);
            return static_cast<int>(c.bottom - c.top);
        };
        auto window_height = [&] {
            RECT w{};
            GetWindowRect(list, &w);
            return static_cast<int>(w.bottom - w.top);
        };
        const int border = window_height() - client_height();
        int row = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
        EXPECT_EQ(client_height(), style ? 100 - border : (100 - border) / row * row) << "as made";
        SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        row = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
        for (int i = 0; i < 12; ++i)
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Not bad, thank you."));
        const int asked = 5 * row + row / 2 + border;
        MoveWindow(list, 10, 10, 200, asked, TRUE);
        EXPECT_EQ(client_height(), style ? asked - border : 5 * row) << "sized, in rows of " << row;
        EXPECT_EQ(window_height(), client_height() + border);
        gdi::take_cut_lines();
        InvalidateRect(list, nullptr, TRUE);
        pump();
        EXPECT_EQ(gdi::take_cut_lines().empty(), style == 0) << "a cut row is seen";
        DestroyWindow(list);
    }
    gdi::set_text_watch(false);
    DeleteObject(font);
    parent.DestroyWindow();
}

TEST_F(ListBoxes, ASortedListFoldsAccentedLetters) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "P", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    CListBox sorted;
    ASSERT_TRUE(sorted.Create(WS_CHILD | WS_VISIBLE | LBS_SORT, CRect(0, 0, 100, 80), &parent, 1));
    for (const char* w : {"\xe9t\xe9", "zoo", "\xc9TAGE", "apple"}) sorted.AddString(w);
    std::vector<std::string> rows;
    for (int i = 0; i < sorted.GetCount(); ++i) {
        CString t;
        sorted.GetText(i, t);
        rows.emplace_back(t.GetString());
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"apple", "zoo", "\xc9TAGE", "\xe9t\xe9"}));
    parent.DestroyWindow();
}

TEST_F(ListBoxes, TheRowUnderAPointAndWhetherItIsOutside) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "P", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &parent, 1));
    for (const char* w : {"one", "two", "three"}) list.AddString(w);
    const int h = list.GetItemHeight(0);
    struct {
        CPoint at;
        UINT row;
        BOOL outside;
    } cases[] = {{{5, 1}, 0, FALSE}, {{5, h + 1}, 1, FALSE}, {{5, 2 * h + 1}, 2, FALSE}, {{5, 3 * h + 4}, 2, TRUE}};
    for (const auto& c : cases) {
        BOOL outside = -1;
        EXPECT_EQ(list.ItemFromPoint(c.at, outside), c.row) << c.at.y;
        EXPECT_EQ(outside, c.outside) << c.at.y;
    }
    parent.DestroyWindow();
}

TEST_F(ListBoxes, TabbedTextLinesUpAtTheStops) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "P", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr));
    CListBox plain, tabbed;
    ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 40), &parent, 1));
    EXPECT_FALSE(plain.SetTabStops());  // the style asks for them
    ASSERT_TRUE(tabbed.Create(WS_CHILD | WS_VISIBLE | LBS_USETABSTOPS, CRect(0, 50, 300, 90), &parent, 2));
    int stops[2] = {20, 48};
    ASSERT_TRUE(tabbed.SetTabStops(2, stops));
    tabbed.AddString("\tth\tthank, thanks");
    pump();
    int average = 0;
    {
        CClientDC dc(&tabbed);
        TEXTMETRICA tm{};
        ASSERT_TRUE(dc.GetTextMetrics(&tm));
        average = tm.tmAveCharWidth;
    }
    ASSERT_GT(average, 0);
    // Text starts 2 pixels in; the columns at 20 and 48 units from there.
    const int first = 2 + 20 * average / 4, second = 2 + 48 * average / 4;
    const uint32_t ink = ui::surface_value_for(GetSysColor(COLOR_WINDOWTEXT));
    const int row = tabbed.GetItemHeight(0);
    auto inked = [&](int from, int to) {
        display::SurfaceLock lock;
        int n = 0;
        for (int y = 50; y < 50 + row; ++y)
            for (int x = from; x < to; ++x) n += lock.pixel(x, y) == ink;
        return n;
    };
    EXPECT_EQ(inked(0, first), 0);
    EXPECT_GT(inked(first, first + average), 0);
    EXPECT_GT(inked(second, second + average), 0);
    // Between "th" and the second column nothing is written.
    EXPECT_EQ(inked(first + 3 * average, second), 0);
    parent.DestroyWindow();
}

}  // namespace
}  // namespace kestrova::test
