/*
 * Hands out cursor and icon handles, keeps the record behind each in one table under a mutex, and
 * passes the current shape to the display backend. Loads are remembered by instance and name, so
 * the same request gives the same handle again. SetCursor and ShowCursor only note the change and
 * raise a generation number; the backend hears of it when send_cursor_to_backend finds that number
 * different from the one it handled last.
 */
#include <atomic>
#include <map>

#include "platform/backend/backend.h"
#include "platform/base/last_error.h"
#include "platform/ui/display.h"
#include "platform/ui/wm_internal.h"
#include "platform/base/host_slot.h"

namespace kestrova::ui {

namespace {
struct CursorRecord {
    ULONG_PTR id = 0;
    bool shared = false;  // standard and resource cursors are never destroyed
    bool icon = false;
    display::CursorShape shape;
};

struct Cursors {
    std::mutex m;
    std::map<uintptr_t, CursorRecord> table;
    std::map<std::pair<uintptr_t, std::string>, HCURSOR> loaded;
    uintptr_t next = 0x20000;
    HCURSOR current = nullptr;
    // The cursor is visible while this is 0 or more.
    int show_count = 0;
    uint64_t generation = 1;
    // Starts behind generation, so the first send is not skipped.
    uint64_t shown_generation = 0;
};
Cursors& cursors() {
    static Cursors c;
    return c;
}

// Ids without a case of their own, 32512 and 32647 among them, get the arrow.
display::CursorShape::Standard standard_shape(ULONG_PTR id) {
    using S = display::CursorShape;
    switch (id) {
        case 32513: return S::ibeam;
        case 32514: return S::wait;
        case 32515: return S::cross;
        case 32516: return S::up_arrow;
        case 32642: return S::size_nwse;
        case 32643: return S::size_nesw;
        case 32644: return S::size_we;
        case 32645: return S::size_ns;
        case 32646: return S::size_all;
        case 32648: return S::no;
        case 32649: return S::hand;
        case 32650: return S::app_starting;
        case 32651: return S::help;
        default: return S::arrow;
    }
}

std::string name_key(LPCSTR name) {
    // By the Windows convention a pointer with nothing above its low 16 bits is a number, not a
    // string, and must not be read: id 5 becomes "#5".
    if ((reinterpret_cast<ULONG_PTR>(name) >> 16) == 0) return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
    return detail::upper(name);
}

// Handles are counted numbers, not addresses: 0x20000, then 0x20004. The caller must hold c.m.
HCURSOR add(Cursors& c, CursorRecord rec) {
    HCURSOR h = reinterpret_cast<HCURSOR>(c.next);
    c.next += 4;
    c.table.emplace(reinterpret_cast<uintptr_t>(h), std::move(rec));
    return h;
}
}  // namespace

namespace {
kestrova::HostSlot<CursorResourceHost> g_cursor_resource_host;
}  // namespace

CursorResourceHost& GetCursorResourceHost() { return g_cursor_resource_host.get(); }
void SetCursorResourceHost(CursorResourceHost* host) { g_cursor_resource_host.set(host); }

// Gives 0 for an unknown handle and also for a cursor loaded by a string name.
ULONG_PTR cursor_id(HCURSOR cursor) {
    std::lock_guard g(cursors().m);
    auto it = cursors().table.find(reinterpret_cast<uintptr_t>(cursor));
    return it == cursors().table.end() ? 0 : it->second.id;
}

}  // namespace kestrova::ui

namespace kestrova::ui::detail {
// On the display thread: shows the cursor shape last set, if it changed.
void send_cursor_to_backend() {
    Cursors& c = cursors();
    display::CursorShape shape;
    {
        std::lock_guard g(c.m);
        if (c.shown_generation == c.generation) return;
        c.shown_generation = c.generation;
        auto it = c.table.find(reinterpret_cast<uintptr_t>(c.current));
        // A null or unknown handle hides the cursor, as a negative show count does.
        if (c.show_count < 0 || it == c.table.end()) shape.standard = display::CursorShape::hidden;
        else shape = it->second.shape;
    }
    // Called after the lock is released, on a copy of the shape, so the backend does not hold up
    // other threads using cursors.
    if (display::Backend* b = current_backend()) b->set_cursor(shape);
}
}  // namespace kestrova::ui::detail

using namespace kestrova::ui;

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (!name) return nullptr;
    Cursors& c = cursors();
    std::lock_guard g(c.m);
    auto key = std::make_pair(reinterpret_cast<uintptr_t>(instance), name_key(name));
    if (auto it = c.loaded.find(key); it != c.loaded.end()) return it->second;
    CursorRecord rec;
    rec.shared = true;
    rec.id = (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0 ? reinterpret_cast<ULONG_PTR>(name) : 0;
    if (!instance) {
        // A string name leaves the id at 0, so without an instance it fails here too.
        if (rec.id < 32512 || rec.id > 32651) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        rec.shape.standard = standard_shape(rec.id);
    } else {
        CursorImage image;
        // The host runs with the cursor lock held and must not call back into these functions, as
        // the mutex is not recursive. The pixel count must match exactly: a 32 by 32 image needs
        // 1024.
        if (!GetCursorResourceHost().LoadCursorResource(instance, name, image) || image.width <= 0 || image.height <= 0 ||
            image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        rec.shape.standard = kestrova::display::CursorShape::custom;
        rec.shape.width = image.width;
        rec.shape.height = image.height;
        rec.shape.hot_x = image.hot_x;
        rec.shape.hot_y = image.hot_y;
        rec.shape.pixels = std::move(image.pixels);
    }
    HCURSOR h = add(c, std::move(rec));
    // Remembered handles stay valid because their records are shared and DestroyCursor leaves
    // those in the table.
    c.loaded.emplace(key, h);
    return h;
}

HCURSOR SetCursor(HCURSOR cursor) {
    Cursors& c = cursors();
    std::lock_guard g(c.m);
    HCURSOR old = c.current;
    // Setting the same cursor again raises no generation, so it costs no backend call.
    if (old != cursor) {
        c.current = cursor;
        ++c.generation;
    }
    return old;
}

HCURSOR GetCursor() {
    std::lock_guard g(cursors().m);
    return cursors().current;
}

// Calls add up: from 0, two hides give -2, and it takes two shows to make the cursor visible
// again.
int ShowCursor(BOOL show) {
    Cursors& c = cursors();
    std::lock_guard g(c.m);
    c.show_count += show ? 1 : -1;
    ++c.generation;
    return c.show_count;
}

BOOL DestroyCursor(HCURSOR cursor) {
    Cursors& c = cursors();
    std::lock_guard g(c.m);
    auto it = c.table.find(reinterpret_cast<uintptr_t>(cursor));
    if (it == c.table.end()) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    // Shared cursors (standard and resource ones) stay valid, as on Windows.
    if (!it->second.shared) c.table.erase(it);
    return TRUE;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (!name) return nullptr;
    Cursors& c = cursors();
    std::lock_guard g(c.m);
    // Cursors and icons share the map of loaded handles. The low bit, which is clear in an aligned
    // instance value, keeps an icon apart from a cursor of the same name.
    auto key = std::make_pair(reinterpret_cast<uintptr_t>(instance) | 1u, name_key(name));
    if (auto it = c.loaded.find(key); it != c.loaded.end()) return it->second;
    CursorRecord rec;
    rec.shared = true;
    rec.icon = true;
    rec.id = (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0 ? reinterpret_cast<ULONG_PTR>(name) : 0;
    HICON h = add(c, std::move(rec));
    c.loaded.emplace(key, h);
    return h;
}

// Icons live in the same table as cursors, so one routine serves both.
BOOL DestroyIcon(HICON icon) { return DestroyCursor(icon); }
