/*
 * Copies a window's drawn surface into a server-side pixmap and installs it as the window's X
 * background, then removes that background on request. Both entry points first get the X display
 * and window handle from SDL through one helper, and do nothing when it fails. The first call
 * belongs before the map, the second after the real frame is shown.
 */
#include "platform/backend/sdl_x11_first_frame.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/backend/sdl_x11_loss.h"

namespace kestrova::display {

namespace {

bool x11_window(SDL_Window* window, Display** display, Window* xwindow) {
    // Checked first, so that no request is built on a connection already marked dead.
    if (x11_connection_lost()) return false;
    SDL_SysWMinfo info;
    // SDL reads the version to learn which layout of the structure the caller was built with, so
    // it must be filled in before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return true;
}

}  // namespace

bool set_first_frame_background(SDL_Window* window, SDL_Surface* frame) {
    Display* display = nullptr;
    Window xwindow = 0;
    if (!frame || !frame->pixels || frame->w <= 0 || frame->h <= 0 || !x11_window(window, &display, &xwindow))
        return false;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, xwindow, &a) || !a.visual) return false;
    // The surface is the server's own pixel format for the window's visual
    // (SDL shows it with a shared-memory image of that format).
    XImage* image = XCreateImage(display, a.visual, static_cast<unsigned>(a.depth), ZPixmap, 0,
                                 static_cast<char*>(frame->pixels), static_cast<unsigned>(frame->w),
                                 static_cast<unsigned>(frame->h), 32, frame->pitch);
    if (!image) return false;
    // The pixels are handed over unconverted, so their sizes must agree: a 4-byte surface needs an
    // image of 32 bits per pixel, and one of 24 would be read askew.
    if (image->bits_per_pixel != 8 * frame->format->BytesPerPixel) {
        image->data = nullptr;  // the surface's, not the image's
        XDestroyImage(image);
        return false;
    }
    // A background pixmap must have the window's own depth, or the server rejects it.
    const Pixmap picture = XCreatePixmap(display, xwindow, static_cast<unsigned>(frame->w),
                                         static_cast<unsigned>(frame->h), static_cast<unsigned>(a.depth));
    GC gc = XCreateGC(display, picture, 0, nullptr);
    XPutImage(display, picture, gc, image, 0, 0, 0, 0, static_cast<unsigned>(frame->w),
              static_cast<unsigned>(frame->h));
    XFreeGC(display, gc);
    // XDestroyImage frees the data pointer too; left set, it would free pixels that belong to the
    // surface.
    image->data = nullptr;
    XDestroyImage(image);
    XSetWindowBackgroundPixmap(display, xwindow, picture);
    // The server keeps the picture while it is the background.
    XFreePixmap(display, picture);
    // Nothing is flushed: the server handles one connection's requests in order, so a map sent
    // later on it finds the background in place.
    return true;
}

void clear_first_frame_background(SDL_Window* window) {
    Display* display = nullptr;
    Window xwindow = 0;
    if (!x11_window(window, &display, &xwindow)) return;
    XSetWindowBackgroundPixmap(display, xwindow, None);
    // Sends the request now instead of leaving it in Xlib's buffer until some later call.
    XFlush(display);
}

}  // namespace kestrova::display
