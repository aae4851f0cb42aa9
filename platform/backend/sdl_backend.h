#pragma once
// A real window through SDL2: the screen surface drawn into the window's
// own surface (no GPU: an 8-bit page needs none, and a GL driver would cost
// more memory than the rest of the program), scaled to fit with its aspect
// kept (1:1 when asked), mouse and keyboard turned into the window system's
// input. The window is mapped with its first frame, on X as its background
// until that frame is shown, so it never shows what lies beneath it. Events
// are read on the thread that opened it; where the window's surface is
// SDL's own memory (X11), another thread may show a frame too. SDL calls
// are made one at a time, under one lock (the driven input's pushes, which
// SDL's queue guards, apart).
#include <SDL2/SDL_events.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/driven_display.h"
#include "platform/backend/letterbox.h"
#include "platform/backend/present.h"
#include "platform/backend/screen_surface.h"
#include "platform/base/lock_order.h"

struct SDL_Window;
struct SDL_Surface;
struct SDL_Cursor;

namespace kestrova::display {

class SdlBackend : public Backend, public DrivenDisplay {
public:
    ~SdlBackend() override;
    BackendKind kind() const override { return BackendKind::sdl; }
    bool open(const BackendOptions& options, InputSink* sink) override;
    std::string failure() const override { return failure_; }
    void close() override;
    void poll() override;
    bool present() override;
    bool present_for_other_thread() override;
    bool wants_polling() const override { return window_ != nullptr; }
    int frame_interval_ms() const override { return interval_ms_; }
    void set_fullscreen(bool on) override;
    void set_cursor(const CursorShape& shape) override;
    DrivenDisplay* drive() override;

    // Driven input (sdl_driven_input.cpp): SDL events pushed into SDL's
    // queue, read back by poll() as a person's would be.
    void move_mouse(int x, int y) override;
    void press(MouseButton button, int x, int y) override;
    void release(MouseButton button, int x, int y) override;
    void click(int x, int y, MouseButton button = MouseButton::left) override;
    void double_click(int x, int y, MouseButton button = MouseButton::left) override;
    void key_down(UINT vk, int ansi_char = -1) override;
    void key_up(UINT vk) override;
    void type_text(const std::string& ansi) override;
    bool input_pending() const override;
    // Read back from the window's surface, after what changed went out.
    RgbFrame screenshot() override;
    // Where the screen's picture lies in the window (as last drawn).
    Letterbox picture() const { return letterbox(); }
    // Tests: runs on the showing thread, the SDL lock held, right after the
    // window maps and before the frame it maps with is shown through SDL: a
    // look at the window there sees what a thread slowed down at that point
    // would leave on the screen.
    void set_after_map(std::function<void()> look) { after_map_ = std::move(look); }

private:
    // Draws what changed into the window's surface and shows it; `paced`
    // keeps to the display rate. The SDL lock held, the overlays' clips
    // refreshed before it was taken (they ask the window system, whose lock
    // comes first).
    bool show(bool paced);
    // The window on the video driver that is up (the SDL lock held).
    bool open_window();
    void close_locked();
    // Draws `area` of the screen into the picture's place in the window.
    void draw_picture(SurfaceLock& lock, SDL_Surface* target, const Letterbox& box, const RECT& area);
    Letterbox letterbox() const;
    void flush_key();

    // Driven input's events (any thread).
    SDL_Event motion_event(int x, int y) const;
    SDL_Event button_event(MouseButton button, bool down, int x, int y) const;
    SDL_Event key_event(UINT vk, bool down);
    SDL_Event text_event(int ansi_char) const;
    void push(std::initializer_list<SDL_Event> events);
    void push(const std::vector<SDL_Event>& events);

    // Every SDL call of the backend's own (not the driven input's pushes).
    RankedPlainMutex sdl_{LockRank::display_backend, "SDL calls (platform/backend)"};
    InputSink* sink_ = nullptr;
    BackendOptions options_;
    std::string failure_;
    SDL_Window* window_ = nullptr;
    Uint32 window_id_ = 0;
    SDL_Cursor* cursor_ = nullptr;
    int interval_ms_ = 16;
    uint64_t shown_changes_ = 0;
    bool force_present_ = true;
    // The window's surface is SDL's memory, which any thread may fill and
    // show (not a renderer's, bound to the opener's thread).
    std::atomic<bool> any_thread_shows_{false};
    // Mapped with the first frame that has something drawn since opening.
    bool mapped_ = false;
    uint64_t changes_at_open_ = 0;
    std::function<void()> after_map_;
    std::chrono::steady_clock::time_point last_present_{};
    Presenter presenter_;
    // The screen in colours, kept for scaling into a window of another size.
    std::vector<uint32_t> frame_;
    // The window in colours when its surface has a format of its own.
    std::vector<uint32_t> staging_;
    int screen_w_ = 0, screen_h_ = 0;
    // Where the picture lies in the window; read by driven input's pushes
    // (a leaf lock).
    mutable std::mutex box_mutex_;
    Letterbox box_;
    // Driven: the machine's own input is left out.
    bool driven_ = false;
    // The modifier keys driven input holds down.
    std::atomic<Uint16> driven_mods_{0};
    // Where the last mouse move sent put the mouse, in screen pixels.
    int mouse_x_ = -1, mouse_y_ = -1;
    // The X server went away: SDL's window is only forgotten, never
    // touched again.
    bool lost_ = false;
    // A key press waiting for the text it types, which SDL sends after it.
    bool key_pending_ = false;
    UINT pending_vk_ = 0;
    int pending_char_ = -1;
};

}  // namespace kestrova::display
