/*
 * Watches an X server over a connection separate from that of the program under test. open() has
 * to come before that program maps its window, because only maps after the XSelectInput call are
 * reported; await_map() then yields the window id that grab() takes. Xlib queues the map events,
 * so a window mapped between two calls is still found by the next one.
 */
#include "tests/support/x_window_watch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>

namespace kestrova::test {

namespace {

Display* as_display(void* d) { return static_cast<Display*>(d); }

// A window that goes between our looks gives BadWindow or BadMatch; Xlib's
// default handler would end the test for it.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

XWindowWatch::~XWindowWatch() {
    if (display_) XCloseDisplay(as_display(display_));
}

bool XWindowWatch::open(const std::string& display_name, uint32_t root_colour) {
    Display* d = XOpenDisplay(display_name.c_str());
    if (!d) return false;
    display_ = d;
    XSetErrorHandler(ignore_errors);
    const Window root = DefaultRootWindow(d);
    XSetWindowBackground(d, root, root_colour);
    // Setting the background changes no pixels by itself; the clear paints it.
    XClearWindow(d, root);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);
    return true;
}

unsigned long XWindowWatch::await_map(int limit_ms) {
    Display* d = as_display(display_);
    if (!d) return 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
        // The queue is emptied before poll(), since events Xlib has already read would not wake
        // it.
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            // Override-redirect windows, such as menus and tooltips, are passed over.
            if (e.type == MapNotify && e.xmap.event == DefaultRootWindow(d) && !e.xmap.override_redirect)
                return e.xmap.window;
        }
        // Worked out afresh on each pass, so unrelated events cannot stretch the limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return 0;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
    }
}

display::RgbFrame XWindowWatch::grab(unsigned long window) {
    display::RgbFrame frame;
    Display* d = as_display(display_);
    if (!d) return frame;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, window, &a) || a.map_state != IsViewable || a.width <= 0 || a.height <= 0)
        return frame;
    XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
    // The sizes are set only after this, so a failed read returns the frame as it was constructed.
    if (!image) return frame;
    frame.width = a.width;
    frame.height = a.height;
    frame.pixels.resize(static_cast<size_t>(a.width) * a.height);
    // Rows lie one after another: in a frame 640 wide, x 5 of row 2 is pixel 1285. The mask keeps
    // the low 24 bits.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            frame.pixels[static_cast<size_t>(y) * a.width + x] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return frame;
}

}  // namespace kestrova::test
