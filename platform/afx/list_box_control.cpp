// The "ListBox" class: single and multiple selection, sorted lists, owner
// drawn fixed rows (WM_MEASUREITEM once, WM_DRAWITEM per row, WM_COMPAREITEM
// to sort rows without strings), LBN_* notifications with LBS_NOTIFY, and a
// vertical scroll bar of its own along the right edge (WS_VSCROLL).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/afx/control_paint.h"
#include "platform/afx/list_box_rules.h"
#include "platform/afx/controls.h"
#include "platform/afx/wide_window.h"
#include "platform/gdi/gdi.h"

namespace kestrova::afx {

namespace {

// Width of the bar and also the height of its two arrow buttons; scroll_bar_click and paint both
// measure with it.
constexpr int kScrollWidth = 16;

// A list without strings leaves text empty and keeps the added value in data. The selected flag
// counts only in multiple selection; a single-selection list goes by ListState::cur.
struct Item {
    std::u16string text;
    ULONG_PTR data = 0;
    bool selected = false;
};

// One per window, made at WM_NCCREATE and freed at WM_NCDESTROY. Changes to top go through
// set_top, which keeps it in range, except for the reset to 0 when the list is emptied.
struct ListState {
    std::vector<Item> items;
    int cur = -1;  // single selection: the selected row; multiple: the focus row
    int top = 0;
    int item_height = kPlainLineHeight + 2;
    bool focus = false;
    // True from a press in a single-selection list until the button or the capture is let go;
    // mouse moves select rows meanwhile.
    bool tracking = false;
    HFONT font = nullptr;
    // Tab stops in dialog units (LBS_USETABSTOPS); none: every 32.
    std::vector<int> tab_stops;
};

// The pointer lies in the window's extra bytes at offset 0. It is null before WM_NCCREATE and
// again after WM_NCDESTROY.
ListState* state_of(HWND h) { return reinterpret_cast<ListState*>(GetWindowLongPtrA(h, 0)); }
LONG style_of(HWND h) { return GetWindowLongA(h, GWL_STYLE); }
bool owner_draw(HWND h) { return (style_of(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// Only an owner-drawn list without LBS_HASSTRINGS has no text; its rows are bare data values.
bool has_strings(HWND h) { return !owner_draw(h) || (style_of(h) & LBS_HASSTRINGS); }
bool multiple(HWND h) { return (style_of(h) & LBS_MULTIPLESEL) != 0; }
int count(const ListState& s) { return static_cast<int>(s.items.size()); }
bool valid(const ListState& s, int i) { return i >= 0 && i < count(s); }

// Counts whole rows and gives at least 1, so that paging moves even in a list lower than a row. A
// client height of 100 with rows of 16 gives 6.
int visible_rows(HWND h, const ListState& s) {
    RECT r;
    GetClientRect(h, &r);
    return std::max(1, static_cast<int>((r.bottom - r.top) / std::max(1, s.item_height)));
}
// With WS_VSCROLL the bar shows when the rows do not all fit; LBS_DISABLENOSCROLL keeps it there
// even when they do.
bool shows_scroll_bar(HWND h, const ListState& s) {
    return (style_of(h) & WS_VSCROLL) && (count(s) > visible_rows(h, s) || (style_of(h) & LBS_DISABLENOSCROLL));
}
// The client area less the scroll bar. Whether the bar shows depends on the height alone, so
// narrowing the rows cannot change the answer.
RECT rows_area(HWND h, const ListState& s) {
    RECT r;
    GetClientRect(h, &r);
    if (shows_scroll_bar(h, s)) r.right = std::max(r.left, r.right - kScrollWidth);
    return r;
}
// Does not ask whether the row shows: with top 5 and rows of 16, row 2 starts at -48.
RECT item_rect(HWND h, const ListState& s, int i) {
    RECT area = rows_area(h, s);
    const int y = (i - s.top) * s.item_height;
    return RECT{area.left, y, area.right, y + s.item_height};
}

// A row's height for a font: its cell's height (the plain row without one).
int font_height(HWND h, HFONT font) {
    if (!font) return kPlainLineHeight + 2;
    HDC dc = GetDC(h);
    if (!dc) return kPlainLineHeight + 2;
    // The saved state puts the earlier font back before the device context is released.
    const int saved = SaveDC(dc);
    SelectObject(dc, font);
    TEXTMETRICA tm{};
    const int height = GetTextMetricsA(dc, &tm) && tm.tmHeight > 0 ? tm.tmHeight : kPlainLineHeight + 2;
    RestoreDC(dc, saved);
    ReleaseDC(h, dc);
    return height;
}

void notify(HWND h, UINT code) {
    if (style_of(h) & LBS_NOTIFY) notify_parent(h, code);
}

// Holds the first row so that the last page stays full: 50 rows with 10 visible stop at 40.
// Callers pass the present top to bring it back into range after the count or the row height
// changed.
void set_top(HWND h, ListState& s, int top) {
    top = std::clamp(top, 0, std::max(0, count(s) - visible_rows(h, s)));
    if (top != s.top) {
        s.top = top;
        InvalidateRect(h, nullptr, FALSE);
    }
}

// Scrolls no further than needed: with 10 visible rows and top 0, row 12 gives top 3. An invalid
// index such as -1 is ignored, so callers may pass "no selection".
void ensure_visible(HWND h, ListState& s, int i) {
    if (!valid(s, i)) return;
    if (i < s.top) set_top(h, s, i);
    if (i >= s.top + visible_rows(h, s)) set_top(h, s, i - visible_rows(h, s) + 1);
}

}  // namespace

int list_sort_key(char16_t c) {
    // Code page 1252: small letters (accented ones too) fold onto their
    // capitals, then the byte value orders; characters outside the code
    // page come after it by their value.
    static constexpr char16_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                           0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    int byte = -1;
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        byte = c;
    } else {
        // The place in the table gives the byte: 0x20AC at place 0 becomes 0x80.
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == c) byte = 0x80 + i;
    }
    // Starting at 0x100 puts these after every code page byte, whose keys end at 0xFF.
    if (byte < 0) return 0x100 + c;
    if (byte >= 'a' && byte <= 'z') return byte - 32;
    // Accented small letters lie 32 above their capitals, so 0xE9 becomes 0xC9. 0xF7 is the
    // division sign and has no capital.
    if (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7) return byte - 32;
    switch (byte) {
        case 0x9A: return 0x8A;  // s caron
        case 0x9C: return 0x8C;  // oe
        case 0x9E: return 0x8E;  // z caron
        case 0xFF: return 0x9F;  // y diaeresis
        default: return byte;
    }
}

// Offsets count from the start of the text, and 4 dialog units are one average character. With a
// width of 8 and no stops the step is 32 * 8 / 4 = 64, so offset 70 moves to 128. A single stop is
// used as such a step, while several are positions of their own.
int list_tab_position(int offset, const std::vector<int>& stops_dlu, int average_width) {
    const int unit = std::max(1, average_width);
    auto px = [&](int dlu) { return dlu * unit / 4; };
    if (stops_dlu.size() <= 1) {
        const int step = std::max(1, px(stops_dlu.empty() ? 32 : stops_dlu[0]));
        return (offset / step + 1) * step;
    }
    // The first stop beyond the offset wins, so the stops have to ascend. Stops 20 and 60 at width
    // 8 lie at 40 and 120, and an offset of exactly 40 goes on to 120.
    for (int stop : stops_dlu)
        if (px(stop) > offset) return px(stop);
    // Past the last stop a tab is one blank.
    return offset + unit;
}

// Rounds down to whole rows: 100 with rows of 16 becomes 96. A list no higher than a row is left
// alone, because a height of 10 would otherwise be rounded to 0.
int list_integral_height(int client_height, int row_height, LONG style) {
    if (style & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE)) return client_height;
    if (row_height <= 0 || client_height <= row_height) return client_height;
    return client_height - client_height % row_height;
}

namespace {

// Orders by the folded keys, so "Abc" and "aBC" are equal; where one text begins the other, the
// shorter comes first.
int compare_text(const std::u16string& a, const std::u16string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = list_sort_key(a[i]), y = list_sort_key(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The rectangle a row's text is drawn in, and its vertical placement: the
// row, centred. A row that the list's bottom cuts (a list of
// LBS_NOINTEGRALHEIGHT, or one lower than a row) is drawn where the whole
// row would centre it, into the part that shows, so that test mode's check
// of the lines sees what the bottom cuts off.
struct RowText {
    RECT box;
    UINT vertical;
};
RowText row_text(HWND h, const ListState& s, const RECT& row, const RECT& area) {
    if (row.bottom <= area.bottom) return {row, static_cast<UINT>(DT_VCENTER)};
    RECT box = row;
    // Half the spare height above the text, as centring would give: a row of 20 with a font of 16
    // starts 2 pixels down.
    box.top += (s.item_height - font_height(h, s.font)) / 2;
    box.bottom = area.bottom;
    return {box, static_cast<UINT>(DT_TOP)};
}

// A row's text with its tabs expanded to the list's stops.
void tabbed_text(PlainPainter& p, HDC dc, const ListState& s, const RowText& r, const std::u16string& text,
                 COLORREF colour) {
    // Stands in when there is no device context to measure with.
    int average = kPlainCharWidth;
    if (dc) {
        const int saved = SaveDC(dc);
        if (s.font) SelectObject(dc, s.font);
        TEXTMETRICA tm{};
        if (GetTextMetricsA(dc, &tm) && tm.tmAveCharWidth > 0) average = tm.tmAveCharWidth;
        RestoreDC(dc, saved);
    }
    // The same 2 pixel inset as untabbed text in paint; tab stops are measured from here.
    const int left = r.box.left + 2;
    int x = left;
    size_t from = 0;
    // Each round draws the piece up to the next tab. A piece after the first starts at the stop
    // beyond the end of the one before.
    for (bool first = true;; first = false) {
        const size_t tab = text.find(u'\t', from);
        const std::u16string piece = text.substr(from, tab == std::u16string::npos ? std::u16string::npos : tab - from);
        if (!first) x = left + list_tab_position(x - left, s.tab_stops, average);
        p.text(dc, RECT{x, r.box.top, r.box.right, r.box.bottom}, piece,
               DT_LEFT | r.vertical | DT_SINGLELINE | DT_NOPREFIX, colour, s.font);
        // Moves x past the piece just drawn, so that the next tab is reckoned from its end.
        if (dc && !piece.empty()) {
            const int saved = SaveDC(dc);
            if (s.font) SelectObject(dc, s.font);
            SIZE size{};
            GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(piece.data()), static_cast<int>(piece.size()), &size);
            RestoreDC(dc, saved);
            x += size.cx;
        }
        if (tab == std::u16string::npos) break;
        from = tab + 1;
    }
}

int compare_items(HWND h, const ListState& s, const Item& a, int ia, const Item& b, int ib) {
    if (has_strings(h)) return compare_text(a.text, b.text);
    // Only the owner knows how to order rows without strings, so the parent compares the two data
    // values. Its answer is read like that of compare_text: negative puts the first one earlier.
    COMPAREITEMSTRUCT c{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(h)), h, static_cast<UINT>(ia), a.data,
                        static_cast<UINT>(ib), b.data, 0};
    (void)s;
    return static_cast<int>(SendMessageA(GetParent(h), WM_COMPAREITEM, c.CtlID, reinterpret_cast<LPARAM>(&c)));
}

// Returns the index the row really got. The halving needs rows already in order, and
// LB_INSERTSTRING passes sorted as false, so its index is used even in a sorted list.
int insert(HWND h, ListState& s, int index, Item item, bool sorted) {
    if (sorted && (style_of(h) & LBS_SORT)) {
        // A sorted list is found by halving, as the system's does: after
        // the entries equal to the new one, before the first greater.
        int low = 0, high = count(s);
        // Adding D to B, D, D, F tries place 2, where D is not less, then place 3, where F is
        // greater, and ends at 3, after both equal rows.
        while (low < high) {
            const int mid = low + (high - low) / 2;
            // The new item has index -1, as it is not in the list yet.
            if (compare_items(h, s, item, -1, s.items[static_cast<size_t>(mid)], mid) < 0)
                high = mid;
            else
                low = mid + 1;
        }
        index = low;
    }
    // An index of -1 or one past the end appends.
    if (index < 0 || index > count(s)) index = count(s);
    s.items.insert(s.items.begin() + index, std::move(item));
    // Rows from the index on moved down by one, so cur follows to stay on the same row.
    if (s.cur >= index) ++s.cur;
    InvalidateRect(h, nullptr, FALSE);
    return index;
}

void delete_item_notice(HWND h, const Item& item, int index) {
    // A plain list sends no notice for a row whose data is zero, since the owner attached nothing
    // to it.
    if (!owner_draw(h) && item.data == 0) return;
    DELETEITEMSTRUCT d{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(h)), static_cast<UINT>(index), h, item.data};
    SendMessageA(GetParent(h), WM_DELETEITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
}

// Selects one row as the user does; true when the selection changed.
bool select_row(HWND h, ListState& s, int i) {
    if (!valid(s, i)) return false;
    // A choice in a multiple-selection list flips the row, so it is a change each time.
    if (multiple(h)) {
        s.items[static_cast<size_t>(i)].selected = !s.items[static_cast<size_t>(i)].selected;
        s.cur = i;
        InvalidateRect(h, nullptr, FALSE);
        return true;
    }
    // Choosing the selected row again is no change, which spares the parent a repeated
    // LBN_SELCHANGE during a drag.
    if (s.cur == i) return false;
    s.cur = i;
    ensure_visible(h, s, i);
    InvalidateRect(h, nullptr, FALSE);
    return true;
}

// With top 5 and rows of 16, y 40 is row 7. There is no lower limit on the list's height, so a
// drag below the list reaches hidden rows and select_row scrolls them into view; above the list
// the answer is -1.
int row_at(HWND h, const ListState& s, POINT pt) {
    RECT area = rows_area(h, s);
    if (pt.x < area.left || pt.x >= area.right || pt.y < 0 || s.item_height <= 0) return -1;
    const int i = s.top + pt.y / s.item_height;
    return valid(s, i) ? i : -1;
}

// The arrow buttons move one row, and the track between them moves a page.
void scroll_bar_click(HWND h, ListState& s, POINT pt) {
    RECT r;
    GetClientRect(h, &r);
    const int rows = visible_rows(h, s);
    if (pt.y < kScrollWidth) set_top(h, s, s.top - 1);
    else if (pt.y >= r.bottom - kScrollWidth) set_top(h, s, s.top + 1);
    else {
        const int track = std::max(1, static_cast<int>(r.bottom - 2 * kScrollWidth));
        // Must match the thumb's place in paint. A client height of 200 has a track of 168; with
        // 42 rows and top 10 the thumb starts at 16 + 40 = 56, so a click at 50 pages up and one
        // at 60 pages down.
        const int thumb_y = kScrollWidth + track * s.top / std::max(1, count(s));
        set_top(h, s, pt.y < thumb_y ? s.top - rows : s.top + rows);
    }
}

void paint(HWND h, ListState& s, HDC dc) {
    PlainPainter p(h);
    RECT client;
    GetClientRect(h, &client);
    const RECT area = rows_area(h, s);
    // One more than the whole rows, for the row that the bottom edge may cut.
    const int rows = visible_rows(h, s) + 1;
    const UINT id = static_cast<UINT>(GetDlgCtrlID(h));
    // Bottom of the last row drawn; the background is filled from there down.
    int y_end = 0;
    for (int i = s.top; i < count(s) && i < s.top + rows; ++i) {
        const RECT r = item_rect(h, s, i);
        if (r.top >= area.bottom) break;  // wholly below the list
        y_end = r.bottom;
        // In multiple selection cur marks only the focus, so the row's own flag decides.
        const bool selected = multiple(h) ? s.items[static_cast<size_t>(i)].selected : i == s.cur;
        if (owner_draw(h)) {
            // The owner draws the whole row each time and learns of selection, focus and a
            // disabled list from the state bits.
            DRAWITEMSTRUCT d{ODT_LISTBOX, id, static_cast<UINT>(i), ODA_DRAWENTIRE,
                             (selected ? static_cast<UINT>(ODS_SELECTED) : 0u) |
                                 (s.focus && i == s.cur ? static_cast<UINT>(ODS_FOCUS) : 0u) |
                                 (IsWindowEnabled(h) ? 0u : static_cast<UINT>(ODS_DISABLED)),
                             h, dc, r, s.items[static_cast<size_t>(i)].data};
            SendMessageA(GetParent(h), WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&d));
        } else {
            p.fill(r, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
            const std::u16string& text = s.items[static_cast<size_t>(i)].text;
            const COLORREF colour = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
            const RowText place = row_text(h, s, r, area);
            if ((style_of(h) & LBS_USETABSTOPS) && text.find(u'\t') != std::u16string::npos)
                tabbed_text(p, dc, s, place, text, colour);
            else
                p.text(dc, RECT{place.box.left + 2, place.box.top, place.box.right, place.box.bottom}, text,
                       DT_LEFT | place.vertical | DT_SINGLELINE | DT_NOPREFIX, colour, s.font);
            if (s.focus && i == s.cur) p.frame(r, GetSysColor(COLOR_WINDOWTEXT));
        }
    }
    if (y_end < area.bottom) {
        // The parent may choose the background here; when no colour comes back, nothing is filled.
        if (auto c = parent_background(h, dc, WM_CTLCOLORLISTBOX, GetSysColor(COLOR_WINDOW)))
            p.fill(RECT{area.left, std::max<LONG>(y_end, area.top), area.right, area.bottom}, *c);
    }
    if (shows_scroll_bar(h, s)) {
        const RECT bar{area.right, client.top, client.right, client.bottom};
        p.fill(bar, GetSysColor(COLOR_SCROLLBAR));
        const RECT up{bar.left, bar.top, bar.right, bar.top + kScrollWidth};
        const RECT down{bar.left, bar.bottom - kScrollWidth, bar.right, bar.bottom};
        for (const RECT& b : {up, down}) {
            p.fill(b, GetSysColor(COLOR_BTNFACE));
            p.bevel(b, false);
        }
        const int track = std::max(1, static_cast<int>(bar.bottom - bar.top - 2 * kScrollWidth));
        // The bar can show over an empty list (LBS_DISABLENOSCROLL), and this keeps the divisions
        // below from dividing by zero.
        const int n = std::max(1, count(s));
        const int thumb_top = up.bottom + track * s.top / n;
        // The thumb's share of the track is the visible share of the rows, but at least 8 pixels;
        // its end is cut at the lower button.
        const int thumb_h = std::max(8, track * visible_rows(h, s) / n);
        const RECT thumb{bar.left, thumb_top, bar.right, std::min<LONG>(thumb_top + thumb_h, down.top)};
        p.fill(thumb, GetSysColor(COLOR_BTNFACE));
        p.bevel(thumb, false);
    }
}

// Rows hold UTF-16 whichever way the text came in; a null pointer gives an empty text.
std::u16string text_arg(LPARAM l, bool wide) {
    if (!l) return {};
    if (wide) {
        auto* w = reinterpret_cast<const char16_t*>(l);
        return std::u16string(w, wide_length(w));
    }
    return to_utf16(reinterpret_cast<const char*>(l));
}

int find(HWND h, const ListState& s, int after, const std::u16string& what, bool exact) {
    const int n = count(s);
    if (n == 0) return LB_ERR;
    const int start = (after < -1 || after >= n) ? -1 : after;
    // Starts after the given row and wraps round, trying that row last: after 3 in 5 rows come 4,
    // 0, 1, 2, 3. An index out of range starts at the first row.
    for (int k = 1; k <= n; ++k) {
        const int i = (start + k) % n;
        const Item& it = s.items[static_cast<size_t>(i)];
        if (!has_strings(h)) {
            // Rows without strings compare their data.
            if (it.data == reinterpret_cast<ULONG_PTR>(what.data())) return i;
            continue;
        }
        // A search that is not exact compares only as many characters as were asked for, so an
        // empty text matches the first row tried.
        const std::u16string cand = exact ? it.text : it.text.substr(0, what.size());
        if (compare_text(cand, what) == 0) return i;
    }
    return LB_ERR;
}

// Serves both the plain messages and the wide call; wide says only in which form text passes
// through lParam.
LRESULT list_text_message(HWND h, ListState& s, UINT msg, WPARAM wp, LPARAM lp, bool wide) {
    switch (msg) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING: {
            Item item;
            if (has_strings(h))
                item.text = text_arg(lp, wide);
            else
                item.data = static_cast<ULONG_PTR>(lp);
            // LB_ADDSTRING appends or, with LBS_SORT, finds the place; LB_INSERTSTRING goes by the
            // index in wParam.
            return insert(h, s, msg == LB_ADDSTRING ? -1 : static_cast<int>(wp), std::move(item), msg == LB_ADDSTRING);
        }
        case LB_GETTEXT: {
            const int i = static_cast<int>(wp);
            if (!valid(s, i) || !lp) return LB_ERR;
            const Item& it = s.items[static_cast<size_t>(i)];
            if (!has_strings(h)) {
                // The buffer receives the data value and no text, so it needs room for a
                // ULONG_PTR.
                std::memcpy(reinterpret_cast<void*>(lp), &it.data, sizeof it.data);
                return sizeof it.data;
            }
            if (wide) {
                auto* out = reinterpret_cast<char16_t*>(lp);
                // The message carries no buffer size: the caller must have made room for the text
                // and a closing zero, which the returned length leaves out.
                std::copy(it.text.begin(), it.text.end(), out);
                out[it.text.size()] = 0;
                return static_cast<LRESULT>(it.text.size());
            }
            const std::string a = from_utf16(it.text);
            std::memcpy(reinterpret_cast<char*>(lp), a.c_str(), a.size() + 1);
            return static_cast<LRESULT>(a.size());
        }
        case LB_GETTEXTLEN: {
            const int i = static_cast<int>(wp);
            if (!valid(s, i)) return LB_ERR;
            if (!has_strings(h)) return sizeof(ULONG_PTR);
            const std::u16string& t = s.items[static_cast<size_t>(i)].text;
            // Counted in the caller's own units, UTF-16 units or converted bytes, to agree with
            // what LB_GETTEXT returns.
            return wide ? static_cast<LRESULT>(t.size()) : static_cast<LRESULT>(from_utf16(t).size());
        }
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
        case LB_SELECTSTRING: {
            const std::u16string what = has_strings(h) ? text_arg(lp, wide) : std::u16string();
            int i;
            if (!has_strings(h)) {
                i = LB_ERR;
                for (int k = 0; k < count(s); ++k)
                    if (s.items[static_cast<size_t>(k)].data == static_cast<ULONG_PTR>(lp)) i = k;
            } else {
                i = find(h, s, static_cast<int>(wp), what, msg == LB_FINDSTRINGEXACT);
            }
            // The parent gets no LBN_SELCHANGE, which is sent only for choices by mouse or
            // keyboard.
            if (msg == LB_SELECTSTRING && i != LB_ERR) {
                if (multiple(h)) s.items[static_cast<size_t>(i)].selected = true;
                s.cur = i;
                ensure_visible(h, s, i);
                InvalidateRect(h, nullptr, FALSE);
            }
            return i;
        }
        default:
            return LB_ERR;
    }
}

LRESULT list_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    ListState* s = state_of(h);
    if (msg == WM_NCCREATE) {
        // The state has to exist before WM_CREATE and the other messages below use it.
        SetWindowLongPtrA(h, 0, reinterpret_cast<LONG_PTR>(new ListState));
        return DefWindowProcA(h, msg, wp, lp);
    }
    // Covers messages that arrive before WM_NCCREATE or after the state is freed.
    if (s == nullptr) return DefWindowProcA(h, msg, wp, lp);
    if (msg == wide_text_message()) {
        auto* call = reinterpret_cast<WideTextCall*>(lp);
        // The window's own text is not handled here; returning before the handled flag is set lets
        // the sender tell.
        if (!call || !is_text_message(call->message) || call->message == WM_SETTEXT ||
            call->message == WM_GETTEXT || call->message == WM_GETTEXTLENGTH)
            return 0;
        const LRESULT r = list_text_message(h, *s, call->message, call->wParam, call->lParam, true);
        call->handled = true;
        return r;
    }
    switch (msg) {
        case WM_CREATE:
            // The owner is asked once, with the present height as the suggestion, and an answer
            // from 1 to 255 is taken.
            if (owner_draw(h)) {
                RECT r;
                GetClientRect(h, &r);
                MEASUREITEMSTRUCT m{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(h)), 0,
                                    static_cast<UINT>(r.right - r.left), static_cast<UINT>(s->item_height), 0};
                SendMessageA(GetParent(h), WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
                if (m.itemHeight > 0 && m.itemHeight < 256) s->item_height = static_cast<int>(m.itemHeight);
            }
            return 0;
        case WM_NCDESTROY:
            // Every row is reported while its data is still there, the last one first, so that the
            // owner can free what it attached.
            for (int i = count(*s); i-- > 0;) delete_item_notice(h, s->items[static_cast<size_t>(i)], i);
            delete s;
            // Cleared after the delete, so a later message finds null instead of a freed state.
            SetWindowLongPtrA(h, 0, 0);
            return DefWindowProcA(h, msg, wp, lp);
        case LB_ADDSTRING:
        case LB_INSERTSTRING:
        case LB_GETTEXT:
        case LB_GETTEXTLEN:
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
        case LB_SELECTSTRING:
            return list_text_message(h, *s, msg, wp, lp, false);
        case LB_DELETESTRING: {
            const int i = static_cast<int>(wp);
            if (!valid(*s, i)) return LB_ERR;
            // Sent before the row is erased, while its index and data still hold.
            delete_item_notice(h, s->items[static_cast<size_t>(i)], i);
            s->items.erase(s->items.begin() + i);
            // Deleting the current row leaves none current; deleting one above moves it up, so
            // with cur 5 the loss of row 2 gives 4.
            if (s->cur == i) s->cur = -1;
            else if (s->cur > i) --s->cur;
            set_top(h, *s, s->top);
            InvalidateRect(h, nullptr, FALSE);
            return count(*s);
        }
        case LB_RESETCONTENT:
            for (int i = count(*s); i-- > 0;) delete_item_notice(h, s->items[static_cast<size_t>(i)], i);
            s->items.clear();
            s->cur = -1;
            s->top = 0;
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case LB_GETCOUNT:
            return count(*s);
        case LB_SETCURSEL: {
            const int i = static_cast<int>(wp);
            if (multiple(h)) return LB_ERR;
            // An invalid index such as -1 clears the selection, and the answer is then LB_ERR.
            s->cur = valid(*s, i) ? i : -1;
            ensure_visible(h, *s, s->cur);
            InvalidateRect(h, nullptr, FALSE);
            return valid(*s, i) ? i : LB_ERR;
        }
        case LB_GETCURSEL:
            return s->cur;
        case LB_GETSEL: {
            const int i = static_cast<int>(wp);
            if (!valid(*s, i)) return LB_ERR;
            return multiple(h) ? s->items[static_cast<size_t>(i)].selected : i == s->cur;
        }
        case LB_SETSEL: {
            if (!multiple(h)) return LB_ERR;
            // The row is in lParam and the new state in wParam; -1 means every row.
            const int i = static_cast<int>(lp);
            if (i == -1) {
                for (Item& it : s->items) it.selected = wp != 0;
            } else if (valid(*s, i)) {
                s->items[static_cast<size_t>(i)].selected = wp != 0;
            } else {
                return LB_ERR;
            }
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        }
        case LB_GETSELCOUNT: {
            if (!multiple(h)) return LB_ERR;
            return std::count_if(s->items.begin(), s->items.end(), [](const Item& it) { return it.selected; });
        }
        case LB_GETTOPINDEX:
            return s->top;
        case LB_SETTOPINDEX:
            // An empty list accepts any index, and set_top brings it to 0.
            if (!valid(*s, static_cast<int>(wp)) && count(*s) > 0) return LB_ERR;
            set_top(h, *s, static_cast<int>(wp));
            return 0;
        case LB_GETITEMDATA: {
            const int i = static_cast<int>(wp);
            return valid(*s, i) ? static_cast<LRESULT>(s->items[static_cast<size_t>(i)].data) : LB_ERR;
        }
        case LB_SETITEMDATA: {
            const int i = static_cast<int>(wp);
            if (!valid(*s, i)) return LB_ERR;
            s->items[static_cast<size_t>(i)].data = static_cast<ULONG_PTR>(lp);
            return 0;
        }
        case LB_GETITEMRECT: {
            const int i = static_cast<int>(wp);
            if (!valid(*s, i) || !lp) return LB_ERR;
            *reinterpret_cast<RECT*>(lp) = item_rect(h, *s, i);
            return 0;
        }
        case LB_SETITEMHEIGHT:
            // The same limits as for the owner's answer in WM_CREATE; the height applies to all
            // rows.
            if (LOWORD(lp) == 0 || LOWORD(lp) > 255) return LB_ERR;
            s->item_height = LOWORD(lp);
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case LB_GETITEMHEIGHT:
            return s->item_height;
        case LB_SETTABSTOPS: {
            if (!(style_of(h) & LBS_USETABSTOPS)) return FALSE;
            const int n = static_cast<int>(wp);
            const auto* stops = reinterpret_cast<const INT*>(lp);
            if (n < 0 || (n > 0 && !stops)) return FALSE;
            // The stops are copied, so the caller's array need not outlive the call. A count of 0
            // brings back the default spacing.
            s->tab_stops.assign(stops, stops + n);
            InvalidateRect(h, nullptr, FALSE);
            return TRUE;
        }
        case LB_ITEMFROMPOINT: {
            const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            // The low word is the nearest row and the high word is 1 when the point lies outside;
            // an empty list answers row 0, outside.
            if (count(*s) == 0) return MAKELONG(0, 1);
            const RECT area = rows_area(h, *s);
            // A point above the list needs its own case, because -5 / 16 is 0 and would count as
            // the top row. With 10 rows of 16 and top 0, y 200 gives row 12, which becomes 9,
            // outside.
            const int row = s->top + (pt.y < 0 ? -1 : pt.y / std::max(1, s->item_height));
            const int nearest = std::clamp(row, 0, count(*s) - 1);
            const bool outside = row != nearest || pt.x < area.left || pt.x >= area.right || pt.y < 0 ||
                                 pt.y >= area.bottom;
            return MAKELONG(nearest, outside ? 1 : 0);
        }
        case WM_GETDLGCODE:
            // Asks a dialog to leave arrow keys and characters to the list.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFONT:
            s->font = reinterpret_cast<HFONT>(wp);
            // The rows of a list that draws its own strings are as high as
            // its font, at every size (an owner-drawn list keeps the height
            // its owner measured).
            if (!owner_draw(h)) s->item_height = font_height(h, s->font);
            // A new row height changes how many rows fit, so top may have to move back.
            set_top(h, *s, s->top);
            if (LOWORD(lp)) InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(s->font);
        case WM_SETFOCUS:
            s->focus = true;
            InvalidateRect(h, nullptr, FALSE);
            notify(h, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            s->focus = false;
            InvalidateRect(h, nullptr, FALSE);
            notify(h, LBN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN: {
            // Taking the focus first means LBN_SETFOCUS reaches the parent before any
            // LBN_SELCHANGE of this click.
            if (GetFocus() != h) SetFocus(h);
            const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            // A press on the scroll bar neither selects a row nor starts a drag.
            if (shows_scroll_bar(h, *s) && pt.x >= rows_area(h, *s).right) {
                scroll_bar_click(h, *s, pt);
                return 0;
            }
            if (select_row(h, *s, row_at(h, *s, pt))) notify(h, LBN_SELCHANGE);
            // Only single selection follows a drag; in multiple selection each move would flip the
            // row again.
            if (!multiple(h)) {
                SetCapture(h);
                s->tracking = true;
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (s->tracking) {
                const int i = row_at(h, *s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
                if (i >= 0 && select_row(h, *s, i)) notify(h, LBN_SELCHANGE);
            }
            return 0;
        case WM_LBUTTONUP:
            if (s->tracking) {
                s->tracking = false;
                // The capture may already belong to another window, which must keep it.
                if (GetCapture() == h) ReleaseCapture();
            }
            return 0;
        case WM_CAPTURECHANGED:
            s->tracking = false;
            return 0;
        // The second press of a quick pair comes as this message, so on the scroll bar it has to
        // scroll like a first press.
        case WM_LBUTTONDBLCLK: {
            const POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            if (shows_scroll_bar(h, *s) && pt.x >= rows_area(h, *s).right) {
                scroll_bar_click(h, *s, pt);
                return 0;
            }
            if (row_at(h, *s, pt) >= 0) notify(h, LBN_DBLCLK);
            return 0;
        }
        case WM_MOUSEWHEEL:
            // One notch is a delta of 120 and moves three rows, upwards when the delta is
            // positive.
            set_top(h, *s, s->top - GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * 3);
            return 0;
        case WM_KEYDOWN: {
            const int rows = visible_rows(h, *s);
            // Without a current row cur is -1: Down then reaches row 0, and Up gives -2, which the
            // clamp below also turns into 0.
            int target = s->cur;
            switch (wp) {
                case VK_UP: target = s->cur - 1; break;
                case VK_DOWN: target = s->cur + 1; break;
                case VK_PRIOR: target = s->cur - rows; break;
                case VK_NEXT: target = s->cur + rows; break;
                case VK_HOME: target = 0; break;
                case VK_END: target = count(*s) - 1; break;
                case VK_SPACE:
                    if (multiple(h) && select_row(h, *s, s->cur)) notify(h, LBN_SELCHANGE);
                    return 0;
                default: return 0;
            }
            if (count(*s) == 0) return 0;
            target = std::clamp(target, 0, count(*s) - 1);
            // Keys move only the focus row here; the space bar flips its selection.
            if (multiple(h)) {
                s->cur = target;
                ensure_visible(h, *s, target);
                InvalidateRect(h, nullptr, FALSE);
            } else if (select_row(h, *s, target)) {
                notify(h, LBN_SELCHANGE);
            }
            return 0;
        }
        case WM_CHAR: {
            // Control characters such as Enter or Backspace start no search.
            if (!has_strings(h) || wp < 32) return 0;
            const char byte = static_cast<char>(wp & 0xFF);
            // The search begins after the current row, so pressing a letter again steps through
            // the rows that start with it.
            const int i = find(h, *s, s->cur, to_utf16(&byte, 0, 1), false);
            if (i != LB_ERR && !multiple(h) && select_row(h, *s, i)) notify(h, LBN_SELCHANGE);
            return 0;
        }
        case WM_SIZE: {
            // Made or sized: the list trims itself to whole rows (its next
            // WM_SIZE, from the trim, keeps the height).
            RECT c{};
            GetClientRect(h, &c);
            const int height = c.bottom - c.top;
            const int kept = list_integral_height(height, s->item_height, style_of(h));
            if (wp != SIZE_MINIMIZED && kept != height) {
                RECT w{};
                GetWindowRect(h, &w);
                // Takes off the window what the client area has too much, so the borders keep
                // their size: a client height of 100 with rows of 16 loses 4.
                SetWindowPos(h, nullptr, 0, 0, w.right - w.left, (w.bottom - w.top) - (height - kept),
                             SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
                // The trim has sent its own WM_SIZE, which already put top in range.
                return 0;
            }
            set_top(h, *s, s->top);
            return 0;
        }
        case WM_ENABLE:
            // An owner-drawn row may look different when disabled, since its state bits change.
            InvalidateRect(h, nullptr, FALSE);
            return 0;
        case WM_ERASEBKGND:
            // Says the background is done: paint fills the area itself, and erasing first would
            // flicker.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            paint(h, *s, dc);
            EndPaint(h, &ps);
            return 0;
        }
        default:
            return DefWindowProcA(h, msg, wp, lp);
    }
}

}  // namespace

// A class registered with this procedure must reserve extra window bytes for one pointer, where
// state_of looks for the state.
WNDPROC list_box_window_proc() { return list_proc; }

}  // namespace kestrova::afx
