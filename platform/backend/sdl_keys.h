#pragma once
// SDL's key codes and the window system's virtual keys, both ways: the
// window reads a person's keys with them, and a program's keys are pushed
// as the keys SDL would have sent.
#include <SDL2/SDL_keycode.h>

#include "platform/base/win_types.h"

namespace kestrova::display {

// 0 for a key the window system has no virtual key for.
UINT vk_from_sdl(SDL_Keycode key);
// SDLK_UNKNOWN for a virtual key no SDL key gives.
SDL_Keycode sdl_from_vk(UINT vk);
// The character a key types that SDL sends no text for (Backspace, Tab,
// Enter, Escape, Ctrl with a letter), or -1.
int control_char(UINT vk, Uint16 mod);

}  // namespace kestrova::display
