#pragma once
// Where the screen's picture lies in a window of another size: as large as
// fits with the screen's aspect kept, centred, black bars beside it; and
// the points of each mapped onto the other.
namespace kestrova::display {

struct Letterbox {
    // The picture's place in the window, in window pixels.
    int left = 0, top = 0, width = 0, height = 0;
    // The screen's size.
    int screen_width = 0, screen_height = 0;

    bool one_to_one() const { return width == screen_width && height == screen_height; }
    // The screen pixel a window point shows (outside the picture: beyond
    // the screen's edge, which the window system clamps).
    void to_screen(int wx, int wy, int* x, int* y) const;
    // The first window pixel that shows a screen pixel, so that
    // to_screen(to_window(p)) is p whenever the picture is not smaller
    // than the screen.
    void to_window(int x, int y, int* wx, int* wy) const;
};

Letterbox fit_letterbox(int window_width, int window_height, int screen_width, int screen_height);

}  // namespace kestrova::display
