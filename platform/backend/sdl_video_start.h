#pragma once
// SDL's video brought up on the display the user named, or the reason it
// cannot be. Left to itself SDL falls back on a driver that draws into
// memory when the named display does not answer, and the program would
// run with a window nobody sees: here only a driver that shows windows
// serves ($SDL_VIDEODRIVER as the user set it, else the drivers of the
// displays named), and an X server is first asked, within a bound, whether
// it takes a connection at all (one that accepts and never answers would
// hold SDL's own call for ever).
#include <string>

namespace kestrova::display {

enum class VideoStart {
    up,     // on a driver that shows windows
    again,  // not now; a later attempt may find the display
    never,  // not on this run: the reason says why
};

// Initialises SDL's video subsystem (kept up once it is, as SDL's count
// of users has it). Otherwise `why` says why, naming the display as
// $DISPLAY or $WAYLAND_DISPLAY names it.
VideoStart start_sdl_video(std::string* why);

// The displays the user named, as a reason's words name them ("display
// :1", "Wayland display wayland-0", both), "" with none.
std::string named_displays();

}  // namespace kestrova::display
