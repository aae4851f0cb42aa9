// A program's input on the SDL window: SDL's own events, at the window
// points that show the screen points asked for, pushed into SDL's queue so
// that poll() reads them as it reads a person's. The events of one action
// enter the queue at once (SDL_PeepEvents holds the queue's lock for them),
// so a poll between them cannot split a key from the text it types or a
// press from its release.
#include <SDL2/SDL.h>

#include <cstring>

#include "platform/backend/sdl_backend.h"
#include "platform/backend/sdl_keys.h"
#include "platform/base/code_page.h"

namespace kestrova::display {

namespace {

Uint16 modifier_of(UINT vk) {
    switch (vk) {
        case 0x10: return KMOD_LSHIFT;
        case 0x11: return KMOD_LCTRL;
        case 0x12: return KMOD_LALT;
        default: return 0;
    }
}

Uint8 sdl_button(MouseButton b) {
    switch (b) {
        case MouseButton::right: return SDL_BUTTON_RIGHT;
        case MouseButton::middle: return SDL_BUTTON_MIDDLE;
        default: return SDL_BUTTON_LEFT;
    }
}

// What SDL sends as text for a key: printable characters only (Enter,
// Backspace and the like come from the key alone).
bool types_text(int ansi_char) { return ansi_char >= 0x20 && ansi_char != 0x7F; }

}  // namespace

SDL_Event SdlBackend::motion_event(int x, int y) const {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.timestamp = SDL_GetTicks();
    e.motion.windowID = window_id_;
    letterbox().to_window(x, y, &e.motion.x, &e.motion.y);
    return e;
}

SDL_Event SdlBackend::button_event(MouseButton button, bool down, int x, int y) const {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.timestamp = SDL_GetTicks();
    e.button.windowID = window_id_;
    e.button.button = sdl_button(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    letterbox().to_window(x, y, &e.button.x, &e.button.y);
    return e;
}

SDL_Event SdlBackend::key_event(UINT vk, bool down) {
    // A modifier's own event carries the state it leaves, as SDL's do.
    if (const Uint16 m = modifier_of(vk)) {
        if (down)
            driven_mods_ |= m;
        else
            driven_mods_ &= static_cast<Uint16>(~m);
    }
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = SDL_GetTicks();
    e.key.windowID = window_id_;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sdl_from_vk(vk);
    e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
    e.key.keysym.mod = driven_mods_;
    return e;
}

SDL_Event SdlBackend::text_event(int ansi_char) const {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.timestamp = SDL_GetTicks();
    e.text.windowID = window_id_;
    const std::string utf8 = ansi_to_utf8(std::string(1, static_cast<char>(ansi_char)));
    std::strncpy(e.text.text, utf8.c_str(), sizeof e.text.text - 1);
    return e;
}

void SdlBackend::push(const std::vector<SDL_Event>& events) {
    if (!window_ || events.empty()) return;
    std::vector<SDL_Event> copy = events;
    SDL_PeepEvents(copy.data(), static_cast<int>(copy.size()), SDL_ADDEVENT, 0, 0);
}

void SdlBackend::push(std::initializer_list<SDL_Event> events) { push(std::vector<SDL_Event>(events)); }

void SdlBackend::move_mouse(int x, int y) { push({motion_event(x, y)}); }

// Each press and release comes with a motion to its point first, as the
// headless display moves the mouse before each: both hand the window system
// the same moves.
void SdlBackend::press(MouseButton button, int x, int y) {
    push({motion_event(x, y), button_event(button, true, x, y)});
}

void SdlBackend::release(MouseButton button, int x, int y) {
    push({motion_event(x, y), button_event(button, false, x, y)});
}

void SdlBackend::click(int x, int y, MouseButton button) {
    push({motion_event(x, y), button_event(button, true, x, y), motion_event(x, y),
          button_event(button, false, x, y)});
}

void SdlBackend::double_click(int x, int y, MouseButton button) {
    std::vector<SDL_Event> events;
    for (int i = 0; i < 2; ++i)
        for (bool down : {true, false}) {
            events.push_back(motion_event(x, y));
            events.push_back(button_event(button, down, x, y));
        }
    push(events);
}

void SdlBackend::key_down(UINT vk, int ansi_char) {
    std::vector<SDL_Event> events;
    if (sdl_from_vk(vk) != SDLK_UNKNOWN) events.push_back(key_event(vk, true));
    if (types_text(ansi_char)) events.push_back(text_event(ansi_char));
    push(events);
}

void SdlBackend::key_up(UINT vk) {
    if (sdl_from_vk(vk) != SDLK_UNKNOWN) push({key_event(vk, false)});
}

void SdlBackend::type_text(const std::string& ansi) {
    for (unsigned char c : ansi) {
        const TypedKey k = typed_key(c);
        std::vector<SDL_Event> events;
        if (k.vk == 0) {
            events.push_back(text_event(c));
        } else {
            if (k.shifted) events.push_back(key_event(0x10, true));
            events.push_back(key_event(k.vk, true));
            if (types_text(k.ansi_char)) events.push_back(text_event(k.ansi_char));
            events.push_back(key_event(k.vk, false));
            if (k.shifted) events.push_back(key_event(0x10, false));
        }
        push(events);
    }
}

bool SdlBackend::input_pending() const {
    // Driven, the queue's input is the program's alone.
    return window_ && !lost_ && SDL_HasEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
}

}  // namespace kestrova::display
