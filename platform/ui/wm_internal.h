#pragma once
// The window system's shared state, for its own source files only.
//
// Locking: one recursive mutex guards the window table, the tree and every
// window's data; each thread queue has its own mutex. The window mutex may
// be held while a queue mutex is taken, never the other way round, and no
// lock is held while a window procedure runs. The window mutex is ranked
// (lock_order.h): the drawing layer's lock comes before it, the menus' and
// the screen surface's after it.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/lock_order.h"
#include "platform/ui/rect_region.h"
#include "platform/ui/ui.h"

namespace kestrova::ui::detail {

struct WindowClass {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int cls_extra = 0, wnd_extra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr, icon_small = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menu_name;
    std::vector<uint8_t> extra;
    int windows = 0;
};

// The screen's pixels under a shown window of a CS_SAVEBITS class.
struct SavedBits {
    RECT rect{};  // screen coordinates
    int surface_width = 0, surface_height = 0, bits_per_pixel = 0;
    std::vector<uint8_t> pixels;  // the rect's rows, one after the other
};

struct Window {
    HWND hwnd = nullptr;
    std::shared_ptr<WindowClass> cls;
    DWORD style = 0, exstyle = 0;
    HWND parent = nullptr;  // the desktop for top-level windows
    HWND owner = nullptr;
    std::vector<HWND> children;  // z-order, topmost first
    RECT rect{};                 // in the parent's client coordinates
    RECT insets{};               // non-client widths on each side
    std::string text;
    WNDPROC proc = nullptr;
    DWORD thread = 0;
    HINSTANCE instance = nullptr;
    UINT_PTR id = 0;  // child id, or the menu of a top-level window
    LONG_PTR user_data = 0;
    std::vector<uint8_t> extra;
    std::vector<std::pair<std::string, HANDLE>> props;
    RectRegion update;      // client coordinates
    RectRegion paint_clip;  // screen coordinates, between BeginPaint and EndPaint
    bool painting = false;
    bool erase_pending = false, frame_pending = false, internal_paint = false;
    bool destroying = false;
    HMENU system_menu = nullptr;
    HWND last_active_popup = nullptr;
    HICON icon_big = nullptr, icon_small = nullptr;
    RECT normal_rect{};
    std::unique_ptr<SavedBits> saved_bits;
};

struct WmState {
    RankedRecursiveMutex mutex{LockRank::ui_windows, "window system (platform/ui windows)"};
    std::unordered_map<uintptr_t, std::unique_ptr<Window>> windows;
    uintptr_t next_handle = 0x10020;
    HWND desktop = nullptr;
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM next_atom = 0xC000;
    std::map<std::string, UINT> registered_messages;  // upper-cased names
    UINT next_message = 0xC000;
    HWND focus = nullptr, active = nullptr, capture = nullptr;
    POINT cursor{};
    bool cursor_clipped = false;
    RECT cursor_clip{};
    uint64_t layout_generation = 1;
    UINT double_click_ms = 500;
};

using Guard = std::lock_guard<RankedRecursiveMutex>;
WmState& wm();
// Lock held. Null when the handle is not a live window (the desktop is one).
Window* win(HWND hwnd);
std::string upper(const std::string& s);
bool same_name(const char* a, const std::string& b);

// ---- geometry (lock held)
RECT window_screen_rect(const Window* w);
RECT client_screen_rect(const Window* w);
LONG width(const RECT& r);
LONG height(const RECT& r);
bool shown_on_screen(const Window* w);  // visible and not minimised, with all ancestors
bool is_top_level(const Window* w);
Window* top_level_of(Window* w);
RectRegion visible_region_locked(const Window* w, bool client_area);
RECT compute_insets(DWORD style, DWORD exstyle);
// The window's answer to WM_GETMINMAXINFO, asked with the defaults: the
// maximised rectangle is the parent's client area (the screen for a
// top-level window), tracking from SM_CXMINTRACK up to the screen with a
// frame's width around it. Lock not held.
MINMAXINFO ask_min_max_info(HWND hwnd);
// Whether sizing the window obeys its tracking sizes: a sizing frame, or a
// window that is neither a popup nor a child.
bool obeys_track_sizes(DWORD style);
HWND window_from_point_locked(POINT pt, bool for_input);

// ---- queues
struct ThreadQueue;
// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> current_queue();
std::shared_ptr<ThreadQueue> queue_of(DWORD thread_id);
// Wakes a thread's waits (something to paint, input queued, ...).
void wake_thread(DWORD thread_id);
DWORD current_thread();

struct InputEvent {
    UINT message = 0;  // the client message as the input came (WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_KEYDOWN, ...)
    HWND hwnd = nullptr;
    POINT pt{};
    WPARAM wparam = 0;
    LPARAM lparam = 0;
    DWORD time = 0;
    int ch = -1;  // the character a key press types
};
// Queues input for the thread of ev.hwnd (mouse moves coalesce).
void queue_input(const InputEvent& ev);
// Turns queued input into the message the window sees (hit testing, double
// clicks, activation); false when the input is dropped. `remove`: the
// message is being taken, so side effects happen.
bool cook_input(const InputEvent& ev, MSG& out, bool remove, bool& eaten);
// Input its window went before reading: it goes with the window, and the key
// or button it presses or releases still is as it says (the release of a
// press that closed its window). Lock not held.
void input_dropped(const InputEvent& ev);

// Runs a window's procedure on the calling thread (which must own it).
LRESULT call_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
DWORD now_ms();

// ---- painting
// Lock held: the first window of `thread` (in paint order) that needs WM_PAINT.
HWND find_paint_window(DWORD thread, HWND filter);
// Invalidates the screen area under a window change so whatever is
// uncovered paints again; the desktop's part is filled at once.
void expose_screen_area(const RectRegion& screen_area);
// A top-level window of a CS_SAVEBITS class keeps what the screen showed
// under it while it is shown, and puts it back when it hides, moves or goes,
// before what lies under it is exposed: pixels that no window paints again
// (a bar that validates the gaps between its buttons) then show what they
// showed before rather than the window's leftovers.
void save_bits_under(Window* w);
void restore_bits_under(Window* w);
void invalidate_locked(Window* w, const RectRegion& client_region, bool erase, bool children);
void bump_layout();

// ---- focus and activation (no lock held)
void activate_window(HWND hwnd, WPARAM how);
void window_going_away(HWND hwnd);  // fixes focus, capture and activation

// ---- hooks
bool run_input_hook(int id, int code, WPARAM wparam, LPARAM lparam);  // true: discard
void run_getmessage_hook(MSG& msg, UINT remove);
bool any_hooks();

// ---- backend
// On the display thread: polls input and presents when due. Returns the
// longest a wait may sleep before calling again (ms), or -1 for no limit.
int pump_display_if_owner();
// On any other thread, as it goes idle: shows what it drew, where the
// backend lets a thread other than its own show a frame.
void present_display_if_not_owner();
void send_cursor_to_backend();

// ---- classes and queues of other files
std::shared_ptr<WindowClass> find_class(LPCSTR name);
void kill_window_timers(HWND hwnd, DWORD thread);  // and drops its queued messages
void post_front(const MSG& m);                     // next message the calling thread takes
// Waits until the calling thread's queue has something or `deadline` passes
// (program clock).
bool wait_message_until(uint64_t deadline);
// Runs a local loop (menus, window moves) until `handle` returns false: input
// goes to `handle`, everything else is dispatched as usual.
void local_loop(const std::function<bool(MSG&)>& handle, int filter_code);

// ---- menus
void destroy_window_menus(Window* w);
bool menu_is_tracking();

}  // namespace kestrova::ui::detail
