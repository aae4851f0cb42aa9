/*
 * Passes injected input straight to the InputSink given to open() and reads frames back from the
 * shared screen surface. While no sink is set, before open() or after close(), input calls do
 * nothing; screenshots still work, because they need only the surface, palette and overlays.
 * Clicks are built from press() and release(), which move the mouse first so the button lands at
 * the given point.
 */
#include "platform/backend/headless_backend.h"

#include "platform/backend/png_writer.h"
#include "platform/backend/screen_surface.h"

namespace kestrova::display {

bool HeadlessBackend::open(const BackendOptions&, InputSink* sink) {
    sink_ = sink;
    return true;
}

void HeadlessBackend::close() { sink_ = nullptr; }

bool HeadlessBackend::present() {
    // Taking the dirty flag also clears it, so a second call with no change in between returns
    // false and frames_ stays as it was.
    if (!ScreenSurface::instance().take_dirty(nullptr)) return false;
    ++frames_;
    return true;
}

void HeadlessBackend::move_mouse(int x, int y) {
    if (sink_) sink_->mouse_move(x, y);
}

void HeadlessBackend::press(MouseButton button, int x, int y) {
    if (!sink_) return;
    sink_->mouse_move(x, y);
    sink_->mouse_button(button, true);
}

void HeadlessBackend::release(MouseButton button, int x, int y) {
    if (!sink_) return;
    sink_->mouse_move(x, y);
    sink_->mouse_button(button, false);
}

void HeadlessBackend::click(int x, int y, MouseButton button) {
    press(button, x, y);
    release(button, x, y);
}

void HeadlessBackend::double_click(int x, int y, MouseButton button) {
    click(x, y, button);
    click(x, y, button);
}

void HeadlessBackend::wheel(int x, int y, int delta) {
    if (!sink_) return;
    sink_->mouse_move(x, y);
    sink_->mouse_wheel(delta);
}

void HeadlessBackend::key_down(UINT vk, int ansi_char) {
    if (sink_) sink_->key(vk, true, ansi_char);
}

void HeadlessBackend::key_up(UINT vk) {
    if (sink_) sink_->key(vk, false, -1);
}

void HeadlessBackend::type_text(const std::string& ansi) {
    if (!sink_) return;
    for (unsigned char c : ansi) {
        const TypedKey k = typed_key(c);
        if (k.vk == 0) {
            sink_->character(c);
            continue;
        }
        // Shift encloses the whole key press: 'A' gives 0x10 down, 0x41 down typing 'A', 0x41 up,
        // 0x10 up, while 'a' sends only the middle two.
        if (k.shifted) sink_->key(0x10, true, -1);
        sink_->key(k.vk, true, k.ansi_char);
        sink_->key(k.vk, false, -1);
        if (k.shifted) sink_->key(0x10, false, -1);
    }
}

void HeadlessBackend::request_close() {
    if (sink_) sink_->close_requested();
}

void HeadlessBackend::set_focus(bool active) {
    if (sink_) sink_->focus_changed(active);
}

RgbFrame HeadlessBackend::screenshot() {
    RgbFrame frame;
    presenter_.convert(frame);
    return frame;
}

bool HeadlessBackend::save_screenshot(const std::string& path) { return write_png(path, screenshot()); }

}  // namespace kestrova::display
