/*
 * Turns raw mouse and keyboard events into window messages, and looks after capture, focus,
 * activation and the cursor. Router gives mouse and key events a provisional target and queues
 * them; when a thread reads its queue, cook_input settles the final target, hit-tests, finds
 * double clicks, runs hooks and activates windows. The two key tables follow these two stages.
 * State shared between threads is guarded by the wm() mutex, which is released before window
 * messages are sent, so that handlers can call back into the functions here.
 */
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/backend/screen_surface.h"
#include "platform/ui/display.h"
#include "platform/ui/wm_internal.h"
#include "platform/base/host_slot.h"
#include "platform/base/thread.h"

namespace kestrova::ui::detail {

namespace {

// Two tables indexed by virtual key, with 0x80 for down and 0x01 for the toggle. Router updates
// async as input arrives; sync changes only when an event is taken from the queue or dropped, so
// it matches what the program has read so far. Both are used with the wm() mutex held.
struct KeyState {
    BYTE async[256]{};
    BYTE sync[256]{};
};
KeyState& keys() {
    static KeyState k;
    return k;
}

// The last button press, for double clicks.
struct LastClick {
    HWND hwnd = nullptr;
    UINT message = 0;
    DWORD time = 0;
    POINT pt{};
    bool valid = false;
};
LastClick& last_click() {
    static LastClick c;
    return c;
}

// The character of the key press last taken from the queue, for TranslateMessage.
struct LastKey {
    MSG msg{};
    // -1 means the press brought no character, and translate_key_char then works one out from the
    // key.
    int ch = -1;
};
thread_local LastKey t_last_key;

bool is_down(const BYTE* table, int vk) { return table[vk & 0xFF] & 0x80; }

WPARAM mouse_flags(const BYTE* t) {
    WPARAM f = 0;
    if (is_down(t, VK_LBUTTON)) f |= MK_LBUTTON;
    if (is_down(t, VK_RBUTTON)) f |= MK_RBUTTON;
    if (is_down(t, VK_MBUTTON)) f |= MK_MBUTTON;
    if (is_down(t, VK_SHIFT)) f |= MK_SHIFT;
    if (is_down(t, VK_CONTROL)) f |= MK_CONTROL;
    return f;
}

// A repeated press of a held key leaves the toggle alone. Caps Lock, for example, goes 0x00, 0x81
// (pressed), 0x01 (released), 0x80 (pressed), 0x00 (released).
void set_key(BYTE* t, int vk, bool down) {
    BYTE& b = t[vk & 0xFF];
    if (down && !(b & 0x80)) b ^= 0x01;  // each press flips the toggle bit
    b = static_cast<BYTE>(down ? (b | 0x80) : (b & ~0x80));
    // Left and right keys count for the plain one.
    auto both = [&](int plain, int l, int r) {
        // The plain key stays down while either side is held: releasing left Shift with right
        // Shift still down keeps VK_SHIFT at 0x80. Its own toggle bit is kept as it was.
        if (vk == l || vk == r) t[plain] = static_cast<BYTE>((t[l] | t[r]) & 0x80) | (t[plain] & 1);
    };
    both(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    both(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    both(VK_MENU, VK_LMENU, VK_RMENU);
}

// 0 means the message is not a button message, which lets callers use the result as a condition.
int button_vk(UINT msg) {
    switch (msg) {
        case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: return VK_LBUTTON;
        case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: return VK_RBUTTON;
        case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK: return VK_MBUTTON;
        default: return 0;
    }
}

bool is_button_down(UINT m) { return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN; }

class Router : public display::InputSink {
public:
    void mouse_move(int x, int y) override {
        InputEvent ev;
        {
            Guard g(wm().mutex);
            auto f = display::ScreenSurface::instance().format();
            POINT pt{std::clamp(x, 0, f.width - 1), std::clamp(y, 0, f.height - 1)};
            if (wm().cursor_clipped) {
                const RECT& c = wm().cursor_clip;
                // The right and bottom edges are exclusive. The max keeps the upper bound from
                // falling below the lower one, which std::clamp does not allow, so an empty clip
                // rectangle pins the cursor to its left or top edge.
                pt.x = std::clamp<LONG>(pt.x, c.left, std::max(c.left, c.right - 1));
                pt.y = std::clamp<LONG>(pt.y, c.top, std::max(c.top, c.bottom - 1));
            }
            wm().cursor = pt;
            // The cursor has already moved by now, even if there is no window to tell about it.
            if (!target(ev, WM_MOUSEMOVE)) return;
        }
        queue_input(ev);
    }

    void mouse_button(display::MouseButton b, bool down) override {
        UINT base = b == display::MouseButton::left ? WM_LBUTTONDOWN
                    : b == display::MouseButton::right ? WM_RBUTTONDOWN
                                                       : WM_MBUTTONDOWN;
        // Each button's up message follows its down message by one, such as 0x201 and 0x202 for
        // the left button.
        UINT msg = down ? base : base + 1;
        InputEvent ev;
        {
            Guard g(wm().mutex);
            // Updated before the target is looked up, so the MK_ flags of a press include its own
            // button and those of a release do not.
            set_key(keys().async, button_vk(msg), down);
            if (!target(ev, msg)) return;
        }
        queue_input(ev);
    }

    void mouse_wheel(int delta) override {
        InputEvent ev;
        {
            Guard g(wm().mutex);
            // The wheel follows the keyboard focus, and goes to the window under the cursor only
            // when no window has it.
            HWND h = wm().focus ? wm().focus : window_from_point_locked(wm().cursor, true);
            if (!win(h)) return;
            ev = InputEvent{WM_MOUSEWHEEL, h, wm().cursor,
                            MAKEWPARAM(static_cast<WORD>(mouse_flags(keys().async)), static_cast<WORD>(static_cast<SHORT>(delta))),
                            MAKELPARAM(wm().cursor.x, wm().cursor.y), now_ms(), -1};
        }
        queue_input(ev);
    }

    void key(UINT vk, bool down, int ch) override {
        InputEvent ev;
        {
            Guard g(wm().mutex);
            // Read before set_key changes it, since bit 30 of lParam reports the state before this
            // event.
            bool was_down = is_down(keys().async, static_cast<int>(vk));
            set_key(keys().async, static_cast<int>(vk), down);
            bool alt = is_down(keys().async, VK_MENU);
            // Alt together with Ctrl counts as an ordinary key. The VK_MENU test is needed for the
            // release of Alt, when the table already shows it as up.
            bool sys = (alt && !is_down(keys().async, VK_CONTROL)) || vk == VK_F10 || vk == VK_MENU;
            UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
            HWND h = wm().focus ? wm().focus : wm().active;
            if (!win(h)) return;
            // The usual key lParam: repeat count 1, bit 29 for Alt, bit 30 for down before, bit 31
            // for a release. Letting go of a key without Alt gives 0xC0000001.
            DWORD flags = 1u | (alt ? (1u << 29) : 0u) | (was_down ? (1u << 30) : 0u) | (down ? 0u : (1u << 31));
            ev = InputEvent{msg, h, wm().cursor, vk, static_cast<LPARAM>(flags), now_ms(), ch};
        }
        queue_input(ev);
    }

    void character(int ch) override {
        InputEvent ev;
        {
            Guard g(wm().mutex);
            HWND h = wm().focus ? wm().focus : wm().active;
            if (!win(h)) return;
            // Queued as a finished WM_CHAR, so it needs no TranslateMessage and leaves both key
            // tables alone.
            ev = InputEvent{WM_CHAR, h, wm().cursor, static_cast<WPARAM>(ch & 0xFF), 1, now_ms(), -1};
        }
        queue_input(ev);
    }

    void close_requested() override;
    void display_lost() override;
    void focus_changed(bool active) override { set_application_active(active); }

private:
    // Lock held. Captured input goes to the capture; otherwise to the window
    // under the cursor. A disabled top-level window takes the input only to
    // refuse it when it is taken from the queue (a press there brings the
    // box that disabled it forward).
    bool target(InputEvent& ev, UINT msg) {
        POINT pt = wm().cursor;
        HWND h = wm().capture;
        if (!win(h)) {
            h = window_from_point_locked(pt, true);
            if (!win(h)) return false;
        }
        // lParam stays 0 for now: cook_input works out the coordinates from the screen point when
        // the event is read, as the window may have moved by then.
        ev = InputEvent{msg, h, pt, mouse_flags(keys().async), 0, now_ms(), -1};
        return true;
    }
};

Router& router() {
    static Router r;
    return r;
}

void Router::close_requested() { GetCloseHost().OnCloseRequested(); }
void Router::display_lost() { GetCloseHost().OnDisplayLost(); }

// Call with the lock held. The second press must hit the same window with the same button, within
// the time limit and 2 pixels each way: after a press at (100,100), one at (102,99) counts and one
// at (103,100) does not.
bool is_double_click(const InputEvent& ev, HWND hwnd, bool client) {
    const LastClick& c = last_click();
    if (!c.valid || c.hwnd != hwnd || c.message != ev.message) return false;
    // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0 to 0x10
    // is 32 ms.
    if (ev.time - c.time > wm().double_click_ms) return false;
    if (std::abs(ev.pt.x - c.pt.x) > 2 || std::abs(ev.pt.y - c.pt.y) > 2) return false;
    if (!client) return true;  // non-client double clicks need no class style
    Window* w = win(hwnd);
    return w && (w->cls->style & CS_DBLCLKS);
}

// Whether the top-level window of `hwnd` is disabled: a modal loop that
// started after the input was aimed at it has the input now.
bool under_disabled_top(HWND hwnd) {
    Guard g(wm().mutex);
    Window* w = win(hwnd);
    Window* top = w ? top_level_of(w) : nullptr;
    return top && (top->style & WS_DISABLED);
}

// Where a key read now goes: the window with the keyboard now, or the
// active window when no window has it, whichever is first of this thread
// and takes input. A key goes there whatever window it was aimed at when
// it came: a box that opened since has it, and the keys typed behind the
// one that answered a box (aimed at the box then) belong to the keyboard as
// it is once the box is gone. `elsewhere`: the window with the keyboard
// when it is another thread's.
HWND key_target_now(HWND* elsewhere) {
    Guard g(wm().mutex);
    *elsewhere = nullptr;
    for (HWND h : {wm().focus, wm().active}) {
        Window* w = win(h);
        if (!w) continue;
        Window* top = top_level_of(w);
        // Focus inside a disabled top-level window does not count, so the loop goes on to the
        // active window.
        if (!top || (top->style & WS_DISABLED)) continue;
        if (w->thread == current_thread()) return h;
        if (!*elsewhere) *elsewhere = h;
    }
    return nullptr;
}

}  // namespace

// Records an event that no window will receive, so that GetKeyState does not show a key or button
// as held after its release was lost. WM_CHAR is left out because its wParam is a character, not a
// key: 'a' is 0x61, which as a key would be VK_NUMPAD1.
void input_dropped(const InputEvent& ev) {
    Guard g(wm().mutex);
    if (ev.message >= WM_KEYFIRST && ev.message <= WM_KEYLAST && ev.message != WM_CHAR)
        set_key(keys().sync, static_cast<int>(ev.wparam), ev.message == WM_KEYDOWN || ev.message == WM_SYSKEYDOWN);
    else if (int vk = button_vk(ev.message))
        set_key(keys().sync, vk, is_button_down(ev.message));
}

// Returns false when the event yields no message here, because it was dropped or moved to another
// thread's queue. Returns true with `out` filled in otherwise; `eaten` then says that a hook or
// the answer to WM_MOUSEACTIVATE refused the message. Without `remove` it runs no hooks, activates
// nothing and leaves the click record alone, so the same event can be read again.
bool cook_input(const InputEvent& came, MSG& out, bool remove, bool& eaten) {
    eaten = false;
    InputEvent ev = came;
    const bool key = ev.message >= WM_KEYFIRST && ev.message <= WM_KEYLAST;
    if (!key && !IsWindow(ev.hwnd)) {
        // The window it was aimed at has gone since it came (a box the
        // input before it answered): it goes to what is there now, another
        // thread's window in that thread's queue.
        DWORD thread = 0;
        {
            Guard g(wm().mutex);
            // The same order of preference as on arrival, but the window is looked up at the point
            // where the event happened, not where the cursor is now.
            HWND now = win(wm().capture) ? wm().capture : nullptr;
            if (!now && ev.message == WM_MOUSEWHEEL) now = win(wm().focus) ? wm().focus : nullptr;
            if (!now) now = window_from_point_locked(ev.pt, true);
            Window* w = win(now);
            ev.hwnd = w ? now : nullptr;
            thread = w ? w->thread : 0;
        }
        if (!ev.hwnd) {
            input_dropped(ev);
            return false;
        }
        if (thread != current_thread()) {
            queue_input(ev);
            return false;
        }
    }
    out = MSG{ev.hwnd, ev.message, ev.wparam, ev.lparam, ev.time, ev.pt};

    if (key) {
        // Keys go to the keyboard as it is when they are read.
        HWND elsewhere = nullptr;
        // If neither the focus nor the active window will do, the key stays with the window it was
        // aimed at, provided that window still exists and its top-level window is enabled.
        if (HWND now = key_target_now(&elsewhere)) {
            out.hwnd = now;
        } else if (!IsWindow(ev.hwnd) || under_disabled_top(ev.hwnd)) {
            // Another thread's window has the keyboard: the key is that
            // thread's to read. With no window to take it, it is lost.
            if (elsewhere) {
                InputEvent moved = ev;
                moved.hwnd = elsewhere;
                queue_input(moved);
            } else {
                input_dropped(ev);
            }
            return false;
        }
        // A peek stops here, so the key table, the remembered press and the keyboard hook are left
        // for the read that removes the key.
        if (!remove) return true;
        if (ev.message != WM_CHAR) {
            Guard g(wm().mutex);
            set_key(keys().sync, static_cast<int>(ev.wparam), ev.message == WM_KEYDOWN || ev.message == WM_SYSKEYDOWN);
        }
        // Keeps `out` rather than the event, because translate_key_char compares window,
        // parameters and time with the message the program hands back.
        if (ev.message == WM_KEYDOWN || ev.message == WM_SYSKEYDOWN) t_last_key = LastKey{out, ev.ch};
        if (ev.message != WM_CHAR && run_input_hook(WH_KEYBOARD, HC_ACTION, ev.wparam, ev.lparam)) eaten = true;
        return true;
    }
    // The wheel message keeps its screen coordinates and needs no hit test or activation.
    if (ev.message == WM_MOUSEWHEEL) {
        if (remove) {
            MOUSEHOOKSTRUCT mh{ev.pt, ev.hwnd, HTCLIENT, 0};
            eaten = run_input_hook(WH_MOUSE, HC_ACTION, WM_MOUSEWHEEL, reinterpret_cast<LPARAM>(&mh));
        }
        return true;
    }

    // A window with the capture gets its input even if its top-level window is disabled.
    bool captured = GetCapture() == ev.hwnd;
    if (!captured && under_disabled_top(ev.hwnd)) {
        // A window a modal loop disabled takes no click, whenever the click
        // came: a press there brings the loop's box forward instead, so the
        // box keeps the activation and the keyboard. Taken out of the queue
        // here, peeked at or not, so this happens once.
        input_dropped(ev);
        if (is_button_down(ev.message)) {
            HWND top = GetAncestor(ev.hwnd, GA_ROOT);
            if (top) SendMessageA(top, WM_SETCURSOR, reinterpret_cast<WPARAM>(top), MAKELPARAM(HTERROR, ev.message));
        }
        return false;
    }
    // Captured input is taken as client input wherever the cursor is, so its client coordinates
    // can be negative or beyond the window's size.
    LRESULT hit = captured ? HTCLIENT
                           : SendMessageA(ev.hwnd, WM_NCHITTEST, 0, MAKELPARAM(ev.pt.x, ev.pt.y));
    bool client = hit == HTCLIENT;
    UINT msg = ev.message;
    bool dbl;
    {
        Guard g(wm().mutex);
        // Worked out for a peek as well. The click record changes only on removal, so a peek does
        // not use up the double click.
        dbl = is_button_down(msg) && is_double_click(ev, ev.hwnd, client);
    }
    if (dbl) msg += 2;  // WM_xBUTTONDOWN + 2 is WM_xBUTTONDBLCLK
    if (client) {
        POINT c = ev.pt;
        ScreenToClient(ev.hwnd, &c);
        out = MSG{ev.hwnd, msg, ev.wparam, MAKELPARAM(c.x, c.y), ev.time, ev.pt};
    } else {
        // Each non-client message lies a fixed distance below its client twin: WM_LBUTTONDOWN
        // 0x201 minus 0x160 is WM_NCLBUTTONDOWN 0xA1. These carry the hit code in wParam and
        // screen coordinates in lParam.
        out = MSG{ev.hwnd, msg - (WM_MOUSEMOVE - WM_NCMOUSEMOVE), static_cast<WPARAM>(hit), MAKELPARAM(ev.pt.x, ev.pt.y),
                  ev.time, ev.pt};
    }
    if (!remove) return true;

    {
        Guard g(wm().mutex);
        // Uses the raw message, not `msg`, which may by now be a double click that is_button_down
        // does not know.
        if (int vk = button_vk(ev.message)) set_key(keys().sync, vk, is_button_down(ev.message));
        if (is_button_down(ev.message)) {
            LastClick& c = last_click();
            if (dbl) c.valid = false;  // a third click starts over
            else c = LastClick{ev.hwnd, ev.message, ev.time, ev.pt, true};
        }
    }
    MOUSEHOOKSTRUCT mh{ev.pt, ev.hwnd, static_cast<UINT>(hit), 0};
    // The hook runs before the activation below, so a press it discards does not bring a window
    // forward.
    if (run_input_hook(WH_MOUSE, HC_ACTION, out.message, reinterpret_cast<LPARAM>(&mh))) {
        eaten = true;
        return true;
    }
    if (captured) return true;
    if (ev.message == WM_MOUSEMOVE) {
        SendMessageA(ev.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(ev.hwnd), MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
    } else if (is_button_down(ev.message)) {
        HWND top = GetAncestor(ev.hwnd, GA_ROOT);
        bool child = top != ev.hwnd;
        // A press on a child asks even when its top-level window is already active; a press
        // directly on the active top-level window does not.
        if (top && (child || top != GetActiveWindow())) {
            LRESULT r = SendMessageA(ev.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                     MAKELPARAM(static_cast<WORD>(hit), ev.message));
            // An answer of 0 counts as MA_ACTIVATE.
            if ((r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT || r == 0) && top != GetActiveWindow())
                activate_window(top, WA_CLICKACTIVE);
            if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) eaten = true;
        }
        // The activation handlers may have destroyed the window.
        if (!eaten && IsWindow(ev.hwnd))
            SendMessageA(ev.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(ev.hwnd),
                         MAKELPARAM(static_cast<WORD>(hit), ev.message));
    }
    return true;
}

// A window of another thread hears of a change of activation or focus when
// that thread next looks at its queue: the thread making the change never
// waits for it, since that thread may itself be waiting for this one.
bool of_this_thread(HWND hwnd) { return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId(); }

void tell_window(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (of_this_thread(hwnd)) SendMessageA(hwnd, msg, wparam, lparam);
    else SendNotifyMessageA(hwnd, msg, wparam, lparam);
}

// Makes the top-level window of `hwnd` the active one. The old window is told first, then the new
// one is raised, offered its palette and told. Calling it for the window that is already active
// does nothing, so a handler that activates the same window again does not recurse.
void activate_window(HWND hwnd, WPARAM how) {
    HWND old;
    {
        Guard g(wm().mutex);
        Window* w = win(hwnd);
        Window* top = w ? top_level_of(w) : nullptr;
        if (!top) return;
        hwnd = top->hwnd;
        old = wm().active;
        if (old == hwnd) return;
        // Set before any message goes out, so handlers that call GetActiveWindow see the new
        // window.
        wm().active = hwnd;
        Window* root = top;
        while (root->owner && win(root->owner)) root = win(root->owner);
        // The window at the top of the owner chain remembers which of its popups was active last:
        // activating a dialog owned by a main window is noted in the main window.
        if (root != top) root->last_active_popup = hwnd;
    }
    if (old && IsWindow(old)) {
        tell_window(old, WM_NCACTIVATE, FALSE, 0);
        tell_window(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(hwnd));
    }
    // Handlers run by the messages above may have destroyed the new window.
    if (!IsWindow(hwnd)) return;
    // Another thread's window is the next one when the active window goes:
    // it is already in front of the rest and is only told.
    if (of_this_thread(hwnd)) SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // On a palette screen the window coming forward may realise its palette
    // in the foreground before it is told it is active.
    if (screen_device_caps(RASTERCAPS) & RC_PALETTE) tell_window(hwnd, WM_QUERYNEWPALETTE, 0, 0);
    if (!IsWindow(hwnd)) return;
    tell_window(hwnd, WM_NCACTIVATE, TRUE, 0);
    tell_window(hwnd, WM_ACTIVATE, MAKEWPARAM(static_cast<WORD>(how), IsIconic(hwnd) ? 1 : 0),
                reinterpret_cast<LPARAM>(old));
}

// Takes capture, focus and activation away from a window that is closing. Call it while the window
// can still be found by win(), because the walk up the parents has to reach it to notice that a
// child holds the capture or focus.
void window_going_away(HWND hwnd) {
    HWND capture = nullptr, focus = nullptr, next_active = nullptr;
    bool was_active = false;
    {
        Guard g(wm().mutex);
        auto inside = [&](HWND h) {
            for (Window* w = win(h); w; w = win(w->parent))
                if (w->hwnd == hwnd) return true;
            return false;
        };
        if (wm().capture && inside(wm().capture)) {
            capture = wm().capture;
            wm().capture = nullptr;
        }
        if (wm().focus && inside(wm().focus)) {
            focus = wm().focus;
            wm().focus = nullptr;
        }
        if (wm().active == hwnd) {
            was_active = true;
            // Cleared here so that activate_window finds no old window and sends no deactivation
            // messages to the one that is going.
            wm().active = nullptr;
            Window* w = win(hwnd);
            Window* owner = w ? win(w->owner) : nullptr;
            // The owner comes first, so closing a dialog returns to the window it belongs to. If
            // it is hidden, disabled or closing itself, the first suitable window in the desktop's
            // list is taken, leaving out tool windows.
            if (owner && shown_on_screen(owner) && !(owner->style & WS_DISABLED) && !owner->destroying) {
                next_active = owner->hwnd;
            } else {
                for (HWND t : win(wm().desktop)->children) {
                    Window* tw = win(t);
                    if (t != hwnd && tw && !tw->destroying && shown_on_screen(tw) && !(tw->style & WS_DISABLED) &&
                        !(tw->exstyle & WS_EX_TOOLWINDOW)) {
                        next_active = t;
                        break;
                    }
                }
            }
        }
    }
    // Sent after the fields are cleared and the lock released, so a handler that calls GetCapture
    // or GetFocus no longer finds the closing window.
    if (capture) SendMessageA(capture, WM_CAPTURECHANGED, 0, 0);
    if (focus) SendMessageA(focus, WM_KILLFOCUS, 0, 0);
    if (was_active && next_active) activate_window(next_active, WA_ACTIVE);
}

}  // namespace kestrova::ui::detail

namespace kestrova::ui {
display::InputSink& input_sink() { return detail::router(); }

namespace {
HostSlot<CloseHost> g_close_host;
// Starts true, so a first notice that the program is active sends nothing.
std::atomic<bool> g_application_active{true};
}  // namespace

CloseHost& GetCloseHost() { return g_close_host.get(); }

bool is_application_active() { return g_application_active.load(); }

void set_application_active(bool active) {
    using namespace detail;
    // The exchange lets only a real change through, even if two threads report the same one at
    // once.
    if (g_application_active.exchange(active) == active) return;
    // A copy, because the messages go out without the lock and their handlers may create or
    // destroy windows.
    std::vector<HWND> tops;
    HWND activeWindow;
    {
        Guard g(wm().mutex);
        if (Window* d = win(wm().desktop)) tops = d->children;
        activeWindow = wm().active;
    }
    for (HWND h : tops)
        if (IsWindow(h)) SendNotifyMessageA(h, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
    if (active && activeWindow && IsWindow(activeWindow) && (screen_device_caps(RASTERCAPS) & RC_PALETTE))
        SendNotifyMessageA(activeWindow, WM_QUERYNEWPALETTE, 0, 0);
}
void SetCloseHost(CloseHost* host) { g_close_host.set(host); }

// By default the request becomes a WM_CLOSE for the active window or, if there is none, for the
// last window in the desktop's list. It is posted, so the caller does not wait for the window to
// deal with it.
void CloseHost::OnCloseRequested() {
    using namespace detail;
    HWND target;
    {
        Guard g(wm().mutex);
        target = wm().active;
        if (!win(target)) {
            Window* d = win(wm().desktop);
            target = d->children.empty() ? nullptr : d->children.back();
        }
    }
    if (target) PostMessageA(target, WM_CLOSE, 0, 0);
}

// Returns the character for a key press, or -1 if it has none. The character that came with the
// press is preferred; the rules below know only unshifted digits, letters, the number pad and a
// few control keys.
int translate_key_char(const MSG& msg) {
    using namespace detail;
    if (t_last_key.msg.hwnd == msg.hwnd && t_last_key.msg.wParam == msg.wParam && t_last_key.msg.lParam == msg.lParam &&
        t_last_key.msg.time == msg.time && t_last_key.ch >= 0)
        return t_last_key.ch;
    // A key press that came without its character (re-posted, synthesised).
    UINT vk = static_cast<UINT>(msg.wParam);
    bool shift = GetKeyState(VK_SHIFT) < 0, caps = GetKeyState(VK_CAPITAL) & 1, ctrl = GetKeyState(VK_CONTROL) < 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives its control code, such as 3 for Ctrl+C.
        if (ctrl) return static_cast<int>(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other out: with both on, the A key gives 'a'.
        return static_cast<int>((shift != caps) ? vk : vk - 'A' + 'a');
    }
    if (vk >= '0' && vk <= '9' && !shift) return static_cast<int>(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<int>('0' + vk - VK_NUMPAD0);
    switch (vk) {
        case VK_SPACE: return ' ';
        case VK_RETURN: return '\r';
        case VK_BACK: return 8;
        case VK_TAB: return 9;
        case VK_ESCAPE: return 27;
        default: return -1;
    }
}
}  // namespace kestrova::ui

using namespace kestrova::ui::detail;

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    int ch = kestrova::ui::translate_key_char(*msg);
    if (ch < 0) return FALSE;
    // Put at the front of the queue, so the character is read before keys that were typed after
    // this one.
    post_front(MSG{msg->hwnd, msg->message == WM_KEYDOWN ? static_cast<UINT>(WM_CHAR) : static_cast<UINT>(WM_SYSCHAR),
                   static_cast<WPARAM>(ch & 0xFF), msg->lParam, msg->time, msg->pt});
    return TRUE;
}

// Activates the top-level window first if needed. The focus is read only afterwards, because an
// activation handler may already have set it; if it went to `hwnd`, no further messages are sent.
// Null leaves no window with the focus.
HWND SetFocus(HWND hwnd) {
    if (hwnd) {
        if (!IsWindow(hwnd)) return nullptr;
        HWND top = GetAncestor(hwnd, GA_ROOT);
        if (top && top != GetActiveWindow()) activate_window(top, WA_ACTIVE);
        if (!IsWindow(hwnd)) return nullptr;
    }
    HWND old;
    {
        Guard g(wm().mutex);
        old = wm().focus;
    }
    if (old == hwnd) return old;
    // Sent before the field changes, so GetFocus inside WM_KILLFOCUS still returns the window that
    // is losing it.
    if (old && IsWindow(old)) tell_window(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    {
        Guard g(wm().mutex);
        wm().focus = win(hwnd) ? hwnd : nullptr;
    }
    if (hwnd && IsWindow(hwnd)) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    Guard g(wm().mutex);
    return win(wm().focus) ? wm().focus : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
    HWND old = GetActiveWindow();
    if (hwnd && !IsWindow(hwnd)) return nullptr;
    if (hwnd) activate_window(hwnd, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() {
    Guard g(wm().mutex);
    return win(wm().active) ? wm().active : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) return FALSE;
    activate_window(hwnd, WA_ACTIVE);
    return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

// An invalid window leaves the capture as it is. Setting it again to the same window sends no
// WM_CAPTURECHANGED.
HWND SetCapture(HWND hwnd) {
    HWND old;
    {
        Guard g(wm().mutex);
        old = wm().capture;
        if (!win(hwnd)) return old;
        wm().capture = hwnd;
    }
    if (old && old != hwnd && IsWindow(old)) SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture() {
    HWND old;
    {
        Guard g(wm().mutex);
        old = wm().capture;
        // Cleared before the message is sent, so a WM_CAPTURECHANGED handler that calls
        // ReleaseCapture again finds nothing to release.
        wm().capture = nullptr;
    }
    if (old && IsWindow(old)) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    Guard g(wm().mutex);
    return win(wm().capture) ? wm().capture : nullptr;
}

BOOL ClipCursor(const RECT* rect) {
    Guard g(wm().mutex);
    wm().cursor_clipped = rect != nullptr;
    if (rect) {
        wm().cursor_clip = *rect;
        // Pulls the cursor inside at once, without queueing a WM_MOUSEMOVE. With a right edge of
        // 640 the largest x is 639.
        POINT& c = wm().cursor;
        c.x = std::clamp<LONG>(c.x, rect->left, std::max(rect->left, rect->right - 1));
        c.y = std::clamp<LONG>(c.y, rect->top, std::max(rect->top, rect->bottom - 1));
    }
    return TRUE;
}

BOOL GetClipCursor(LPRECT rect) {
    if (!rect) return FALSE;
    Guard g(wm().mutex);
    auto f = kestrova::display::ScreenSurface::instance().format();
    *rect = wm().cursor_clipped ? wm().cursor_clip : RECT{0, 0, f.width, f.height};
    return TRUE;
}

BOOL GetCursorPos(LPPOINT pt) {
    if (!pt) return FALSE;
    Guard g(wm().mutex);
    *pt = wm().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    // Takes the same path as a real mouse move, so the position is held to the screen and the clip
    // rectangle, and a WM_MOUSEMOVE is queued.
    kestrova::ui::input_sink().mouse_move(x, y);
    return TRUE;
}

// The state as of the input read so far. 0x8000 makes the SHORT negative, which is why
// translate_key_char tests for < 0; bit 0 is the toggle.
SHORT GetKeyState(int vk) {
    Guard g(wm().mutex);
    BYTE b = keys().sync[vk & 0xFF];
    return static_cast<SHORT>(((b & 0x80) ? 0x8000 : 0) | (b & 1));
}

// The state as input arrives, ahead of messages still waiting in the queue. Only the down bit is
// reported.
SHORT GetAsyncKeyState(int vk) {
    Guard g(wm().mutex);
    return static_cast<SHORT>((keys().async[vk & 0xFF] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* state) {
    if (!state) return FALSE;
    Guard g(wm().mutex);
    std::memcpy(state, keys().sync, 256);
    return TRUE;
}

UINT GetDoubleClickTime() {
    Guard g(wm().mutex);
    return wm().double_click_ms;
}

BOOL SetDoubleClickTime(UINT ms) {
    Guard g(wm().mutex);
    // 0 restores the 500 ms default.
    wm().double_click_ms = ms ? ms : 500;
    return TRUE;
}
