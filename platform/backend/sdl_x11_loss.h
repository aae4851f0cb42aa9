#pragma once
// An X server that goes away under the SDL window. Xlib's own answer ends
// the process from inside the call that found the loss (exit(1), every exit
// handler run in the middle of a frame), so nothing the program holds is
// saved. Watched, the loss is only noted there: Xlib returns to its caller
// with the connection marked dead, and the display's thread then ends the
// program through its own close.
struct SDL_Window;

namespace kestrova::display {

// Watches the X connection of `window` when SDL shows it on X; false on
// another video driver.
bool watch_x11_connection(SDL_Window* window);
// The watched connection was lost (from any thread).
bool x11_connection_lost();

}  // namespace kestrova::display
