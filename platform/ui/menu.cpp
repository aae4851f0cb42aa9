/*
 * Keeps menus as item lists in one locked table keyed by handle, and shows them as popup windows
 * that it paints and steers itself. The menu calls look up a handle or an item under the table's
 * lock, then read or change it. TrackPopupMenuEx puts its state on the stack and publishes it to
 * the thread through t_tracking, opens the first level and runs local_loop until an item is chosen
 * or the menu is dismissed. Submenus stack up as further levels, and the first level's window
 * holds the mouse capture throughout. The result goes back to the caller or is posted to the owner
 * as WM_COMMAND.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

#include "platform/backend/screen_surface.h"
#include "platform/base/last_error.h"
#include "platform/ui/gdi_seam.h"
#include "platform/ui/wm_internal.h"

namespace kestrova::ui {

namespace {

// One entry of a menu. The flags decide which fields count: sub for MF_POPUP, otherwise id; data
// for MF_OWNERDRAW, else bitmap for MF_BITMAP, else text. A separator has neither text nor bitmap.
struct MenuItem {
    UINT flags = 0;
    UINT_PTR id = 0;
    // A handle, not a pointer, so it may outlive the menu it names; every use looks it up again
    // with find, which gives null once that menu is destroyed.
    HMENU sub = nullptr;
    std::string text;
    ULONG_PTR data = 0;
    HBITMAP bitmap = nullptr;
};

struct Menu {
    bool popup = true;
    std::vector<MenuItem> items;
};

// The state shared by all threads. The mutex must be held around table and tracked; the two
// atomics are read and written without it. It has to be recursive, because DeleteMenu calls
// RemoveMenu while already holding it.
struct Menus {
    kestrova::RankedRecursiveMutex m{kestrova::LockRank::ui_menus, "menus (platform/ui/menu.cpp)"};
    std::map<uintptr_t, Menu> table;
    // The next handle value. It only grows, so the handle of a destroyed menu is not handed out
    // again.
    uintptr_t next = 0x30000;
    // Set by EndMenu, cleared when a tracking call starts, and tested for each message the menu
    // loop handles.
    std::atomic<bool> end_requested{false};
    // The number of TrackPopupMenuEx calls now running, over all threads.
    std::atomic<int> tracking{0};
    std::map<HWND, HMENU> tracked;  // owner window -> the popup menu tracked for it
};
// Allocated once and never freed, so menu calls made while static objects are being destroyed at
// exit still find the table.
Menus& menus() {
    static Menus* s = new Menus;
    return *s;
}

// The caller must hold the lock for as long as it uses the pointer. Adding other menus does not
// move a map entry, but destroying this one leaves the pointer dangling.
Menu* find(HMENU h) {
    auto it = menus().table.find(reinterpret_cast<uintptr_t>(h));
    return it == menus().table.end() ? nullptr : &it->second;
}

// Handles go up in steps of 4: the first is 0x30000, the second 0x30004. Indexing the table
// creates the empty menu.
HMENU create(bool popup) {
    std::lock_guard g(menus().m);
    HMENU h = reinterpret_cast<HMENU>(menus().next);
    menus().next += 4;
    menus().table[reinterpret_cast<uintptr_t>(h)].popup = popup;
    return h;
}

// The item at a position, or (by command) anywhere in the menu and its submenus.
MenuItem* locate(HMENU h, UINT pos, UINT flags, Menu** owner = nullptr, size_t* index = nullptr) {
    // The lock must be held, and the returned pointer lasts only until that menu's item list is
    // next changed. The owner and index outputs are written only when an item is found.
    Menu* m = find(h);
    if (!m) return nullptr;
    if (flags & MF_BYPOSITION) {
        if (pos >= m->items.size()) return nullptr;
        if (owner) *owner = m;
        if (index) *index = pos;
        return &m->items[pos];
    }
    // The search by command goes depth first in item order, so the first match wins when an id
    // occurs twice. Popup entries never match themselves, as they have no command; a submenu that
    // no longer exists is passed over.
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        if (!(it.flags & MF_POPUP) && it.id == pos) {
            if (owner) *owner = m;
            if (index) *index = i;
            return &it;
        }
        if (it.flags & MF_POPUP)
            if (MenuItem* deeper = locate(it.sub, pos, flags, owner, index)) return deeper;
    }
    return nullptr;
}

// Reads item and content as the flags direct. MF_BYPOSITION is stripped because it says how the
// caller addressed the item, and stored flags are handed back by GetMenuState. Text is copied; a
// bitmap or owner-draw value is kept as given.
MenuItem make_item(UINT flags, UINT_PTR item, LPCSTR content) {
    MenuItem it;
    it.flags = flags & ~static_cast<UINT>(MF_BYPOSITION);
    if (flags & MF_POPUP) it.sub = reinterpret_cast<HMENU>(item);
    else it.id = item;
    if (flags & MF_OWNERDRAW) it.data = reinterpret_cast<ULONG_PTR>(content);
    else if (flags & MF_BITMAP) it.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(content));
    else if (!(flags & MF_SEPARATOR) && content) it.text = content;
    return it;
}

// Destroys the menu with all its submenus; the lock must be held. An unknown handle is ignored.
void destroy_menu(HMENU h) {
    Menu* m = find(h);
    if (!m) return;
    // The submenu handles are collected first, since erasing the entry frees the items. Erasing
    // before the recursion also ends it when a submenu leads back to this menu: the second visit
    // finds nothing.
    std::vector<HMENU> subs;
    for (auto& it : m->items)
        if (it.flags & MF_POPUP) subs.push_back(it.sub);
    menus().table.erase(reinterpret_cast<uintptr_t>(h));
    for (HMENU s : subs) destroy_menu(s);
}

// ---- tracking

struct Level {
    HMENU menu = nullptr;
    HWND window = nullptr;
    std::vector<RECT> rects;  // client coordinates of `window`
    // Index of the highlighted item, or -1 for none.
    int hot = -1;
};

// The state of one tracking call. levels[0] is the menu asked for, and each later level is the
// submenu opened from the one before it.
struct Tracking {
    HWND owner = nullptr;
    UINT flags = 0;
    std::vector<Level> levels;
};

// Points at the running TrackPopupMenuEx call's local state, and is null otherwise. The level
// functions below rely on it being set, except level_of, which also serves window messages that
// arrive at other times.
thread_local Tracking* t_tracking = nullptr;

// The item id an owner-drawn item is measured and drawn under: its command,
// or for a popup entry its submenu's handle (menu handles fit 32 bits).
UINT owner_draw_id(const MenuItem& it) {
    return (it.flags & MF_POPUP) ? static_cast<UINT>(reinterpret_cast<uintptr_t>(it.sub)) : static_cast<UINT>(it.id);
}

const char* kMenuClass = "#32768";

LRESULT CALLBACK_menu_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// Tracking can run on several threads at once, so call_once makes sure the class is registered a
// single time.
void ensure_class() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSA wc{};
        wc.style = CS_SAVEBITS;
        wc.lpfnWndProc = CALLBACK_menu_proc;
        wc.lpszClassName = kMenuClass;
        RegisterClassA(&wc);
    });
}

// Null when nothing is being tracked or the window is not in the list, as while it is being
// created or destroyed.
Level* level_of(HWND hwnd) {
    if (!t_tracking) return nullptr;
    for (Level& l : t_tracking->levels)
        if (l.window == hwnd) return &l;
    return nullptr;
}

// Draws each item from a copy of the list, so the lock is not held while the owner or the drawing
// host runs. BeginPaint and EndPaint are called even without a level, because otherwise the window
// would stay invalid and be asked to paint again.
void paint_level(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    Level* l = level_of(hwnd);
    if (l) {
        std::vector<MenuItem> items;
        {
            std::lock_guard g(menus().m);
            if (Menu* m = find(l->menu)) items = m->items;
        }
        POINT o = client_origin(hwnd);
        RectRegion clip = paint_clip_region(hwnd);
        // Bounded by both lists, since the menu may have gained or lost items after the rects were
        // laid out.
        for (size_t i = 0; i < items.size() && i < l->rects.size(); ++i) {
            const MenuItem& it = items[i];
            UINT state = (static_cast<int>(i) == l->hot ? ODS_SELECTED : 0) | ((it.flags & MF_GRAYED) ? ODS_GRAYED : 0) |
                         ((it.flags & MF_DISABLED) ? ODS_DISABLED : 0) | ((it.flags & MF_CHECKED) ? ODS_CHECKED : 0);
            RECT r = l->rects[i];
            // The owner paints this item completely, background included. The item's own data
            // value travels along in the struct, and the menu handle takes the place of a window
            // handle.
            if (it.flags & MF_OWNERDRAW) {
                DRAWITEMSTRUCT di{ODT_MENU, 0, owner_draw_id(it), ODA_DRAWENTIRE, state,
                                  reinterpret_cast<HWND>(l->menu), dc, r, it.data};
                SendMessageA(t_tracking->owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&di));
                continue;
            }
            // The item's background goes straight to the screen; its text needs the drawing layer.
            RectRegion area(RECT{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y});
            // Direct fills are not clipped by the device context, so the area is cut to the paint
            // region by hand; otherwise it could cover windows lying above the menu.
            area.intersect(clip);
            // A separator keeps the menu colour even when it is the hot item.
            uint32_t pixel = surface_value_for(GetSysColor((state & ODS_SELECTED) && !(it.flags & MF_SEPARATOR)
                                                               ? COLOR_HIGHLIGHT
                                                               : COLOR_MENU));
            {
                display::SurfaceLock lock;
                for (const RECT& a : area.rects()) lock.fill(a, pixel);
            }
            if (!(it.flags & MF_SEPARATOR))
                GetDrawingHost().PaintMenuItem(MenuItemPaint{dc, r, it.text.c_str(), it.bitmap, state});
        }
    }
    EndPaint(hwnd, &ps);
}

// A popup menu's frame, as wide on every side: the raised edge (light and
// white above and left, black and dark grey below and right), then a ring of
// the menu colour around the items.
constexpr LONG kMenuFrame = 3;

// The window system paints no frame: the menu draws its own, so that what
// lay under it never shows around its items.
void paint_frame(HWND hwnd) {
    RECT w{};
    GetWindowRect(hwnd, &w);
    RectRegion clip = visible_region(hwnd, false);
    struct Ring {
        int inset;
        int top_left, bottom_right;
    };
    // One ring for each pixel of kMenuFrame, from the outside in; the two must change together.
    const Ring rings[] = {{0, COLOR_3DLIGHT, COLOR_3DDKSHADOW}, {1, COLOR_3DHILIGHT, COLOR_3DSHADOW}, {2, COLOR_MENU, COLOR_MENU}};
    display::SurfaceLock lock;
    auto fill = [&](const RECT& r, uint32_t pixel) {
        RectRegion part(r);
        part.intersect(clip);
        for (const RECT& a : part.rects()) lock.fill(a, pixel);
    };
    for (const Ring& ring : rings) {
        const LONG l = w.left + ring.inset, t = w.top + ring.inset, r = w.right - ring.inset, b = w.bottom - ring.inset;
        // Stops when the remaining box is too small for a ring. A window 5 pixels wide has 5, 3
        // and then 1 left, so only the first two rings are drawn.
        if (r - l < 2 || b - t < 2) break;
        const uint32_t light = surface_value_for(GetSysColor(ring.top_left));
        const uint32_t dark = surface_value_for(GetSysColor(ring.bottom_right));
        // The light edges stop one pixel short, so the top right and bottom left corners belong to
        // the dark edges. On a 10 by 10 window the top light line covers x 0 to 8, and the dark
        // right line takes x 9.
        fill(RECT{l, t, r - 1, t + 1}, light);
        fill(RECT{l, t, l + 1, b - 1}, light);
        fill(RECT{l, b - 1, r, b}, dark);
        fill(RECT{r - 1, t, r, b}, dark);
    }
}

LRESULT CALLBACK_menu_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_NCPAINT) {
        paint_frame(hwnd);
        return 0;
    }
    if (msg == WM_PAINT) {
        paint_level(hwnd);
        return 0;
    }
    // A click on the menu must not take activation away from the owner's window.
    if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

// Popup entries count as selectable too, so callers that want a command test MF_POPUP separately.
bool selectable(const MenuItem& it) { return !(it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

// Measures the items and opens the menu's window at (x, y), aligned as asked.
bool open_level(HMENU menu, int x, int y, UINT flags) {
    std::vector<MenuItem> items;
    {
        std::lock_guard g(menus().m);
        Menu* m = find(menu);
        if (!m) return false;
        items = m->items;
    }
    // The owner is told with the lock released, as its handler may call back into the menu
    // functions or wait for another thread that does.
    if (!(t_tracking->flags & TPM_NONOTIFY))
        SendMessageA(t_tracking->owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                     MAKELPARAM(static_cast<WORD>(t_tracking->levels.size()), FALSE));
    Level level;
    level.menu = menu;
    LONG w = 0, y_at = 0;
    std::vector<SIZE> sizes;
    // Every item gets the full width of the widest one. In the system menu built below, "&Move"
    // gives 32 + 7 * 5 = 67, the separator 0 and the 13 characters of the close entry 123, so all
    // rects are 123 wide and the window 129.
    for (const MenuItem& it : items) {
        SIZE s{0, 0};
        if (it.flags & MF_OWNERDRAW) {
            MEASUREITEMSTRUCT mi{ODT_MENU, 0, owner_draw_id(it), 0, 0, it.data};
            SendMessageA(t_tracking->owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mi));
            s = SIZE{static_cast<LONG>(mi.itemWidth), static_cast<LONG>(mi.itemHeight)};
        } else if (it.flags & MF_SEPARATOR) {
            s = SIZE{0, 9};
        } else {
            // Without font metrics here, a text item gets a typical width per character.
            s = SIZE{static_cast<LONG>(32 + 7 * it.text.size()), GetSystemMetrics(SM_CYMENU)};
        }
        sizes.push_back(s);
        w = std::max(w, s.cx);
    }
    for (const SIZE& s : sizes) {
        level.rects.push_back(RECT{0, y_at, w, y_at + s.cy});
        y_at += s.cy;
    }
    LONG total_w = w + 2 * kMenuFrame, total_h = y_at + 2 * kMenuFrame;
    // The alignment flags say which point of the window lies at (x, y). With a total width of 129
    // and x at 500, right alignment starts at 371 and centring at 436.
    if (flags & TPM_RIGHTALIGN) x -= total_w;
    else if (flags & TPM_CENTERALIGN) x -= total_w / 2;
    if (flags & TPM_BOTTOMALIGN) y -= total_h;
    else if (flags & TPM_VCENTERALIGN) y -= total_h / 2;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Keeps the window on the screen: at a screen width of 800, a menu 129 wide starts at 671 at
    // most. One larger than the screen starts at 0, and the inner max keeps the clamp's bounds in
    // order.
    x = std::clamp<int>(x, 0, std::max<int>(0, sw - total_w));
    y = std::clamp<int>(y, 0, std::max<int>(0, sh - total_h));
    ensure_class();
    level.window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kMenuClass, "", WS_POPUP | WS_DLGFRAME, x, y, total_w,
                                   total_h, t_tracking->owner, nullptr, nullptr, nullptr);
    if (!level.window) return false;
    // The level is listed before the window is shown, so that the first paint finds its items.
    // SW_SHOWNA then shows it without activating it.
    t_tracking->levels.push_back(level);
    ShowWindow(level.window, SW_SHOWNA);
    return true;
}

// Closes the deepest windows first until depth levels remain; 0 closes the whole menu. Each level
// leaves the list before its window is destroyed, so messages sent during the destruction no
// longer find it.
void close_levels_from(size_t depth) {
    while (t_tracking->levels.size() > depth) {
        HWND w = t_tracking->levels.back().window;
        t_tracking->levels.pop_back();
        DestroyWindow(w);
    }
}

void set_hot(size_t depth, int hot) {
    Level& l = t_tracking->levels[depth];
    // Without this test every mouse move within one item would repaint the menu.
    if (l.hot == hot) return;
    l.hot = hot;
    InvalidateRect(l.window, nullptr, FALSE);
}

// The level and item under a screen point; false when outside every menu window.
bool item_at(POINT pt, size_t& depth, int& index) {
    // Searches from the deepest level, so a submenu that overlaps its parent gets the point.
    for (size_t d = t_tracking->levels.size(); d-- > 0;) {
        Level& l = t_tracking->levels[d];
        RECT wr;
        GetWindowRect(l.window, &wr);
        if (pt.x < wr.left || pt.x >= wr.right || pt.y < wr.top || pt.y >= wr.bottom) continue;
        POINT c = pt;
        ScreenToClient(l.window, &c);
        depth = d;
        // The index stays -1 over the frame, which belongs to the window but to no item. Only the
        // height is compared, because each item spans the full width.
        index = -1;
        for (size_t i = 0; i < l.rects.size(); ++i) {
            const RECT& r = l.rects[i];
            if (c.y >= r.top && c.y < r.bottom) index = static_cast<int>(i);
        }
        return true;
    }
    return false;
}

// Hands out a copy, so the caller can go on using the item after the lock is released. An index of
// -1, meaning no hot item, simply clears ok.
MenuItem item_copy(HMENU menu, int index, bool& ok) {
    std::lock_guard g(menus().m);
    Menu* m = find(menu);
    ok = m && index >= 0 && static_cast<size_t>(index) < m->items.size();
    return ok ? m->items[static_cast<size_t>(index)] : MenuItem{};
}

// Closes whatever is open below this level, then opens the item's submenu if it has one that is
// selectable. Moving to a plain item therefore just folds the deeper menus away.
void open_sub(size_t depth, int index) {
    bool ok;
    MenuItem it = item_copy(t_tracking->levels[depth].menu, index, ok);
    close_levels_from(depth + 1);
    if (!ok || !(it.flags & MF_POPUP) || !selectable(it)) return;
    RECT wr;
    GetWindowRect(t_tracking->levels[depth].window, &wr);
    // The submenu's left edge meets the parent's right edge, level with its entry. Levels are
    // reached by index here, since open_level may reallocate the list and leave references
    // dangling.
    open_level(it.sub, wr.right, wr.top + t_tracking->levels[depth].rects[static_cast<size_t>(index)].top, 0);
    // The capture must stay with the first level: the tracking loop ends when it finds it
    // elsewhere.
    if (!t_tracking->levels.empty()) SetCapture(t_tracking->levels.front().window);
}

// Moves the highlight in the deepest level, wrapping at the ends and skipping what cannot be
// selected. With three items and a separator at 1, down from 0 tries 1 and settles on 2; down from
// 2 gives 3 % 3 = 0. After n failed tries the highlight stays where it was.
void move_hot(int step) {
    size_t d = t_tracking->levels.size() - 1;
    Level& l = t_tracking->levels[d];
    int n = static_cast<int>(l.rects.size());
    for (int tries = 0, i = l.hot; tries < n; ++tries) {
        i = (i + step + n) % n;
        bool ok;
        MenuItem it = item_copy(l.menu, i, ok);
        if (ok && selectable(it)) {
            set_hot(d, i);
            return;
        }
    }
}

}  // namespace

}  // namespace kestrova::ui

namespace kestrova::ui::detail {
// Frees the menus that belong to a window. For a window without WS_CHILD the id slot holds the
// menu bar's handle, as SetMenu stores it; a child's id is not a menu and must be left alone.
void destroy_window_menus(Window* w) {
    std::lock_guard g(menus().m);
    if (w->system_menu) destroy_menu(w->system_menu);
    w->system_menu = nullptr;
    if (!(w->style & WS_CHILD) && w->id) destroy_menu(reinterpret_cast<HMENU>(w->id));
}
bool menu_is_tracking() { return menus().tracking.load() > 0; }
}  // namespace kestrova::ui::detail

using namespace kestrova::ui;

HMENU CreatePopupMenu() { return create(true); }
HMENU CreateMenu() { return create(false); }

BOOL DestroyMenu(HMENU menu) {
    std::lock_guard g(menus().m);
    if (!find(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    destroy_menu(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    std::lock_guard g(menus().m);
    return find(menu) ? TRUE : FALSE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR content) {
    std::lock_guard g(menus().m);
    Menu* m = find(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // By position, a value past the end is cut to the end, and -1 appends. By command, the new
    // item goes in front of the one found, in whichever submenu holds it; if none is found it is
    // appended to the menu passed in.
    size_t at = m->items.size();
    if (flags & MF_BYPOSITION) {
        if (position != static_cast<UINT>(-1)) at = std::min<size_t>(position, m->items.size());
    } else {
        Menu* owner = nullptr;
        size_t index = 0;
        if (locate(menu, position, 0, &owner, &index)) {
            owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), make_item(flags, item, content));
            return TRUE;
        }
    }
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), make_item(flags, item, content));
    return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR item, LPCSTR content) {
    return InsertMenuA(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, item, content);
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR content) {
    std::lock_guard g(menus().m);
    MenuItem* it = locate(menu, position, flags);
    if (!it) return FALSE;
    *it = make_item(flags, item, content);
    return TRUE;
}

// Takes the entry out but leaves its submenu alive, so the handle can be used again. DeleteMenu
// destroys the submenu as well.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    std::lock_guard g(menus().m);
    Menu* owner = nullptr;
    size_t index = 0;
    if (!locate(menu, position, flags, &owner, &index)) return FALSE;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    std::lock_guard g(menus().m);
    MenuItem* it = locate(menu, position, flags);
    if (!it) return FALSE;
    // The submenu handle is read before the removal, which makes the item pointer invalid.
    HMENU sub = (it->flags & MF_POPUP) ? it->sub : nullptr;
    RemoveMenu(menu, position, flags);
    if (sub) destroy_menu(sub);
    return TRUE;
}

int GetMenuItemCount(HMENU menu) {
    std::lock_guard g(menus().m);
    Menu* m = find(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    std::lock_guard g(menus().m);
    Menu* m = find(menu);
    // A result of -1 means either a bad position or a popup entry, which has no command id.
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
    const MenuItem& it = m->items[static_cast<size_t>(position)];
    return (it.flags & MF_POPUP) ? static_cast<UINT>(-1) : static_cast<UINT>(it.id);
}

HMENU GetSubMenu(HMENU menu, int position) {
    std::lock_guard g(menus().m);
    Menu* m = find(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
    const MenuItem& it = m->items[static_cast<size_t>(position)];
    return (it.flags & MF_POPUP) ? it.sub : nullptr;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    std::lock_guard g(menus().m);
    MenuItem* it = locate(menu, item, flags);
    if (!it) return static_cast<UINT>(-1);
    if (it->flags & MF_POPUP) {
        Menu* sub = find(it->sub);
        // For a popup entry the low byte carries the flags and the bits above it the number of
        // items: a plain MF_POPUP entry with 3 items gives 0x310. A submenu already destroyed
        // counts as 0.
        return (it->flags & 0xFF) | ((sub ? static_cast<UINT>(sub->items.size()) : 0u) << 8);
    }
    return it->flags;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int max_count, UINT flags) {
    std::lock_guard g(menus().m);
    MenuItem* it = locate(menu, item, flags);
    if (!it) return 0;
    // Without a usable buffer the result is the full text length, without the terminator.
    if (!buffer || max_count <= 0) return static_cast<int>(it->text.size());
    // One place is kept for the terminator: "&Move" with max_count 5 yields "&Mov" and returns 4.
    int n = static_cast<int>(std::min<size_t>(it->text.size(), static_cast<size_t>(max_count - 1)));
    std::memcpy(buffer, it->text.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    std::lock_guard g(menus().m);
    MenuItem* it = locate(menu, item, flags);
    if (!it) return static_cast<UINT>(-1);
    UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
    // Replaces both bits together, so flags with neither of them enables the item. The previous
    // bits are returned, or -1 when the item is not found.
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    std::lock_guard g(menus().m);
    MenuItem* it = locate(menu, item, flags);
    if (!it) return static_cast<DWORD>(-1);
    DWORD old = it->flags & MF_CHECKED;
    it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return old;
}

HMENU GetMenu(HWND hwnd) {
    // Top-level windows keep their menu handle in the GWLP_ID slot, which for a child window holds
    // its control id instead.
    if (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) return nullptr;
    return reinterpret_cast<HMENU>(GetWindowLongPtrA(hwnd, GWLP_ID));
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    if (!IsWindow(hwnd) || (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) return FALSE;
    SetWindowLongPtrA(hwnd, GWLP_ID, reinterpret_cast<LONG_PTR>(menu));
    return TRUE;
}

// Builds the system menu on first request and keeps it with the window. The window manager's lock
// is released before any menu call and taken again only to store the handle, so this function
// never holds both locks at once.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    HMENU existing;
    {
        kestrova::ui::detail::Guard g(kestrova::ui::detail::wm().mutex);
        kestrova::ui::detail::Window* w = kestrova::ui::detail::win(hwnd);
        if (!w) return nullptr;
        existing = w->system_menu;
    }
    // A revert drops the current menu and installs a fresh standard one at once, but returns null.
    if (revert) {
        if (existing) DestroyMenu(existing);
        existing = nullptr;
    }
    if (!existing) {
        existing = CreatePopupMenu();
        AppendMenuA(existing, MF_STRING, SC_MOVE, "&Move");
        AppendMenuA(existing, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(existing, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
        kestrova::ui::detail::Guard g(kestrova::ui::detail::wm().mutex);
        if (kestrova::ui::detail::Window* w = kestrova::ui::detail::win(hwnd)) w->system_menu = existing;
    }
    return revert ? nullptr : existing;
}

BOOL EndMenu() {
    menus().end_requested = true;
    // The loop may be asleep in WaitMessage. The posted WM_NULL wakes it, and after dispatching
    // that message it calls the handler, which sees the flag.
    if (t_tracking && !t_tracking->levels.empty()) PostMessageA(t_tracking->levels.front().window, WM_NULL, 0, 0);
    return TRUE;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
    // A thread can track only one menu at a time, so a call made from inside a running one is
    // refused with the same error as a bad handle.
    if (!IsMenu(menu) || !IsWindow(owner) || t_tracking) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    Tracking tracking{owner, flags, {}};
    t_tracking = &tracking;
    ++menus().tracking;
    HMENU previous_tracked = nullptr;
    {
        std::lock_guard g(menus().m);
        auto& slot = menus().tracked[owner];
        // The owner's earlier entry is remembered and put back at the end, so overlapping calls
        // for one owner do not simply erase it.
        previous_tracked = slot;
        slot = menu;
    }
    // Cleared before the owner gets its first message, so an EndMenu call from its handlers still
    // takes effect.
    menus().end_requested = false;
    bool notify = !(flags & TPM_NONOTIFY);
    if (notify) SendMessageA(owner, WM_ENTERMENULOOP, TRUE, 0);
    UINT_PTR chosen = 0;
    if (open_level(menu, x, y, flags)) {
        HWND grab = tracking.levels.front().window;
        SetCapture(grab);
        bool right_too = flags & TPM_RIGHTBUTTON;
        kestrova::ui::detail::local_loop(
            [&](MSG& m) {
                // Checked before anything else, since the messages handled so far may have ended
                // the menu or destroyed the owner.
                if (menus().end_requested || tracking.levels.empty() || !IsWindow(owner)) return false;
                // local_loop passes an empty message when the queue is drained and after each
                // dispatched one. That is where a capture lost to another window is noticed and
                // dismisses the menu.
                if (m.message == WM_NULL) return GetCapture() == grab;
                size_t depth = 0;
                int index = -1;
                bool inside = item_at(m.pt, depth, index);
                switch (m.message) {
                    case WM_MOUSEMOVE:
                        if (inside) {
                            set_hot(depth, index);
                            if (index >= 0) open_sub(depth, index);
                        }
                        return true;
                    case WM_LBUTTONDOWN:
                    case WM_RBUTTONDOWN:
                    case WM_MBUTTONDOWN:
                    case WM_NCLBUTTONDOWN:
                    case WM_NCRBUTTONDOWN:
                        // The press has already been taken from the queue and is not dispatched,
                        // so the window under it never receives it.
                        return inside;  // a press outside every menu dismisses it
                    case WM_LBUTTONUP:
                    case WM_RBUTTONUP: {
                        if (m.message == WM_RBUTTONUP && !right_too) return true;
                        // A release outside the menus or on a frame keeps the menu open, so
                        // letting go of the button that opened it does not dismiss it at once.
                        if (!inside || index < 0) return true;
                        bool ok;
                        MenuItem it = item_copy(tracking.levels[depth].menu, index, ok);
                        if (!ok || !selectable(it) || (it.flags & MF_POPUP)) return true;
                        chosen = it.id;
                        return false;
                    }
                    case WM_KEYDOWN:
                    case WM_SYSKEYDOWN:
                        switch (m.wParam) {
                            case VK_ESCAPE:
                                // Escape backs out one level at a time and ends the menu only at
                                // the first.
                                if (tracking.levels.size() > 1) {
                                    close_levels_from(tracking.levels.size() - 1);
                                    return true;
                                }
                                return false;
                            case VK_MENU:
                                return false;
                            case VK_UP: move_hot(-1); return true;
                            case VK_DOWN: move_hot(1); return true;
                            case VK_LEFT:
                                if (tracking.levels.size() > 1) close_levels_from(tracking.levels.size() - 1);
                                return true;
                            case VK_RIGHT: {
                                size_t d = tracking.levels.size() - 1;
                                if (tracking.levels[d].hot >= 0) open_sub(d, tracking.levels[d].hot);
                                return true;
                            }
                            case VK_RETURN: {
                                size_t d = tracking.levels.size() - 1;
                                bool ok;
                                MenuItem it = item_copy(tracking.levels[d].menu, tracking.levels[d].hot, ok);
                                if (!ok || !selectable(it)) return true;
                                if (it.flags & MF_POPUP) {
                                    open_sub(d, tracking.levels[d].hot);
                                    return true;
                                }
                                chosen = it.id;
                                return false;
                            }
                            default: return true;
                        }
                    default:
                        return true;
                }
            },
            MSGF_MENU);
    }
    // Released only if the first level still has it, so a capture that another window has taken
    // meanwhile is left alone.
    if (GetCapture() && !tracking.levels.empty() && GetCapture() == tracking.levels.front().window) ReleaseCapture();
    close_levels_from(0);
    // Must follow close_levels_from, which works through the pointer, and come before
    // WM_EXITMENULOOP, so that the owner's handler can track another menu.
    t_tracking = nullptr;
    --menus().tracking;
    {
        std::lock_guard g(menus().m);
        if (previous_tracked) menus().tracked[owner] = previous_tracked;
        else menus().tracked.erase(owner);
    }
    if (notify && IsWindow(owner)) SendMessageA(owner, WM_EXITMENULOOP, TRUE, 0);
    // With TPM_RETURNCMD the result is the chosen id, or 0 if the menu was dismissed, and no
    // WM_COMMAND is posted.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    // Posted rather than sent, so the command runs after this call has returned. Only the low 16
    // bits of the id fit: 0x12345 would arrive as 0x2345.
    if (chosen && IsWindow(owner)) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    return TRUE;
}

namespace kestrova::ui {
// Reads the shared map instead of t_tracking, so it answers for owners tracked on other threads
// too; null means no menu is tracked for this one.
HMENU tracked_popup_menu(HWND owner) {
    std::lock_guard g(menus().m);
    auto it = menus().tracked.find(owner);
    return it == menus().tracked.end() ? nullptr : it->second;
}
}  // namespace kestrova::ui

// The unnamed integer and rectangle are accepted for the signature's sake and have no effect.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}
