/*
 * Creates and destroys windows and sends the Win32 messages that belong to each stage.
 * CreateWindowExA builds the Window record and links it to its class, parent and owner under
 * wm().mutex, then sends the creation messages and shows the window last. DestroyWindow takes
 * owned windows first, hides and marks the whole tree, sends the farewell messages, and only then
 * unlinks and erases the records. Messages go out outside the Guard blocks, and a window procedure
 * may destroy windows while it runs, so a handle is looked up again with win() afterwards instead
 * of keeping a Window pointer.
 */
#include <algorithm>

#include "platform/backend/screen_surface.h"
#include "platform/base/last_error.h"
#include "platform/ui/wm_internal.h"

using namespace kestrova::ui::detail;
using kestrova::ui::RectRegion;

namespace {

// Places a new window on top of its siblings (below topmost windows unless it is one).
void insert_on_top(Window* parent, Window* w) {
    // The children list is in stacking order, front first.
    auto& kids = parent->children;
    auto at = kids.begin();
    if (parent->hwnd == wm().desktop && !(w->exstyle & WS_EX_TOPMOST)) {
        // Only the desktop's children have a topmost band. With T1 and T2 topmost, a plain window
        // N added to [T1, T2, A] gives [T1, T2, N, A].
        while (at != kids.end()) {
            Window* k = win(*at);
            if (!k || !(k->exstyle & WS_EX_TOPMOST)) break;
            ++at;
        }
    }
    kids.insert(at, w->hwnd);
}

// Lists a window before its children. DestroyWindow relies on this: walking the result forwards
// meets parents first, walking it backwards meets children first. The caller holds the lock.
void collect_tree(HWND hwnd, std::vector<HWND>& pre) {
    Window* w = win(hwnd);
    if (!w) return;
    pre.push_back(hwnd);
    for (HWND c : w->children) collect_tree(c, pre);
}

}  // namespace

HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y, int cx, int cy,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    current_queue();
    HWND hwnd;
    CREATESTRUCTA cs{};
    {
        Guard g(wm().mutex);
        auto cls = find_class(class_name);
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // HWND_MESSAGE is a marker and not a window, so it is cleared before the lookups; without
        // WS_CHILD the new window then sits under the desktop with no owner.
        if (parent == HWND_MESSAGE) parent = nullptr;
        Window* parent_w = nullptr;
        HWND owner = nullptr;
        // The parent argument has two meanings. With WS_CHILD it is the real parent and must
        // exist; otherwise it names an owner, and the window's parent is the desktop.
        if (style & WS_CHILD) {
            parent_w = win(parent);
            if (!parent_w) {
                SetLastError(ERROR_TLW_WITH_WSCHILD);
                return nullptr;
            }
        } else {
            if (parent) {
                Window* o = win(parent);
                if (!o) {
                    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                    return nullptr;
                }
                // Owners are top-level windows, so a control passed here is replaced by what
                // top_level_of finds for it.
                Window* top = top_level_of(o);
                owner = top ? top->hwnd : nullptr;
            }
            parent_w = win(wm().desktop);
            // With neither WS_CHILD nor WS_POPUP the window is an overlapped one and gets a
            // caption even if the caller didn't ask for it. This must come before the insets and
            // cs are filled from style.
            if (!(style & WS_POPUP)) style |= WS_CLIPSIBLINGS | WS_CAPTION;
        }
        auto f = kestrova::display::ScreenSurface::instance().format();
        // A default x discards y as well, and a default cx below discards cy and takes the full
        // screen size.
        if (x == CW_USEDEFAULT) x = y = 0;
        if (cx == CW_USEDEFAULT) {
            cx = f.width;
            cy = f.height;
        }
        cx = std::max(cx, 0);
        cy = std::max(cy, 0);
        auto w = std::make_unique<Window>();
        // Handles come from a counter that DestroyWindow doesn't wind back, so a destroyed
        // window's number isn't handed straight to the next one.
        hwnd = reinterpret_cast<HWND>(wm().next_handle);
        wm().next_handle += 4;
        w->hwnd = hwnd;
        w->cls = cls;
        // The record starts hidden whatever the caller asked, so the window stays off the screen
        // while its creation messages run. The local style keeps the bit for ShowWindow at the
        // end.
        w->style = style & ~WS_VISIBLE;
        w->exstyle = ex_style;
        w->parent = parent_w->hwnd;
        w->owner = owner;
        w->rect = RECT{x, y, x + cx, y + cy};
        w->normal_rect = w->rect;
        // A first value from the styles, in use until the window's answer to WM_NCCALCSIZE
        // replaces it.
        w->insets = compute_insets(style, ex_style);
        w->thread = current_thread();
        w->proc = cls->proc;
        w->instance = instance;
        w->id = reinterpret_cast<UINT_PTR>(menu);
        w->extra.assign(static_cast<size_t>(cls->wnd_extra), 0);
        ++cls->windows;
        // Has to run before the next line, which moves the record out of w.
        insert_on_top(parent_w, w.get());
        wm().windows.emplace(reinterpret_cast<uintptr_t>(hwnd), std::move(w));
        bump_layout();
        // The structure's fields run cy, cx, y, x. The window name is not stored in the record
        // here; it reaches the window procedure through cs.
        cs = CREATESTRUCTA{param, instance, menu, (style & WS_CHILD) ? parent : owner, cy, cx, y, x,
                           static_cast<LONG>(style), window_name, class_name, ex_style};
    }

    // Zero from WM_NCCREATE refuses the window, as -1 from WM_CREATE does below. DestroyWindow
    // then undoes the links and the class count made above.
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // The frame is measured once, on a rectangle that can hold it: a window
    // made empty and sized later (a tooltip) would have its client clamped
    // to nothing there, a frame of -1 on the right and bottom, and would
    // paint a pixel past its window's right and bottom edges ever after.
    constexpr LONG kRoomForFrame = 256;
    RECT measured;
    {
        Guard g(wm().mutex);
        Window* w = win(hwnd);
        if (!w) return nullptr;
        measured = w->rect;
        measured.right = std::max(measured.right, measured.left + kRoomForFrame);
        measured.bottom = std::max(measured.bottom, measured.top + kRoomForFrame);
    }
    RECT rc = measured;
    // With wParam FALSE, lParam points to a plain RECT: the window rectangle goes in and the
    // client rectangle comes back.
    SendMessageA(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rc));
    {
        Guard g(wm().mutex);
        Window* w = win(hwnd);
        if (!w) return nullptr;
        // An empty window at 10,10 is measured as 10,10,266,266. If the procedure answers
        // 13,33,263,263, the insets become 3 left, 23 top, 3 right and 3 bottom.
        w->insets = RECT{rc.left - measured.left, rc.top - measured.top, measured.right - rc.right, measured.bottom - rc.bottom};
    }
    if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    RECT client;
    GetClientRect(hwnd, &client);
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    {
        POINT o{0, 0};
        ClientToScreen(hwnd, &o);
        HWND p = GetAncestor(hwnd, GA_PARENT);
        // WM_MOVE carries the client origin in the parent's client coordinates. An origin at
        // 120,80 on screen inside a parent whose client starts at 100,50 is sent as 20,30.
        if (p && p != GetDesktopWindow()) ScreenToClient(p, &o);
        SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
    }
    if ((style & WS_CHILD) && !(ex_style & WS_EX_NOPARENTNOTIFY))
        SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(reinterpret_cast<UINT_PTR>(menu))),
                     reinterpret_cast<LPARAM>(hwnd));
    // Any of the messages above may have led to the window's destruction, and so may ShowWindow
    // below, hence the second test.
    if (!IsWindow(hwnd)) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(hwnd, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
    std::vector<HWND> owned;
    HWND parent = nullptr;
    bool child = false, notify_parent = false;
    UINT_PTR id = 0;
    {
        Guard g(wm().mutex);
        Window* w = win(hwnd);
        if (!w || hwnd == wm().desktop) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (w->thread != current_thread()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A handler that calls DestroyWindow again while the window is going gets TRUE and nothing
        // is repeated.
        if (w->destroying) return TRUE;
        // Handles are collected first because the recursive calls erase entries from wm().windows,
        // which would break this loop.
        for (auto& [h, o] : wm().windows)
            if (o->owner == hwnd) owned.push_back(o->hwnd);
        child = (w->style & WS_CHILD) != 0;
        notify_parent = child && !(w->exstyle & WS_EX_NOPARENTNOTIFY);
        parent = w->parent;
        id = w->id;
    }
    for (HWND o : owned) DestroyWindow(o);

    std::vector<HWND> tree;
    {
        Guard g(wm().mutex);
        Window* w = win(hwnd);
        // Handlers of the owned windows may already have destroyed this one, which counts as
        // success.
        if (!w) return TRUE;
        collect_tree(hwnd, tree);
        // The whole tree is marked in one go, so a handler that destroys one of its children
        // during the messages below returns early too.
        for (HWND h : tree)
            if (Window* x = win(h)) x->destroying = true;
        if (shown_on_screen(w)) {
            // The area is measured before the window is hidden, then handed to whatever it
            // uncovers.
            RectRegion area(window_screen_rect(w));
            restore_bits_under(w);
            w->style &= ~WS_VISIBLE;
            bump_layout();
            if (Window* p = win(w->parent)) {
                // The parent and whatever lies under paint the uncovered area again.
                if (p->hwnd == wm().desktop) {
                    expose_screen_area(area);
                } else {
                    RECT pc = client_screen_rect(p);
                    // Screen to parent client coordinates: an area at 130,70 under a client origin
                    // of 100,50 becomes 30,20.
                    area.offset(-pc.left, -pc.top);
                    invalidate_locked(p, area, true, true);
                }
            }
        }
    }
    for (HWND h : tree) window_going_away(h);
    if (notify_parent)
        SendMessageA(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(id)), reinterpret_cast<LPARAM>(hwnd));
    // WM_DESTROY goes to parents before children, WM_NCDESTROY to children before parents. The
    // records still exist during both unless a handler removes them.
    for (HWND h : tree) SendMessageA(h, WM_DESTROY, 0, 0);
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) SendMessageA(*it, WM_NCDESTROY, 0, 0);

    std::vector<std::pair<HWND, DWORD>> gone;
    {
        Guard g(wm().mutex);
        for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
            Window* w = win(*it);
            if (!w) continue;
            // The erase at the end of this loop frees w, so the handle and thread needed for the
            // timers are copied now, and the class count is lowered before it too.
            gone.emplace_back(w->hwnd, w->thread);
            destroy_window_menus(w);
            if (Window* p = win(w->parent)) {
                auto& kids = p->children;
                kids.erase(std::remove(kids.begin(), kids.end(), w->hwnd), kids.end());
            }
            // Clears references from other windows, which would otherwise keep a handle that no
            // longer names a window.
            for (auto& [h, o] : wm().windows)
                if (o->last_active_popup == w->hwnd) o->last_active_popup = nullptr;
            --w->cls->windows;
            wm().windows.erase(reinterpret_cast<uintptr_t>(w->hwnd));
        }
        bump_layout();
    }
    for (auto& [h, t] : gone) kill_window_timers(h, t);
    return TRUE;
}
