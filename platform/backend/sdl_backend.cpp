#include "platform/backend/sdl_backend.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/backend/overlay.h"
#include "platform/backend/screen_surface.h"
#include "platform/backend/sdl_keys.h"
#include "platform/backend/sdl_video_start.h"
#include "platform/backend/sdl_x11_first_frame.h"
#include "platform/backend/sdl_x11_loss.h"
#include "platform/base/code_page.h"

namespace kestrova::display {

namespace {

SDL_SystemCursor system_cursor(CursorShape::Standard s) {
    switch (s) {
        case CursorShape::ibeam: return SDL_SYSTEM_CURSOR_IBEAM;
        case CursorShape::wait: return SDL_SYSTEM_CURSOR_WAIT;
        case CursorShape::cross: return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case CursorShape::size_nwse: return SDL_SYSTEM_CURSOR_SIZENWSE;
        case CursorShape::size_nesw: return SDL_SYSTEM_CURSOR_SIZENESW;
        case CursorShape::size_we: return SDL_SYSTEM_CURSOR_SIZEWE;
        case CursorShape::size_ns: return SDL_SYSTEM_CURSOR_SIZENS;
        case CursorShape::size_all: return SDL_SYSTEM_CURSOR_SIZEALL;
        case CursorShape::no: return SDL_SYSTEM_CURSOR_NO;
        case CursorShape::hand: return SDL_SYSTEM_CURSOR_HAND;
        case CursorShape::app_starting: return SDL_SYSTEM_CURSOR_WAITARROW;
        default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

// Driven: only the program's input, which enters the queue past this
// filter (SDL_PeepEvents), reaches the window system. The window's own
// events (exposure, size, close) still come.
int SDLCALL LeaveOutMachineInput(void*, SDL_Event* e) {
    switch (e->type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
            return 0;
        case SDL_WINDOWEVENT:
            return e->window.event != SDL_WINDOWEVENT_FOCUS_GAINED && e->window.event != SDL_WINDOWEVENT_FOCUS_LOST;
        default:
            return 1;
    }
}

// The colour of one pixel of a surface of any format, as 0x00RRGGBB.
uint32_t read_pixel(const SDL_Surface* s, int x, int y) {
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch +
                       static_cast<size_t>(x) * s->format->BytesPerPixel;
    uint32_t v = 0;
    std::memcpy(&v, p, s->format->BytesPerPixel);
    if (s->format->format == SDL_PIXELFORMAT_RGB888) return v & 0x00FFFFFF;
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(v, s->format, &r, &g, &b);
    return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
}

}  // namespace

SdlBackend::~SdlBackend() { close(); }

bool SdlBackend::open(const BackendOptions& options, InputSink* sink) {
    std::lock_guard calls(sdl_);
    options_ = options;
    sink_ = sink;
    failure_.clear();
    // A loaded X server may refuse a connection and take the next one: the
    // window is asked for again for a few seconds before the start gives up.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    std::chrono::milliseconds pause(250);
    for (;;) {
        std::string why;
        const VideoStart video = start_sdl_video(&why);
        if (video == VideoStart::up) {
            if (open_window()) return true;
            const std::string where = named_displays();
            why = "no window can open" + (where.empty() ? "" : " on " + where) + ": " + SDL_GetError();
        }
        if (video == VideoStart::never || std::chrono::steady_clock::now() + pause > until) {
            failure_ = why;
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(1000));
    }
}

bool SdlBackend::open_window() {
    // The window's surface stays in memory where the window system keeps
    // one of its own: left to itself SDL would back it with an accelerated
    // renderer, which loads the machine's GL driver (and a shader compiler
    // with it) for a picture that needs none. Drivers without one (Wayland,
    // the console) need that renderer to show a window at all.
    const char* driver = SDL_GetCurrentVideoDriver();
    any_thread_shows_ = false;
    if (driver && std::strcmp(driver, "x11") == 0) {
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
        any_thread_shows_ = true;
    }
    SurfaceFormat f = ScreenSurface::instance().format();
    // Shown with its first frame (show()): mapped at once, it would show
    // whatever lies beneath until a thread first presents.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (options_.exact_size) {
        flags |= SDL_WINDOW_BORDERLESS;
        x = y = 0;
    } else {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(options_.title.c_str(), x, y, f.width, f.height, flags);
    if (!window_) return false;
    if (!SDL_GetWindowSurface(window_)) {
        close_locked();
        return false;
    }
    window_id_ = SDL_GetWindowID(window_);
    watch_x11_connection(window_);
    screen_w_ = f.width;
    screen_h_ = f.height;
    {
        std::lock_guard g(box_mutex_);
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        box_ = fit_letterbox(ww, wh, f.width, f.height);
    }
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 && mode.refresh_rate > 0)
        interval_ms_ = 1000 / mode.refresh_rate;
    SDL_StartTextInput();
    force_present_ = true;
    mapped_ = false;
    changes_at_open_ = ScreenSurface::instance().change_count();
    return true;
}

void SdlBackend::close() {
    std::lock_guard calls(sdl_);
    close_locked();
}

void SdlBackend::close_locked() {
    if (!window_) return;
    if (driven_) SDL_SetEventFilter(nullptr, nullptr);
    driven_ = false;
    if (!lost_) {
        if (cursor_) SDL_FreeCursor(cursor_);
        SDL_DestroyWindow(window_);
    }
    cursor_ = nullptr;
    window_ = nullptr;
    window_id_ = 0;
    frame_.clear();
    staging_.clear();
    // The video subsystem stays initialised for the life of the process: SDL
    // cannot shut its desktop-bus link down cleanly, and a later display
    // (a mode change, a test) opens again at once.
}

DrivenDisplay* SdlBackend::drive() {
    std::lock_guard calls(sdl_);
    if (!window_) return nullptr;
    if (!driven_) {
        // Also drops what the machine queued before (the pointer entering
        // the new window moves the mouse): the program's input starts alone.
        if (!options_.machine_input) SDL_SetEventFilter(LeaveOutMachineInput, nullptr);
        driven_ = true;
        force_present_ = true;
    }
    return this;
}

Letterbox SdlBackend::letterbox() const {
    std::lock_guard g(box_mutex_);
    return box_;
}

bool SdlBackend::present() {
    {
        std::lock_guard calls(sdl_);
        if (!window_ || (!force_present_ && std::chrono::steady_clock::now() - last_present_ <
                                                std::chrono::milliseconds(interval_ms_)))
            return false;
    }
    OverlayTable::instance().refresh_clips();
    std::lock_guard calls(sdl_);
    return show(true);
}

bool SdlBackend::present_for_other_thread() {
    if (!any_thread_shows_) return false;
    OverlayTable::instance().refresh_clips();
    std::lock_guard calls(sdl_);
    // Unpaced: the thread sleeps until its next message, so a frame left
    // for later would wait for that.
    return any_thread_shows_ && show(false);
}

void SdlBackend::draw_picture(SurfaceLock& lock, SDL_Surface* target, const Letterbox& box, const RECT& area) {
    // Straight into the window's memory when it holds 0x00RRGGBB pixels (an
    // X server of 24 bits); else through a copy in those and SDL's
    // conversion.
    const bool native = target->format->format == SDL_PIXELFORMAT_RGB888 && target->pitch % 4 == 0;
    uint32_t* window = nullptr;
    int pitch = 0;
    if (native) {
        window = static_cast<uint32_t*>(target->pixels);
        pitch = target->pitch / 4;
    } else {
        staging_.resize(static_cast<size_t>(target->w) * target->h);
        window = staging_.data();
        pitch = target->w;
    }
    int l = 0, t = 0, r = 0, b = 0;
    box.to_window(area.left, area.top, &l, &t);
    box.to_window(area.right, area.bottom, &r, &b);
    if (l >= r || t >= b) return;
    if (box.one_to_one()) {
        presenter_.convert_area(lock, area, window + static_cast<size_t>(box.top) * pitch + box.left, pitch);
    } else {
        // Nearest pixels: each window pixel shows the screen pixel
        // Letterbox::to_screen names, as the mouse finds it there.
        frame_.resize(static_cast<size_t>(lock.width()) * lock.height());
        presenter_.convert_area(lock, area, frame_.data(), lock.width());
        std::vector<int> columns(static_cast<size_t>(r - l));
        int sx = 0, sy = 0;
        for (int wx = l; wx < r; ++wx) {
            box.to_screen(wx, t, &sx, &sy);
            columns[static_cast<size_t>(wx - l)] = sx;
        }
        for (int wy = t; wy < b; ++wy) {
            box.to_screen(l, wy, &sx, &sy);
            const uint32_t* src = frame_.data() + static_cast<size_t>(sy) * lock.width();
            uint32_t* dst = window + static_cast<size_t>(wy) * pitch;
            for (int wx = l; wx < r; ++wx) dst[wx] = src[columns[static_cast<size_t>(wx - l)]];
        }
    }
    if (!native)
        SDL_ConvertPixels(r - l, b - t, SDL_PIXELFORMAT_RGB888, window + static_cast<size_t>(t) * pitch + l, pitch * 4,
                          target->format->format,
                          static_cast<uint8_t*>(target->pixels) + static_cast<size_t>(t) * target->pitch +
                              static_cast<size_t>(l) * target->format->BytesPerPixel,
                          target->pitch);
}

RgbFrame SdlBackend::screenshot() {
    OverlayTable::instance().refresh_clips();
    std::lock_guard calls(sdl_);
    RgbFrame frame;
    if (!window_ || lost_) return frame;
    show(false);
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return frame;
    const Letterbox box = letterbox();
    frame.width = box.screen_width;
    frame.height = box.screen_height;
    frame.pixels.assign(static_cast<size_t>(frame.width) * frame.height, 0);
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return frame;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            int wx = 0, wy = 0;
            box.to_window(x, y, &wx, &wy);
            if (wx >= 0 && wy >= 0 && wx < target->w && wy < target->h)
                frame.pixels[static_cast<size_t>(y) * frame.width + x] = read_pixel(target, wx, wy);
        }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    return frame;
}

bool SdlBackend::show(bool paced) {
    // Another thread may show a frame before the poll has noted the loss.
    if (!window_ || lost_ || x11_connection_lost()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (paced && !force_present_ && now - last_present_ < std::chrono::milliseconds(interval_ms_)) return false;
    ScreenSurface& screen = ScreenSurface::instance();
    const bool mapping = !mapped_;
    if (mapping) {
        // Nothing drawn yet: the window waits for a frame of its own.
        if (screen.change_count() == changes_at_open_) return false;
        force_present_ = true;
    }
    if (!force_present_ && screen.change_count() == shown_changes_) return false;
    const SurfaceFormat f = screen.format();
    // A 1:1 window follows a new mode's size; the surface below is the
    // window's size now, and the size event that follows draws again.
    if ((f.width != screen_w_ || f.height != screen_h_) && options_.exact_size && !options_.fullscreen)
        SDL_SetWindowSize(window_, f.width, f.height);
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return false;
    Letterbox box = fit_letterbox(target->w, target->h, f.width, f.height);
    bool whole = force_present_ || f.width != screen_w_ || f.height != screen_h_;
    {
        std::lock_guard g(box_mutex_);
        whole = whole || box.left != box_.left || box.top != box_.top || box.width != box_.width ||
                box.height != box_.height;
        box_ = box;
    }
    screen_w_ = f.width;
    screen_h_ = f.height;
    SDL_Rect shown{0, 0, target->w, target->h};
    {
        SurfaceLock lock(screen);
        // The mode may have changed again since the format was read.
        if (lock.width() != f.width || lock.height() != f.height) return false;
        RECT area{0, 0, lock.width(), lock.height()};
        RECT dirty;
        if (screen.take_dirty(&dirty) && !whole) area = dirty;
        if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return false;
        if (whole) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
        draw_picture(lock, target, box, area);
        if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
        shown_changes_ = screen.change_count();
        if (!whole) {
            int l = 0, t = 0, r = 0, b = 0;
            box.to_window(area.left, area.top, &l, &t);
            box.to_window(area.right, area.bottom, &r, &b);
            shown = SDL_Rect{l, t, r - l, b - t};
        }
    }
    // The window maps with the frame just drawn: where it can be its
    // background (X), the server paints it as part of the map, however long
    // this thread then takes to show it.
    bool background = false;
    if (mapping) {
        background = set_first_frame_background(window_, target);
        SDL_ShowWindow(window_);
        mapped_ = true;
        if (after_map_) after_map_();
    }
    if (shown.w > 0 && shown.h > 0) SDL_UpdateWindowSurfaceRects(window_, &shown, 1);
    if (background) clear_first_frame_background(window_);
    last_present_ = now;
    force_present_ = false;
    return true;
}

void SdlBackend::flush_key() {
    if (!key_pending_) return;
    key_pending_ = false;
    if (sink_) sink_->key(pending_vk_, true, pending_char_);
}

void SdlBackend::poll() {
    // Read under the lock, handed on without it: the sink's work is the
    // window system's, and another thread may want to show a frame meanwhile.
    std::vector<SDL_Event> events;
    {
        std::lock_guard calls(sdl_);
        if (!window_ || lost_) return;
        if (x11_connection_lost()) {
            // Nothing more comes from the display or goes to it; what was
            // queued is dropped with it.
            lost_ = true;
        } else {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_WINDOWEVENT &&
                    (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
                    force_present_ = true;
                events.push_back(e);
            }
        }
    }
    if (lost_) {
        if (sink_) sink_->display_lost();
        return;
    }
    const Letterbox box = letterbox();
    int x = 0, y = 0;
    for (const SDL_Event& e : events) {
        if (e.type != SDL_TEXTINPUT) flush_key();
        switch (e.type) {
            case SDL_MOUSEMOTION:
                box.to_screen(e.motion.x, e.motion.y, &x, &y);
                mouse_x_ = x;
                mouse_y_ = y;
                if (sink_) sink_->mouse_move(x, y);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                MouseButton b = e.button.button == SDL_BUTTON_RIGHT    ? MouseButton::right
                                : e.button.button == SDL_BUTTON_MIDDLE ? MouseButton::middle
                                                                       : MouseButton::left;
                if (!sink_) break;
                // A button comes where the last motion left the mouse; a
                // move of its own to the same point would reach the window
                // as a second WM_MOUSEMOVE between press and release.
                box.to_screen(e.button.x, e.button.y, &x, &y);
                if (x != mouse_x_ || y != mouse_y_) {
                    mouse_x_ = x;
                    mouse_y_ = y;
                    sink_->mouse_move(x, y);
                }
                sink_->mouse_button(b, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_MOUSEWHEEL:
                if (sink_) sink_->mouse_wheel((e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1) * e.wheel.y * 120);
                break;
            case SDL_KEYDOWN: {
                UINT vk = vk_from_sdl(e.key.keysym.sym);
                if (!vk) break;
                key_pending_ = true;
                pending_vk_ = vk;
                pending_char_ = control_char(vk, e.key.keysym.mod);
                break;
            }
            case SDL_KEYUP: {
                UINT vk = vk_from_sdl(e.key.keysym.sym);
                if (vk && sink_) sink_->key(vk, false, -1);
                break;
            }
            case SDL_TEXTINPUT: {
                std::string ansi = utf8_to_ansi(e.text.text);
                size_t i = 0;
                if (key_pending_ && !ansi.empty()) {
                    pending_char_ = static_cast<unsigned char>(ansi[0]);
                    i = 1;
                }
                flush_key();
                for (; i < ansi.size(); ++i)
                    if (sink_) sink_->character(static_cast<unsigned char>(ansi[i]));
                break;
            }
            case SDL_WINDOWEVENT:
                if (sink_ && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) sink_->focus_changed(true);
                if (sink_ && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) sink_->focus_changed(false);
                break;
            case SDL_QUIT:
                if (sink_) sink_->close_requested();
                break;
            default:
                break;
        }
    }
    flush_key();
}

void SdlBackend::set_fullscreen(bool on) {
    std::lock_guard calls(sdl_);
    options_.fullscreen = on;
    if (window_ && !lost_) SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    force_present_ = true;
}

void SdlBackend::set_cursor(const CursorShape& shape) {
    std::lock_guard calls(sdl_);
    if (!window_ || lost_) return;
    if (shape.standard == CursorShape::hidden) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_ShowCursor(SDL_ENABLE);
    SDL_Cursor* next = nullptr;
    if (shape.standard == CursorShape::custom && shape.width > 0 && shape.height > 0 &&
        shape.pixels.size() == static_cast<size_t>(shape.width) * shape.height) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(shape.pixels.data()), shape.width,
                                                            shape.height, 32, shape.width * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
        if (s) {
            next = SDL_CreateColorCursor(s, shape.hot_x, shape.hot_y);
            SDL_FreeSurface(s);
        }
    }
    if (!next) next = SDL_CreateSystemCursor(system_cursor(shape.standard));
    if (!next) return;
    SDL_SetCursor(next);
    if (cursor_) SDL_FreeCursor(cursor_);
    cursor_ = next;
}

}  // namespace kestrova::display
