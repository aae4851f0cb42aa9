#pragma once
// The first frame of a window on X, there the moment the window maps. A
// window SDL makes has no background: mapped, it shows what lay beneath it
// until the frame that follows the map reaches the server, which on a busy
// machine (the thread descheduled between the two) can be a good part of a
// second. With the frame as its background the server paints it as part of
// the map itself.
struct SDL_Window;
struct SDL_Surface;

namespace kestrova::display {

// Makes `frame` (the window's own surface, already drawn) the background of
// `window`, which is not mapped yet. False where the window is not on X or
// the picture cannot be made: the map then shows what lies beneath until the
// frame is shown.
bool set_first_frame_background(SDL_Window* window, SDL_Surface* frame);
// Gives the window back its own (none), once the frame itself is shown: a
// later exposure keeps what the window showed, as before, rather than the
// first frame again.
void clear_first_frame_background(SDL_Window* window);

}  // namespace kestrova::display
