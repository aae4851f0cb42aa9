#pragma once
// Starting the display: which backend shows the screen and where input
// comes from. The thread that starts it is the one that reads the backend's
// input (SDL wants its main thread); that thread polls input and presents
// frames while it waits for messages. Any other thread, as it goes idle,
// shows what it drew where the backend allows it (a real window on X11),
// so that a thread's window (the splash) reaches the screen while the
// display's thread is busy.
#include <string>

#include "platform/backend/backend.h"
#include "platform/backend/driven_display.h"
#include "platform/backend/headless_backend.h"

namespace kestrova::ui {

struct DisplayOptions {
    std::string backend;  // "sdl", "headless" or empty: see choose_backend_kind
    bool fullscreen = false;
    bool exact_size = false;  // the window is exactly the screen's size, 1:1
    bool machine_input = false;  // see display::BackendOptions
    std::string title = "Kestrova";
};

// Opens the backend; null when it cannot open, with why in `failure` (a
// window asked for is shown or refused, never replaced by memory: a run
// nobody sees would wait for a student who cannot answer).
display::Backend* start_display(const DisplayOptions& options, std::string* failure = nullptr);
void stop_display();
display::Backend* current_backend();
// The headless backend when that is the one running, else null.
display::HeadlessBackend* headless_display();
// The running display, handed over to the program that drives it (step
// scripts, tests: see display::Backend::drive); null without one. The
// first call comes from the display's thread, before the driving begins.
display::DrivenDisplay* driven_display();
// Presents now if the screen changed (on the display thread); used by tests
// and by long operations that want the screen current.
void present_display();
// The input entry of the window system (what backends feed).
display::InputSink& input_sink();

// Whether the program is the machine's active application (it starts so).
// A change sends WM_ACTIVATEAPP (wParam the new state, lParam 0: no thread
// of ours is on the other side) to every top-level window, whatever thread
// owns it, without waiting for other threads; on a palette screen the
// active window then gets WM_QUERYNEWPALETTE. Setting the state it has
// already sends nothing. Backends call it on focus changes; tests call it.
void set_application_active(bool active);
bool is_application_active();

// What happens when the user closes the backend's window. The default posts
// WM_CLOSE to the active top-level window (or the first one); start-up may
// install a host of its own before the display starts.
class CloseHost {
public:
    virtual ~CloseHost() = default;
    virtual void OnCloseRequested();
    // The backend's display went away; the default closes as above.
    virtual void OnDisplayLost() { OnCloseRequested(); }
};

// The installed host, or the default one; never null.
CloseHost& GetCloseHost();
// Installs a host (null: the default again); the caller keeps it alive.
void SetCloseHost(CloseHost* host);

}  // namespace kestrova::ui
