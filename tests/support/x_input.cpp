/*
 * Sends pointer and key events through the X server over one Xlib connection. Until open() has
 * succeeded, window_origin() returns false and the input calls return without doing anything. A
 * test can look up a window's corner, add an offset inside it, then move there and click. The
 * input calls end in sync(), so the server has processed the events on return, though the program
 * under test may not have read them yet.
 */
#include "tests/support/x_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace kestrova::test {

namespace {

Display* as_display(void* d) { return static_cast<Display*>(d); }

int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

XInput::~XInput() {
    if (display_) XCloseDisplay(as_display(display_));
}

bool XInput::open(const std::string& display_name) {
    Display* d = XOpenDisplay(display_name.c_str());
    if (!d) return false;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
        XCloseDisplay(d);
        return false;
    }
    // A window that goes between our looks gives BadWindow; Xlib's default
    // handler would end the test for it.
    XSetErrorHandler(ignore_errors);
    display_ = d;
    return true;
}

// Looks only at direct children of the root, so a window reparented into a window manager's frame
// is not found by its own title.
bool XInput::window_origin(const std::string& name, int* x, int* y) {
    Display* d = as_display(display_);
    if (!d) return false;
    const Window root = DefaultRootWindow(d);
    Window parent = 0, returned = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, root, &returned, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a{};
        char* title = nullptr;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        if (XFetchName(d, children[i], &title) && title) {
            Window child = 0;
            found = name == title && XTranslateCoordinates(d, children[i], root, 0, 0, x, y, &child);
            XFree(title);
        }
    }
    if (children) XFree(children);
    return found;
}

void XInput::move(int x, int y) {
    if (!display_) return;
    // Screen -1 is the one the pointer is on; the last argument is a delay in milliseconds, and
    // CurrentTime is 0.
    XTestFakeMotionEvent(as_display(display_), -1, x, y, CurrentTime);
    sync();
}

void XInput::click() {
    if (!display_) return;
    XTestFakeButtonEvent(as_display(display_), 1, True, CurrentTime);
    XTestFakeButtonEvent(as_display(display_), 1, False, CurrentTime);
    sync();
}

void XInput::key(const std::string& name, const std::vector<std::string>& held) {
    Display* d = as_display(display_);
    if (!d) return;
    auto code = [d](const std::string& n) { return XKeysymToKeycode(d, XStringToKeysym(n.c_str())); };
    for (const std::string& h : held) XTestFakeKeyEvent(d, code(h), True, CurrentTime);
    XTestFakeKeyEvent(d, code(name), True, CurrentTime);
    XTestFakeKeyEvent(d, code(name), False, CurrentTime);
    // Released in reverse: Alt_L and Shift_L held give Alt down, Shift down, the key, Shift up,
    // Alt up.
    for (auto h = held.rbegin(); h != held.rend(); ++h) XTestFakeKeyEvent(d, code(*h), False, CurrentTime);
    sync();
}

void XInput::sync() { XSync(as_display(display_), False); }

}  // namespace kestrova::test
