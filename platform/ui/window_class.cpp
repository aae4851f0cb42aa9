/*
 * Keeps the list of registered window classes and answers the Win32 class calls from it.
 * Registration copies the caller's structure into a shared WindowClass, appends it to wm().classes
 * and hands back an atom. Later calls find the entry by name or atom through find_class, or reach
 * it through the cls pointer of a window made from it. Windows share the entry instead of copying
 * it whole, so a style or brush set through one window is what the next read through another
 * returns. Access to the list happens under wm().mutex.
 */
#include <algorithm>
#include <cstring>

#include "platform/base/last_error.h"
#include "platform/ui/wm_internal.h"

namespace kestrova::ui::detail {

// Takes no lock itself, so the caller must hold wm().mutex. The shared_ptr it returns keeps the
// class alive even if the entry is erased from the list meanwhile.
std::shared_ptr<WindowClass> find_class(LPCSTR name) {
    if (!name) return nullptr;
    for (auto& c : wm().classes) {
        // By Win32 convention a name whose bits above the low 16 are all zero is an atom, not a
        // pointer. The value 0xC001, for instance, is compared with c->atom and must not be read
        // as text.
        if (reinterpret_cast<ULONG_PTR>(name) >> 16 == 0) {
            if (c->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name))) return c;
        } else if (same_name(name, c->name)) {
            return c;
        }
    }
    return nullptr;
}

}  // namespace kestrova::ui::detail

using namespace kestrova::ui::detail;

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    // An atom is refused as the name because there would be no text to copy into c->name. The
    // lower bound on the extra sizes matters too: a negative count cast to size_t further down
    // would ask for a huge block.
    if (!wc || !wc->lpszClassName || (reinterpret_cast<ULONG_PTR>(wc->lpszClassName) >> 16) == 0 ||
        wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 4096 || wc->cbWndExtra > 4096) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Guard g(wm().mutex);
    // The lookup and the push_back below share one Guard, so two threads can't both register the
    // same name.
    if (find_class(wc->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = std::make_shared<WindowClass>();
    c->name = wc->lpszClassName;
    c->atom = wm().next_atom++;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->cls_extra = wc->cbClsExtra;
    c->wnd_extra = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->icon_small = wc->hIconSm;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    // An integer resource id is not a pointer and can't be copied as a string, so it leaves
    // menu_name unset.
    if (wc->lpszMenuName && (reinterpret_cast<ULONG_PTR>(wc->lpszMenuName) >> 16) != 0) c->menu_name = wc->lpszMenuName;
    c->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
    wm().classes.push_back(c);
    return c->atom;
}

ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (!wc) return 0;
    WNDCLASSEXA ex{sizeof(WNDCLASSEXA), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                   wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassExA(&ex);
}

BOOL UnregisterClassA(LPCSTR name, HINSTANCE) {
    Guard g(wm().mutex);
    auto c = find_class(name);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // CreateWindowExA raises this count and DestroyWindow lowers it, so a class can go only when
    // no window made from it is left.
    if (c->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    auto& v = wm().classes;
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
    return TRUE;
}

// The lpszClassName handed back is the caller's own pointer or atom, not the stored text, so it
// lives only as long as what the caller passed in.
BOOL GetClassInfoExA(HINSTANCE, LPCSTR name, WNDCLASSEXA* out) {
    Guard g(wm().mutex);
    auto c = find_class(name);
    if (!c || !out) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *out = WNDCLASSEXA{sizeof(WNDCLASSEXA), c->style, c->proc, c->cls_extra, c->wnd_extra, c->instance, c->icon,
                       c->cursor, c->background, nullptr, name, c->icon_small};
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR name, WNDCLASSA* out) {
    WNDCLASSEXA ex;
    if (!out || !GetClassInfoExA(instance, name, &ex)) return FALSE;
    *out = WNDCLASSA{ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance, ex.hIcon, ex.hCursor,
                     ex.hbrBackground, nullptr, name};
    return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int max_count) {
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    if (!w || !buffer || max_count <= 0) return 0;
    // max_count includes the terminator. For "Button" and a max_count of 4, n is min(6, 3) = 3, so
    // the buffer gets "But" plus the zero and 3 is returned.
    int n = static_cast<int>(std::min<size_t>(w->cls->name.size(), static_cast<size_t>(max_count - 1)));
    std::memcpy(buffer, w->cls->name.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) {
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    if (!w) return 0;
    WindowClass& c = *w->cls;
    if (index >= 0) {
        // A non-negative index is a byte offset into the class's extra bytes, and the whole value
        // must fit. With 16 extra bytes and 8-byte values, offset 8 passes and offset 9 fails.
        if (static_cast<size_t>(index) + sizeof(ULONG_PTR) > c.extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        ULONG_PTR v;
        // The offset need not be aligned for a ULONG_PTR, so the value is copied out bytewise.
        std::memcpy(&v, c.extra.data() + index, sizeof v);
        return v;
    }
    switch (index) {
        case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
        case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
        case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
        case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.icon_small);
        case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
        case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
        case GCL_STYLE: return c.style;
        case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wnd_extra);
        case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.cls_extra);
        default: SetLastError(ERROR_INVALID_INDEX); return 0;
    }
}

ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    if (!w) return 0;
    // Locks wm().mutex a second time on the same thread, so the mutex has to allow that. For an
    // offset out of range this call also sets ERROR_INVALID_INDEX, and the check below need only
    // return 0.
    ULONG_PTR old = GetClassLongPtrA(hwnd, index);
    WindowClass& c = *w->cls;
    if (index >= 0) {
        if (static_cast<size_t>(index) + sizeof(ULONG_PTR) > c.extra.size()) return 0;
        std::memcpy(c.extra.data() + index, &value, sizeof value);
        return old;
    }
    switch (index) {
        case GCLP_HBRBACKGROUND: c.background = reinterpret_cast<HBRUSH>(value); break;
        case GCLP_HCURSOR: c.cursor = reinterpret_cast<HCURSOR>(value); break;
        case GCLP_HICON: c.icon = reinterpret_cast<HICON>(value); break;
        case GCLP_HICONSM: c.icon_small = reinterpret_cast<HICON>(value); break;
        // CreateWindowExA copies the procedure into each window, so the new one reaches windows
        // created from now on, not those already made.
        case GCLP_WNDPROC: c.proc = reinterpret_cast<WNDPROC>(value); break;
        case GCL_STYLE: c.style = static_cast<UINT>(value); break;
        // The extra sizes and the module can be read but not replaced; c.extra was allocated from
        // the size given at registration.
        default: return 0;
    }
    return old;
}

DWORD GetClassLongA(HWND hwnd, int index) { return static_cast<DWORD>(GetClassLongPtrA(hwnd, index)); }
DWORD SetClassLongA(HWND hwnd, int index, LONG value) { return static_cast<DWORD>(SetClassLongPtrA(hwnd, index, value)); }
