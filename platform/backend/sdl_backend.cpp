#include "platform/backend/sdl_backend.h"

#include <SDL2/SDL.h>

#include <cstring>
#include <string>

#include "platform/backend/overlay.h"
#include "platform/backend/screen_surface.h"
#include "platform/base/code_page.h"

namespace kestrova::display {

namespace {

UINT vk_from_sdl(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<UINT>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<UINT>('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<UINT>(0x70 + (k - SDLK_F1));
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<UINT>(0x61 + (k - SDLK_KP_1));
    switch (k) {
        case SDLK_KP_0: return 0x60;
        case SDLK_BACKSPACE: return 0x08;
        case SDLK_TAB: return 0x09;
        case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
        case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
        case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
        case SDLK_LALT: case SDLK_RALT: return 0x12;
        case SDLK_PAUSE: return 0x13;
        case SDLK_CAPSLOCK: return 0x14;
        case SDLK_ESCAPE: return 0x1B;
        case SDLK_SPACE: return 0x20;
        case SDLK_PAGEUP: return 0x21;
        case SDLK_PAGEDOWN: return 0x22;
        case SDLK_END: return 0x23;
        case SDLK_HOME: return 0x24;
        case SDLK_LEFT: return 0x25;
        case SDLK_UP: return 0x26;
        case SDLK_RIGHT: return 0x27;
        case SDLK_DOWN: return 0x28;
        case SDLK_INSERT: return 0x2D;
        case SDLK_DELETE: return 0x2E;
        case SDLK_KP_MULTIPLY: return 0x6A;
        case SDLK_KP_PLUS: return 0x6B;
        case SDLK_KP_MINUS: return 0x6D;
        case SDLK_KP_PERIOD: return 0x6E;
        case SDLK_KP_DIVIDE: return 0x6F;
        case SDLK_SEMICOLON: return 0xBA;
        case SDLK_EQUALS: return 0xBB;
        case SDLK_COMMA: return 0xBC;
        case SDLK_MINUS: return 0xBD;
        case SDLK_PERIOD: return 0xBE;
        case SDLK_SLASH: return 0xBF;
        case SDLK_BACKQUOTE: return 0xC0;
        case SDLK_LEFTBRACKET: return 0xDB;
        case SDLK_BACKSLASH: return 0xDC;
        case SDLK_RIGHTBRACKET: return 0xDD;
        case SDLK_QUOTE: return 0xDE;
        default: return 0;
    }
}

// Characters of keys for which SDL sends no text.
int control_char(UINT vk, Uint16 mod) {
    switch (vk) {
        case 0x08: return 8;
        case 0x09: return 9;
        case 0x0D: return 13;
        case 0x1B: return 27;
        default: break;
    }
    if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT) && vk >= 'A' && vk <= 'Z') return static_cast<int>(vk - 'A' + 1);
    return -1;
}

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

}  // namespace

SdlBackend::~SdlBackend() { close(); }

bool SdlBackend::open(const BackendOptions& options, InputSink* sink) {
    options_ = options;
    sink_ = sink;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest: pixels stay sharp
    SurfaceFormat f = ScreenSurface::instance().format();
    Uint32 flags = SDL_WINDOW_SHOWN;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (options.exact_size) {
        flags |= SDL_WINDOW_BORDERLESS;
        x = y = 0;
    } else {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(options.title.c_str(), x, y, f.width, f.height, flags);
    if (!window_) return false;
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        close();
        return false;
    }
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 && mode.refresh_rate > 0)
        interval_ms_ = 1000 / mode.refresh_rate;
    SDL_StartTextInput();
    force_present_ = true;
    return true;
}

void SdlBackend::close() {
    if (!window_) return;
    if (cursor_) SDL_FreeCursor(cursor_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    cursor_ = nullptr;
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    tex_w_ = tex_h_ = 0;
    // The video subsystem stays initialised for the life of the process: SDL
    // cannot shut its desktop-bus link down cleanly, and a later display
    // (a mode change, a test) opens again at once.
}

bool SdlBackend::ensure_texture(int width, int height) {
    if (texture_ && tex_w_ == width && tex_h_ == height) return true;
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!texture_) return false;
    tex_w_ = width;
    tex_h_ = height;
    // Scales the surface into the window, aspect kept, bars around it.
    SDL_RenderSetLogicalSize(renderer_, width, height);
    if (options_.exact_size && !options_.fullscreen) SDL_SetWindowSize(window_, width, height);
    frame_.assign(static_cast<size_t>(width) * height, 0);
    return true;
}

bool SdlBackend::present() {
    if (!window_) return false;
    auto now = std::chrono::steady_clock::now();
    if (!force_present_ && now - last_present_ < std::chrono::milliseconds(interval_ms_)) return false;
    OverlayTable::instance().refresh_clips();
    ScreenSurface& surface = ScreenSurface::instance();
    uint64_t changes = surface.change_count();
    if (!force_present_ && changes == shown_changes_) return false;
    {
        SurfaceLock lock(surface);
        if (!ensure_texture(lock.width(), lock.height())) return false;
        RECT area{0, 0, lock.width(), lock.height()};
        RECT dirty;
        if (surface.take_dirty(&dirty) && !force_present_) area = dirty;
        presenter_.convert_area(lock, area, frame_.data(), lock.width());
        shown_changes_ = surface.change_count();
    }
    SDL_UpdateTexture(texture_, nullptr, frame_.data(), tex_w_ * 4);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    last_present_ = now;
    force_present_ = false;
    (void)changes;
    return true;
}

void SdlBackend::flush_key() {
    if (!key_pending_) return;
    key_pending_ = false;
    if (sink_) sink_->key(pending_vk_, true, pending_char_);
}

void SdlBackend::poll() {
    if (!window_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type != SDL_TEXTINPUT) flush_key();
        switch (e.type) {
            case SDL_MOUSEMOTION:
                if (sink_) sink_->mouse_move(e.motion.x, e.motion.y);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                MouseButton b = e.button.button == SDL_BUTTON_RIGHT    ? MouseButton::right
                                : e.button.button == SDL_BUTTON_MIDDLE ? MouseButton::middle
                                                                       : MouseButton::left;
                if (!sink_) break;
                sink_->mouse_move(e.button.x, e.button.y);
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
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    force_present_ = true;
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
    options_.fullscreen = on;
    if (window_) SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    force_present_ = true;
}

void SdlBackend::set_cursor(const CursorShape& shape) {
    if (!window_) return;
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
