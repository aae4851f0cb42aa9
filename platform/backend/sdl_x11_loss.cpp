#include "platform/backend/sdl_x11_loss.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

namespace kestrova::display {

namespace {

std::atomic<bool> g_lost{false};

int NoteLostConnection(Display* display) {
    if (!g_lost.exchange(true))
        std::fprintf(stderr, "The X server of display %s went away: the program closes.\n", DisplayString(display));
    return 0;
}

// In place of exit(1): the connection stays marked dead and every later
// Xlib call on it returns at once.
void StayAfterLostConnection(Display*, void*) {}

}  // namespace

bool watch_x11_connection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return false;
    XSetIOErrorHandler(NoteLostConnection);
    XSetIOErrorExitHandler(info.info.x11.display, StayAfterLostConnection, nullptr);
    return true;
}

bool x11_connection_lost() { return g_lost.load(); }

}  // namespace kestrova::display
