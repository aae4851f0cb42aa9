/*
 * Builds popup menus that paint themselves: a background picture, an icon and a text that may hold
 * a course word in another font. Each append stores the text, inserted word and icon at one index
 * of three parallel arrays and gives Windows that index as the item's data. MeasureItem and
 * DrawItem both lay the text out through DrawTexts, so measured and painted widths agree. A table
 * from handle to object, filled while appending, lets a message that carries only a handle or an
 * item id find its menu. The background and the icons are shared by all menus.
 */
#include "display/text/owner_menu.h"

#include <algorithm>
#include <map>
#include <memory>

#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "display/bitmaps/dib_dc.h"
#include "display/bitmaps/image.h"
#include "display/screens/display_host.h"
#include "display/screens/screen_base.h"
#include "display/text/font_table.h"
#include "platform/gdi/afx_dc.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/display_mode.h"
#include "platform/ui/menu.h"

namespace {

// The course's menu background, loaded by the first menu and kept.
struct Background {
    std::unique_ptr<CImage> image;
    // Also set when the file is missing or fails to load, so that later menus do not search again
    // until ForgetBackground.
    bool tried = false;
};
Background& background() {
    static Background b;
    return b;
}

// Holds plain pointers and owns nothing. A menu enters when something is appended to it and leaves
// in its destructor.
std::map<HMENU, CMonMenu*>& menus() {
    static std::map<HMENU, CMonMenu*> m;
    return m;
}

// An icon uses two consecutive resource ids, `id` and `id + 1`. One that fails to load stays in
// the cache as an empty image, so it is not tried again and the result is null each time.
CImage* icon(WORD id) {
    static std::map<WORD, std::unique_ptr<CImage>> icons;
    auto& slot = icons[id];
    if (!slot) {
        slot = std::make_unique<CImage>();
        try {
            slot->LoadBitmap(id, id + 1u, FALSE);
        } catch (...) {
            slot->Free();
        }
    }
    return slot->IsLoaded() ? slot.get() : nullptr;
}

int screen_depth() {
    HDC dc = GetDC(nullptr);
    // Without a screen DC the depth counts as 8, which selects the picture for screens of few
    // colours.
    const int bits = dc ? GetDeviceCaps(dc, BITSPIXEL) : 8;
    if (dc) ReleaseDC(nullptr, dc);
    return bits;
}

int line_height(const CPolice* f) { return f ? f->GetHeight() + f->GetExternalLeading() : 0; }

}  // namespace

// Menus already built are affected too, since DrawItem looks the picture up at each call. The next
// CMonMenu constructed loads it again.
void CMonMenu::ForgetBackground() {
    background().image.reset();
    background().tried = false;
}

CMonMenu::CMonMenu() {
    Background& b = background();
    if (!b.tried) {
        b.tried = true;
        const CString path =
            g_CourseConfig.GetFolder() + (screen_depth() <= 8 ? "FONMENUL.BMP" : "FONMENUE.BMP");
        if (FileExists(path)) {
            b.image = std::make_unique<CImage>();
            try {
                b.image->LoadFile(path, CString(), FALSE);
            } catch (...) {
                // A picture that cannot be read costs only the background; the menu still works.
                b.image.reset();
            }
        }
    }
}

CMonMenu::~CMonMenu() {
    // The handle has to leave the table before the menu is destroyed, because Windows may give the
    // same value to a new menu.
    if (m_hMenu) menus().erase(m_hMenu);
    m_texts.RemoveAll();
    m_inserted.RemoveAll();
    m_icons.RemoveAll();
    DestroyMenu();
}

CMonMenu* CMonMenu::FindMenuOf(HMENU menu) {
    auto it = menus().find(menu);
    return it == menus().end() ? nullptr : it->second;
}

CMonMenu* CMonMenu::FromMenuHandle(HMENU menu) { return FindMenuOf(menu); }

namespace {
// The menu (or submenu at any depth) whose own items hold the id.
HMENU holder_of(HMENU menu, UINT itemId, int depth) {
    if (!menu || depth > 16) return nullptr;
    const int n = ::GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        HMENU sub = ::GetSubMenu(menu, i);
        if (sub) {
            if (reinterpret_cast<UINT_PTR>(sub) == itemId) return menu;
            if (HMENU found = holder_of(sub, itemId, depth + 1)) return found;
        } else if (::GetMenuItemID(menu, i) == itemId) {
            return menu;
        }
    }
    return nullptr;
}
}  // namespace

CMonMenu* CMonMenu::FindHolderOf(UINT itemId, HMENU windowMenu) {
    // The menus being shown are the top menus of the registered ones.
    for (const auto& [handle, menu] : menus()) {
        // Submenus are reached by the recursion from their top menu.
        if (menu->m_pParent) continue;
        if (HMENU h = holder_of(handle, itemId, 0))
            if (CMonMenu* m = FindMenuOf(h)) return m;
    }
    // The window's own menu comes last. The result is null when the menu holding the item is not a
    // registered one.
    if (HMENU h = holder_of(windowMenu, itemId, 0)) return FindMenuOf(h);
    return nullptr;
}

void CMonMenu::AppendText(CString text, WORD iconId, UINT commandId, CString inserted) {
    // 0x92 is the curved apostrophe of the Western Windows code page; only with character set 0
    // may that byte be replaced, as elsewhere it can be part of another character.
    if (GetDisplayHost().GetCourseCharset() == 0) inserted.Replace('\x92', '\'');
    // A course word is never a shortcut mark: every '&' shows as itself.
    inserted.Replace("&", "&&");
    if (!m_hMenu) CreatePopupMenu();
    menus()[m_hMenu] = this;
    const INT_PTR index = m_texts.Add(text);
    m_inserted.Add(inserted);
    m_icons.Add(iconId);
    // With MF_OWNERDRAW the last argument is no string but a value handed back as itemData. The
    // third item appended gets 2, so the arrays must keep their order for as long as the menu
    // exists.
    AppendMenu(MF_OWNERDRAW, commandId, reinterpret_cast<LPCSTR>(index));
}

void CMonMenu::AppendItem(UINT textId, WORD iconId, UINT commandId, CString inserted) {
    CString text;
    AppendText(LoadUiText(text, textId), iconId, commandId, inserted);
}

void CMonMenu::AppendPopupItem(CString text, WORD iconId, HMENU submenu, CString inserted) {
    if (!m_hMenu) CreatePopupMenu();
    menus()[m_hMenu] = this;
    const INT_PTR index = m_texts.Add(text);
    m_inserted.Add(inserted);
    m_icons.Add(iconId);
    AppendMenu(MF_OWNERDRAW | MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), reinterpret_cast<LPCSTR>(index));
    // The parent is set only if the submenu is already registered, so its items should be appended
    // before it is attached here. FindHolderOf uses the link to tell top menus from submenus.
    if (CMonMenu* sub = FindMenuOf(submenu)) sub->m_pParent = this;
}

void CMonMenu::AppendPopupItem(UINT textId, WORD iconId, HMENU submenu, CString inserted) {
    CString text;
    AppendPopupItem(LoadUiText(text, textId), iconId, submenu, inserted);
}

// Offers the exercise types for which the count taken with 6 is still below the count taken with
// 0: 4 of 5 is listed, 5 of 5 and 0 of 0 are not. If no type qualifies, the submenu stays empty
// and is not attached. The context returned by the screen is deleted here.
void CMonMenu::AppendExerciseMenu(CMonMenu& submenu, CVueBase* screen) {
    DisplayHost& host = GetDisplayHost();
    if (!screen || !host.IsCatalogueLoaded()) return;
    std::unique_ptr<CContexte> context(screen->GetContext());
    if (!context) return;
    submenu.CreatePopupMenu();
    menus()[submenu.m_hMenu] = &submenu;
    int appended = 0;
    for (int type = 1; type <= 11; ++type) {
        const int all = host.CountExercises(0, type, context.get(), FALSE);
        const int done = host.CountExercises(6, type, context.get(), FALSE);
        if (!(done < all)) continue;
        if (type == 10 && host.GetGlossaryWordCount() <= 0) continue;
        // Ids follow the type, not the position in the menu, so skipped types shift nothing. Type
        // 3 takes text and command 2 after the first, and icon 4 after it, as each icon occupies
        // two ids.
        submenu.AppendItem(kTextFirstExerciseType + static_cast<UINT>(type - 1),
                           static_cast<WORD>(kIconFirstExerciseType + 2 * (type - 1)),
                           kCommandFirstExerciseType + static_cast<UINT>(type - 1), CString());
        ++appended;
    }
    if (appended) AppendPopupItem(kTextExercisesMenu, kIconExercisesMenu, submenu.m_hMenu, CString());
}

// Lays out the text in up to three parts, with the inserted word replacing the first "%s" in its
// own font. "Open %s now" is cut at 5 into "Open " and " now". Without "%s" the inserted word is
// not shown. The result is the summed width and the tallest line height; with `draw` FALSE nothing
// is painted.
SIZE CMonMenu::DrawTexts(CDC& dc, int i, RECT rect, BOOL draw) {
    const CString& text = m_texts[i];
    const int cut = text.Find("%s");
    struct Part {
        CString text;
        CPolice* font;
    };
    Part parts[3];
    int n = 0;
    if (cut < 0) {
        parts[n++] = {text, m_pTextFont};
    } else {
        parts[n++] = {text.Left(cut), m_pTextFont};
        parts[n++] = {m_inserted[i], m_pInsertedFont};
        parts[n++] = {text.Mid(cut + 2), m_pTextFont};
    }
    SIZE total{0, 0};
    int x = rect.left;
    for (int k = 0; k < n; ++k) {
        CFont* old = parts[k].font && parts[k].font->GetSafeHandle() ? dc.SelectObject(parts[k].font) : nullptr;
        RECT measure{0, 0, 0, 0};
        ::DrawTextA(dc.m_hDC, parts[k].text, parts[k].text.GetLength(), &measure, DT_SINGLELINE | DT_CALCRECT);
        const int width = measure.right - measure.left;
        if (draw && !parts[k].text.IsEmpty()) {
            // The box reaches at least to the end of the part, so a word wider than the item's
            // rectangle is not clipped by DrawText.
            RECT r{x, rect.top, std::max<LONG>(x + width, rect.right), rect.bottom};
            ::DrawTextA(dc.m_hDC, parts[k].text, parts[k].text.GetLength(), &r, DT_SINGLELINE | DT_VCENTER);
        }
        x += width;
        total.cx += width;
        total.cy = std::max<LONG>(total.cy, line_height(parts[k].font));
        if (old) dc.SelectObject(old);
    }
    return total;
}

void CMonMenu::MeasureItem(LPMEASUREITEMSTRUCT mis) {
    if (!mis) return;
    // A height of zero means not measured yet. The first call measures all items and gives them
    // one common size; items appended afterwards do not change it.
    if (m_nItemHeight == 0) {
        m_pTextFont = &TableFont(0);
        // Entry 9 is a course font, so inserted words appear in the course language's face and
        // character set, while entry 0 follows the interface language.
        m_pInsertedFont = &TableFont(9);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        int tallest = 0, widest = 0;
        for (int i = 0; i < GetItemCount(); ++i) {
            const SIZE s = DrawTexts(dc, i, RECT{0, 0, 0, 0}, FALSE);
            tallest = std::max<int>(tallest, s.cy);
            widest = std::max<int>(widest, s.cx);
        }
        m_nItemHeight = std::max(tallest + 10, 21);
        // The 50 covers the 40 pixels DrawItem leaves for the icon, plus 10 at the right. A
        // tallest line of 16 makes items 26 high, and one of 9 is raised to 21.
        m_nItemWidth = widest + 50;
    }
    mis->itemWidth = static_cast<UINT>(m_nItemWidth);
    mis->itemHeight = static_cast<UINT>(m_nItemHeight);
}

void CMonMenu::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!dis || !dis->hDC) return;
    const int i = static_cast<int>(dis->itemData);
    if (i < 0 || i >= GetItemCount()) return;
    // Drawing does not depend on MeasureItem having run first.
    if (!m_pTextFont) {
        m_pTextFont = &TableFont(0);
        m_pInsertedFont = &TableFont(9);
    }
    CDC* dc = CDC::FromHandle(dis->hDC);
    CPalette* oldPalette = nullptr;
    if (g_pDisplayPalette && g_pDisplayPalette->GetSafeHandle()) {
        oldPalette = dc->SelectPalette(g_pDisplayPalette, FALSE);
        dc->RealizePalette();
    }
    const RECT r = dis->rcItem;
    CImage* back = background().image && background().image->IsLoaded() ? background().image.get() : nullptr;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    // An empty text stands for a separator. It is tested before the selection, so a separator is
    // never highlighted.
    if (m_texts[i].IsEmpty()) {
        if (back) back->BlitClipped(dc, &r, 0, 0);
        Draw3DSeparator(dc, r);
    } else if (dis->itemState & ODS_SELECTED) {
        dc->FillSolidRect(&r, GetSysColor(COLOR_HIGHLIGHT));
        const COLORREF oldColour = dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        DrawTexts(*dc, i, RECT{r.left + 40, r.top, r.right, r.bottom}, TRUE);
        dc->SetTextColor(oldColour);
    } else {
        if (back) back->BlitClipped(dc, &r, 0, 0);
        DrawTexts(*dc, i, RECT{r.left + 40, r.top, r.right, r.bottom}, TRUE);
    }
    dc->SetBkMode(oldMode);
    if (m_icons[i] != 0)
        if (CImage* picture = icon(m_icons[i])) {
            // Centres an icon 20 pixels high: in a row from 26 to 52 it starts at (78 - 20) / 2 =
            // 29, with 3 pixels free on either side.
            const POINT at{r.left + 10, (r.top + r.bottom - 20) / 2};
            picture->Draw(dc, nullptr, &at);
        }
    // The DC belongs to the caller, so it gets its former palette back.
    if (oldPalette) dc->SelectPalette(oldPalette, FALSE);
}
