/*
 * Implements the window-handle half of the Win32 API: queries, tree changes, enumeration,
 * searches, text, properties and the numbered window values, over the shared state that wm()
 * returns. A call typically takes the window lock, turns the handle into a Window with win() or
 * live(), and reads or edits that record in place. Code that runs a caller's callback or sends a
 * message works outside its own lock scope, so it copies what it needs first and looks handles up
 * again afterwards. Parent links and the children lists describe the same tree, and SetParent is
 * where both change together.
 */
#include <algorithm>
#include <cstring>

#include "platform/base/last_error.h"
#include "platform/ui/wm_internal.h"

using namespace kestrova::ui::detail;
using kestrova::ui::RectRegion;

namespace {
// Stricter lookup than win(): the desktop is refused as well as a dead handle, and the last error
// is set. The caller must already hold the window lock and keep it while using the pointer.
Window* live(HWND hwnd) {
    Window* w = win(hwnd);
    if (!w || hwnd == wm().desktop) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return w;
}

// Builds the lookup key for a property name. A value that fits in 16 bits is an atom rather than a
// pointer, so 0xC001 becomes "#49153"; a real string is upper-cased, which makes names
// case-insensitive. Callers reject null beforehand, as it would pass for atom 0.
std::string prop_key(LPCSTR name) {
    if ((reinterpret_cast<ULONG_PTR>(name) >> 16) == 0)
        return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
    return upper(name);
}

// Copies the child list under the lock, so callers can run callbacks that create, destroy or
// reorder windows without invalidating the iteration. Null means the desktop, and a dead parent
// gives an empty list.
std::vector<HWND> snapshot_children(HWND parent) {
    Guard g(wm().mutex);
    Window* w = win(parent ? parent : wm().desktop);
    return w ? w->children : std::vector<HWND>{};
}

// Walks depth first, a window before its children, and unwinds at once when the callback returns
// false.
bool enum_tree(HWND parent, WNDENUMPROC proc, LPARAM lparam) {
    for (HWND c : snapshot_children(parent)) {
        // An earlier callback may have destroyed this window since the snapshot was taken. If the
        // callback below destroys c itself, the recursion finds a dead handle and visits nothing.
        if (!IsWindow(c)) continue;
        if (!proc(c, lparam)) return false;
        if (!enum_tree(c, proc, lparam)) return false;
    }
    return true;
}

// Null criteria match everything. The class may be given as an atom (a value below 0x10000) or as
// a name compared without case, while the window text must match exactly, case included.
bool matches(const Window* w, LPCSTR class_name, LPCSTR window_name) {
    if (class_name) {
        if ((reinterpret_cast<ULONG_PTR>(class_name) >> 16) == 0) {
            if (w->cls->atom != static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(class_name))) return false;
        } else if (!same_name(class_name, w->cls->name)) {
            return false;
        }
    }
    return !window_name || w->text == window_name;
}
}  // namespace

BOOL IsWindow(HWND hwnd) {
    Guard g(wm().mutex);
    return win(hwnd) ? TRUE : FALSE;
}

// A window counts as visible only if it and its ancestors up to the desktop have WS_VISIBLE. A
// chain that ends before reaching the desktop gives FALSE. Unlike shown_on_screen, minimised
// windows still count.
BOOL IsWindowVisible(HWND hwnd) {
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    for (; w; w = win(w->parent)) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
        if (w->hwnd == wm().desktop) return TRUE;
    }
    return FALSE;
}

// Looks at the window's own flag only; a disabled ancestor does not change the answer.
BOOL IsWindowEnabled(HWND hwnd) {
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Returns whether the window was disabled before the call, not whether the call worked, so FALSE
// means either previously enabled or an invalid handle.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    bool was_disabled, changed;
    {
        Guard g(wm().mutex);
        Window* w = live(hwnd);
        if (!w) return FALSE;
        was_disabled = (w->style & WS_DISABLED) != 0;
        // The two flags have opposite senses, so equal values mean a change: disabled (true) with
        // enable (true) switches the window on, while enabled (false) with enable (true) changes
        // nothing.
        changed = was_disabled == static_cast<bool>(enable);
        if (enable) w->style &= ~WS_DISABLED;
        else w->style |= WS_DISABLED;
    }
    // The lock has been released here because SendMessageA can run a window procedure, which must
    // not happen under it. The style bit is already updated, so handlers that ask see the new
    // state.
    if (changed) {
        if (!enable) {
            // A disabled window loses the focus and the capture.
            HWND focus = GetFocus();
            if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
            HWND capture = GetCapture();
            if (capture && (capture == hwnd || IsChild(hwnd, capture))) ReleaseCapture();
        }
        SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    }
    return was_disabled ? TRUE : FALSE;
}

// Climbs only through windows with WS_CHILD, so the walk stops at a top-level window and ownership
// never counts. A window is not its own child.
BOOL IsChild(HWND parent, HWND hwnd) {
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == parent) return TRUE;
        w = win(w->parent);
    }
    return FALSE;
}

BOOL IsIconic(HWND hwnd) {
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

// A child reports its parent and a popup its owner; a plain top-level window gives null although
// its parent field holds the desktop.
HWND GetParent(HWND hwnd) {
    Guard g(wm().mutex);
    Window* w = live(hwnd);
    if (!w) return nullptr;
    if (w->style & WS_CHILD) return w->parent;
    if (w->style & WS_POPUP) return w->owner;
    return nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    Guard g(wm().mutex);
    Window* w = live(hwnd);
    if (!w) return nullptr;
    switch (flags) {
        case GA_PARENT: return w->parent;
        // top_level_of climbs parent links only. GA_ROOTOWNER then also follows owners from that
        // window until one is missing or dead.
        case GA_ROOT: {
            Window* t = top_level_of(w);
            return t ? t->hwnd : nullptr;
        }
        case GA_ROOTOWNER: {
            Window* t = top_level_of(w);
            while (t && t->owner && win(t->owner)) t = win(t->owner);
            return t ? t->hwnd : nullptr;
        }
        default: return nullptr;
    }
}

// Moves a window to the top of another parent's children, null meaning the desktop, and returns
// the previous parent. The rect is kept as it is, so the same numbers now count from the new
// parent's client origin.
HWND SetParent(HWND hwnd, HWND new_parent) {
    HWND old;
    {
        Guard g(wm().mutex);
        Window* w = live(hwnd);
        if (!w) return nullptr;
        Window* np = win(new_parent ? new_parent : wm().desktop);
        if (!np) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // Climbs from the new parent to refuse the window itself or one of its descendants. If A
        // contains B, moving A under B would meet A on the way up; allowing it would make a loop
        // that the parent walks never leave.
        for (Window* a = np; a; a = win(a->parent))
            if (a == w) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
        old = w->parent;
        bool shown = shown_on_screen(w);
        // Must come before the relinking, since the screen rectangle is worked out through the
        // parent chain and would otherwise no longer give the place being vacated.
        if (shown) expose_screen_area(RectRegion(window_screen_rect(w)));
        Window* op = win(old);
        if (op) op->children.erase(std::remove(op->children.begin(), op->children.end(), hwnd), op->children.end());
        w->parent = np->hwnd;
        // The front of the list is the top of the z-order.
        np->children.insert(np->children.begin(), hwnd);
        if (np->hwnd == wm().desktop) w->style &= ~WS_CHILD;
        bump_layout();
        if (shown_on_screen(w)) expose_screen_area(RectRegion(window_screen_rect(w)));
    }
    return old == wm().desktop ? GetDesktopWindow() : old;
}

// Sibling queries rely on children being ordered topmost first, so GW_HWNDNEXT goes down the
// z-order and GW_HWNDPREV goes up, with null past either end. The desktop has no parent and
// therefore no siblings.
HWND GetWindow(HWND hwnd, UINT cmd) {
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (cmd == GW_OWNER) return w->owner;
    if (cmd == GW_ENABLEDPOPUP) {
        // The window table is unordered, so with several enabled popups the one returned is not
        // tied to z-order.
        for (auto& [h, o] : wm().windows)
            if (o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return o->hwnd;
        return nullptr;
    }
    Window* p = win(w->parent);
    if (!p) return nullptr;
    auto& s = p->children;
    auto it = std::find(s.begin(), s.end(), hwnd);
    switch (cmd) {
        case GW_HWNDFIRST: return s.front();
        case GW_HWNDLAST: return s.back();
        case GW_HWNDNEXT: return (it == s.end() || it + 1 == s.end()) ? nullptr : *(it + 1);
        case GW_HWNDPREV: return (it == s.begin() || it == s.end()) ? nullptr : *(it - 1);
        default: return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd) { return GetWindow(hwnd ? hwnd : GetDesktopWindow(), GW_CHILD); }
HWND GetNextWindow(HWND hwnd, UINT cmd) { return GetWindow(hwnd, cmd); }

HWND GetDesktopWindow() {
    Guard g(wm().mutex);
    return wm().desktop;
}

// Falls back to the window itself when the remembered popup is gone, hidden or was never set.
HWND GetLastActivePopup(HWND hwnd) {
    Guard g(wm().mutex);
    Window* w = live(hwnd);
    if (!w) return nullptr;
    Window* p = win(w->last_active_popup);
    return p && (p->style & WS_VISIBLE) ? p->hwnd : hwnd;
}

// Visits top-level windows from a snapshot, topmost first, with no lock held during the callback.
// Windows created meanwhile are not visited.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lparam) {
    if (!proc) return FALSE;
    for (HWND h : snapshot_children(nullptr))
        if (IsWindow(h) && !proc(h, lparam)) return FALSE;
    return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lparam) {
    if (!proc) return FALSE;
    return enum_tree(parent, proc, lparam) ? TRUE : FALSE;
}

BOOL EnumThreadWindows(DWORD thread_id, WNDENUMPROC proc, LPARAM lparam) {
    if (!proc) return FALSE;
    for (HWND h : snapshot_children(nullptr)) {
        DWORD t;
        {
            // The lock covers just the thread lookup and is dropped before the callback runs.
            Guard g(wm().mutex);
            Window* w = win(h);
            if (!w) continue;
            t = w->thread;
        }
        if (t == thread_id && !proc(h, lparam)) return FALSE;
    }
    return TRUE;
}

// Searches direct children only, topmost first. Passing the previous result as the starting window
// continues the search below it.
HWND FindWindowExA(HWND parent, HWND after, LPCSTR class_name, LPCSTR window_name) {
    Guard g(wm().mutex);
    Window* p = win(parent ? parent : wm().desktop);
    if (!p) return nullptr;
    auto& kids = p->children;
    auto it = kids.begin();
    if (after) {
        // A starting window that is not among these children leaves the iterator at the end, so
        // nothing is found.
        it = std::find(kids.begin(), kids.end(), after);
        if (it != kids.end()) ++it;
    }
    for (; it != kids.end(); ++it) {
        Window* w = win(*it);
        if (w && matches(w, class_name, window_name)) return w->hwnd;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

HWND FindWindowA(LPCSTR class_name, LPCSTR window_name) { return FindWindowExA(nullptr, nullptr, class_name, window_name); }

// The process id is always reported as 1. A return of 0 marks a dead handle, which the text
// functions below use as their validity test.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD process_id) {
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    if (!w) return 0;
    if (process_id) *process_id = 1;
    return w->thread;
}

int GetDlgCtrlID(HWND hwnd) {
    Guard g(wm().mutex);
    Window* w = live(hwnd);
    return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

// Checks direct children in z-order, so the topmost wins when ids repeat.
HWND GetDlgItem(HWND dialog, int id) {
    Guard g(wm().mutex);
    Window* p = live(dialog);
    if (!p) return nullptr;
    for (HWND c : p->children) {
        Window* w = win(c);
        if (w && static_cast<int>(w->id) == id) return c;
    }
    return nullptr;
}

// The text goes through WM_SETTEXT so the window's procedure can handle it; null is sent as an
// empty string.
BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (!IsWindow(hwnd)) return FALSE;
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

// Copies at most max_count - 1 bytes and returns the count without the terminator. On the direct
// path, "Hello" with max_count 4 gives n = min(5, 3) = 3 and the buffer holds "Hel".
int GetWindowTextA(HWND hwnd, LPSTR buffer, int max_count) {
    if (!buffer || max_count <= 0) return 0;
    DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
    if (!thread) {
        buffer[0] = 0;
        return 0;
    }
    // Another thread's window is read directly, so a busy owner cannot block the caller.
    if (thread == current_thread())
        return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(max_count), reinterpret_cast<LPARAM>(buffer)));
    Guard g(wm().mutex);
    // The window is looked up again because it may have gone since its thread was read; then the
    // result is an empty string.
    Window* w = win(hwnd);
    int n = w ? static_cast<int>(std::min<size_t>(w->text.size(), static_cast<size_t>(max_count - 1))) : 0;
    if (w) std::memcpy(buffer, w->text.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

int GetWindowTextLengthA(HWND hwnd) {
    DWORD thread = GetWindowThreadProcessId(hwnd, nullptr);
    if (!thread) return 0;
    if (thread == current_thread()) return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    return w ? static_cast<int>(w->text.size()) : 0;
}

// Keeps one entry per key: setting an existing name replaces its value in place.
BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
    if (!name) return FALSE;
    Guard g(wm().mutex);
    Window* w = live(hwnd);
    if (!w) return FALSE;
    std::string key = prop_key(name);
    for (auto& [k, v] : w->props)
        if (k == key) {
            v = data;
            return TRUE;
        }
    w->props.emplace_back(key, data);
    return TRUE;
}

// Null can mean a dead window, an absent property or a stored null.
HANDLE GetPropA(HWND hwnd, LPCSTR name) {
    if (!name) return nullptr;
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    if (!w) return nullptr;
    std::string key = prop_key(name);
    for (auto& [k, v] : w->props)
        if (k == key) return v;
    return nullptr;
}

// Hands the stored value back to the caller and drops only the list entry.
HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
    if (!name) return nullptr;
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    if (!w) return nullptr;
    std::string key = prop_key(name);
    for (auto it = w->props.begin(); it != w->props.end(); ++it)
        if (it->first == key) {
            HANDLE v = it->second;
            w->props.erase(it);
            return v;
        }
    return nullptr;
}

// Non-negative indexes are byte offsets into the extra bytes; negative ones select named fields.
// With 8-byte LONG_PTR and 12 extra bytes, index 8 cannot hold a full value (16 > 12) but does
// hold a LONG (12), which is read and sign-extended.
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    Guard g(wm().mutex);
    Window* w = live(hwnd);
    if (!w) return 0;
    if (index >= 0) {
        if (static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size()) {
            // A 32-bit slot at the end of the extra bytes.
            if (static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
                LONG v;
                // memcpy is used because the offset need not be aligned.
                std::memcpy(&v, w->extra.data() + index, sizeof v);
                return v;
            }
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    switch (index) {
        case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
        // The same index means the parent for a child and the owner for other windows.
        case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
        case GWLP_ID: return static_cast<LONG_PTR>(w->id);
        case GWLP_USERDATA: return w->user_data;
        case GWL_STYLE: return static_cast<LONG>(w->style);
        case GWL_EXSTYLE: return static_cast<LONG>(w->exstyle);
        default: SetLastError(ERROR_INVALID_INDEX); return 0;
    }
}

// Returns the previous value, so 0 can be either a failure or a value that was 0.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    LONG_PTR old = GetWindowLongPtrA(hwnd, index);
    bool style_changed = false;
    DWORD new_style = 0;
    {
        Guard g(wm().mutex);
        Window* w = live(hwnd);
        if (!w) return 0;
        if (index >= 0) {
            // Chooses the same width as the getter: a full value where it fits, a LONG at the
            // tail, otherwise an error.
            size_t n = static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size() ? sizeof(LONG_PTR)
                       : static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()   ? sizeof(LONG)
                                                                                          : 0;
            if (!n) {
                SetLastError(ERROR_INVALID_INDEX);
                return 0;
            }
            if (n == sizeof(LONG)) {
                LONG v = static_cast<LONG>(value);
                std::memcpy(w->extra.data() + index, &v, n);
            } else {
                std::memcpy(w->extra.data() + index, &value, n);
            }
            return old;
        }
        switch (index) {
            case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
            case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
            case GWLP_HWNDPARENT:
                // A child's parent is left alone here, since changing it also means editing both
                // children lists.
                if (!(w->style & WS_CHILD)) w->owner = reinterpret_cast<HWND>(value);
                break;
            case GWLP_ID: w->id = static_cast<UINT_PTR>(value); break;
            case GWLP_USERDATA: w->user_data = value; break;
            case GWL_STYLE:
                new_style = static_cast<DWORD>(value);
                style_changed = true;
                break;
            case GWL_EXSTYLE: w->exstyle = static_cast<DWORD>(value); break;
            default: SetLastError(ERROR_INVALID_INDEX); return 0;
        }
    }
    if (style_changed) {
        // Styles change quietly: visibility and frames follow later moves and paints.
        Guard g(wm().mutex);
        // The lock was released in between, so the handle is resolved afresh.
        if (Window* w = win(hwnd)) {
            w->style = new_style;
            bump_layout();
        }
    }
    return old;
}

LONG GetWindowLongA(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrA(hwnd, index)); }
// Extra bytes are written here directly, because the pointer-sized setter would store eight bytes
// on a 64-bit build and overwrite the neighbouring 32-bit slot. Negative indexes are passed on.
LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    if (index >= 0) {
        // Extra bytes hold 32-bit values here.
        LONG old = 0;
        Guard g(wm().mutex);
        Window* w = live(hwnd);
        if (!w || static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    return proc ? proc(hwnd, msg, wparam, lparam) : 0;
}

// Gives the same id for the same name in any letter case. Ids run from 0xC000 to 0xFFFF, 16384 in
// all, and are not reused; once they run out, new names get 0 while known ones still resolve.
UINT RegisterWindowMessageA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Guard g(wm().mutex);
    auto key = upper(name);
    auto it = wm().registered_messages.find(key);
    if (it != wm().registered_messages.end()) return it->second;
    if (wm().next_message > 0xFFFF) return 0;
    UINT id = wm().next_message++;
    wm().registered_messages.emplace(key, id);
    return id;
}

DWORD GetSysColor(int index) {
    // The classic grey scheme.
    static const COLORREF colours[] = {
        RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128), RGB(192, 192, 192),
        RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
        RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255),
        RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
        RGB(255, 255, 255), RGB(0, 0, 0),       RGB(192, 192, 192), RGB(0, 0, 0),       RGB(255, 255, 225),
    };
    // Out-of-range indexes return 0, which is also the value of black.
    if (index < 0 || index >= static_cast<int>(sizeof colours / sizeof colours[0])) return 0;
    return colours[index];
}
