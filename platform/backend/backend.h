#pragma once
// Where the emulated screen and input meet the machine. The window system
// drives one backend from the thread that started the display: it hands
// input to an InputSink and presents the screen surface.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace kestrova::display {

enum class MouseButton { left, right, middle };

// What the window system receives from a backend, in screen coordinates.
class InputSink {
public:
    virtual ~InputSink() = default;
    virtual void mouse_move(int x, int y) = 0;
    virtual void mouse_button(MouseButton button, bool down) = 0;
    // In wheel units: 120 for one notch away from the user.
    virtual void mouse_wheel(int delta) = 0;
    // A virtual key; `ansi_char` is the character (in the ANSI code page) the
    // key types, or -1 when it types none.
    virtual void key(UINT vk, bool down, int ansi_char) = 0;
    // Characters that came without a key of their own (input methods).
    virtual void character(int ansi_char) = 0;
    // The user closed the backend's window.
    virtual void close_requested() = 0;
    // The backend's display went away (its X server ended): the program
    // ends as a close from outside its windows does.
    virtual void display_lost() { close_requested(); }
    // The backend's window gained (true) or lost the machine's keyboard
    // focus: the program became the active application or stopped being it.
    virtual void focus_changed(bool active) { (void)active; }
};

enum class BackendKind { headless, sdl };

class DrivenDisplay;

// The look of the mouse pointer.
struct CursorShape {
    enum Standard { arrow, ibeam, wait, cross, up_arrow, size_nwse, size_nesw, size_we, size_ns, size_all, no, hand,
                    app_starting, help, custom, hidden };
    Standard standard = arrow;
    // For custom: 0xAARRGGBB pixels, top row first, and the hot spot.
    int width = 0, height = 0, hot_x = 0, hot_y = 0;
    std::vector<uint32_t> pixels;
};

struct BackendOptions {
    bool fullscreen = false;
    // The window shows the surface 1:1, exactly its size (screenshot checks).
    bool exact_size = false;
    // Driven, the machine's own mouse and keyboard still reach the window
    // system beside the program's input (tests of input through the
    // display's server).
    bool machine_input = false;
    std::string title = "Kestrova";
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual BackendKind kind() const = 0;
    virtual bool open(const BackendOptions& options, InputSink* sink) = 0;
    // Why the last open failed, naming the display, for the user to read;
    // empty when it did not fail or says nothing.
    virtual std::string failure() const { return {}; }
    virtual void close() = 0;
    // Reads pending input and hands it to the sink.
    virtual void poll() = 0;
    // Shows the surface when it changed since the last present; returns
    // whether a frame went out.
    virtual bool present() = 0;
    // The same, asked by a thread other than the one that opened the
    // backend as it goes idle: what a thread draws into its own windows
    // reaches the screen while the opener's thread is busy (start-up loads
    // while the splash paints). False, showing nothing, where only the
    // opener's thread may show the window (the default).
    virtual bool present_for_other_thread() { return false; }
    // Whether the window system must call poll() and present() regularly
    // while its thread waits (a real window does; memory does not).
    virtual bool wants_polling() const = 0;
    // The shortest time between two frames (the display rate).
    virtual int frame_interval_ms() const = 0;
    virtual void set_fullscreen(bool on) { (void)on; }
    virtual void set_cursor(const CursorShape& shape) { (void)shape; }
    // Hands the display over to a program (step scripts, tests): from then
    // on the machine's own mouse and keyboard are left out, so that only
    // the program's input reaches the window system (closing the window
    // still closes it). Null when the backend cannot be driven. On the
    // display's thread, before the program's input begins.
    virtual DrivenDisplay* drive() { return nullptr; }
};

// SDL when a display is there or `setting` or $KESTROVA_BACKEND says "sdl";
// headless when one of them says "headless", or when there is no display.
// The setting wins over the environment.
BackendKind choose_backend_kind(const std::string& setting);
std::unique_ptr<Backend> make_backend(BackendKind kind);

}  // namespace kestrova::display
