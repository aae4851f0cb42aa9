/*
 * Translates key codes between SDL and the window system's virtual keys, and works out the control
 * character of a key that yields no text. Both directions try the contiguous runs by offset first,
 * then scan one shared table of pairs. Several SDL keys may share a virtual key, so a trip there
 * and back can return a different key: right Shift becomes 0x10, which comes back as left Shift.
 */
#include "platform/backend/sdl_keys.h"

#include <SDL2/SDL_keyboard.h>

namespace kestrova::display {

namespace {

// Keys one by one; the runs (letters, digits, F1-F12, keypad digits) are
// the functions' own arithmetic.
struct KeyPair {
    SDL_Keycode sdl;
    UINT vk;
};
// Order matters for pairs with the same virtual key, since the reverse lookup stops at the first
// match: with SDLK_KP_ENTER ahead of SDLK_RETURN, 0x0D would come back as the keypad's Enter.
constexpr KeyPair kKeys[] = {
    {SDLK_KP_0, 0x60},       {SDLK_BACKSPACE, 0x08},    {SDLK_TAB, 0x09},         {SDLK_RETURN, 0x0D},
    {SDLK_KP_ENTER, 0x0D},   {SDLK_LSHIFT, 0x10},       {SDLK_RSHIFT, 0x10},      {SDLK_LCTRL, 0x11},
    {SDLK_RCTRL, 0x11},      {SDLK_LALT, 0x12},         {SDLK_RALT, 0x12},        {SDLK_PAUSE, 0x13},
    {SDLK_CAPSLOCK, 0x14},   {SDLK_ESCAPE, 0x1B},       {SDLK_SPACE, 0x20},       {SDLK_PAGEUP, 0x21},
    {SDLK_PAGEDOWN, 0x22},   {SDLK_END, 0x23},          {SDLK_HOME, 0x24},        {SDLK_LEFT, 0x25},
    {SDLK_UP, 0x26},         {SDLK_RIGHT, 0x27},        {SDLK_DOWN, 0x28},        {SDLK_INSERT, 0x2D},
    {SDLK_DELETE, 0x2E},     {SDLK_KP_MULTIPLY, 0x6A},  {SDLK_KP_PLUS, 0x6B},     {SDLK_KP_MINUS, 0x6D},
    {SDLK_KP_PERIOD, 0x6E},  {SDLK_KP_DIVIDE, 0x6F},    {SDLK_SEMICOLON, 0xBA},   {SDLK_EQUALS, 0xBB},
    {SDLK_COMMA, 0xBC},      {SDLK_MINUS, 0xBD},        {SDLK_PERIOD, 0xBE},      {SDLK_SLASH, 0xBF},
    {SDLK_BACKQUOTE, 0xC0},  {SDLK_LEFTBRACKET, 0xDB},  {SDLK_BACKSLASH, 0xDC},   {SDLK_RIGHTBRACKET, 0xDD},
    {SDLK_QUOTE, 0xDE},
};

}  // namespace

UINT vk_from_sdl(SDL_Keycode k) {
    // SDL's letter codes are the lower-case characters and the virtual keys the upper-case ones,
    // so SDLK_c gives 'A' + 2, 'C'.
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<UINT>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<UINT>('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<UINT>(0x70 + (k - SDLK_F1));
    // SDL numbers keypad 0 after keypad 9, so the run starts at 1 and the table holds 0.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<UINT>(0x61 + (k - SDLK_KP_1));
    for (const KeyPair& p : kKeys)
        if (p.sdl == k) return p.vk;
    return 0;
}

SDL_Keycode sdl_from_vk(UINT vk) {
    if (vk >= 'A' && vk <= 'Z') return static_cast<SDL_Keycode>(SDLK_a + (vk - 'A'));
    if (vk >= '0' && vk <= '9') return static_cast<SDL_Keycode>(SDLK_0 + (vk - '0'));
    if (vk >= 0x70 && vk <= 0x7B) return static_cast<SDL_Keycode>(SDLK_F1 + (vk - 0x70));
    if (vk >= 0x61 && vk <= 0x69) return static_cast<SDL_Keycode>(SDLK_KP_1 + (vk - 0x61));
    // The first pair of a key is its left or main one.
    for (const KeyPair& p : kKeys)
        if (p.vk == vk) return p.sdl;
    return SDLK_UNKNOWN;
}

int control_char(UINT vk, Uint16 mod) {
    switch (vk) {
        case 0x08: return 8;
        case 0x09: return 9;
        case 0x0D: return 13;
        case 0x1B: return 27;
        default: break;
    }
    // Ctrl+C gives 'C' - 'A' + 1 = 3. Alt rules this out because Ctrl with Alt can stand for
    // AltGr, which types ordinary text.
    if ((mod & KMOD_CTRL) && !(mod & KMOD_ALT) && vk >= 'A' && vk <= 'Z') return static_cast<int>(vk - 'A' + 1);
    return -1;
}

}  // namespace kestrova::display
