#pragma once
// The display in memory: input comes from the test API below, frames are
// taken as screenshots. Timers run on the program clock, so tests move time
// forward instead of waiting.
#include <string>

#include "platform/backend/backend.h"
#include "platform/backend/driven_display.h"
#include "platform/backend/present.h"

namespace kestrova::display {

class HeadlessBackend : public Backend, public DrivenDisplay {
public:
    BackendKind kind() const override { return BackendKind::headless; }
    bool open(const BackendOptions& options, InputSink* sink) override;
    void close() override;
    void poll() override {}
    bool present() override;
    bool wants_polling() const override { return false; }
    int frame_interval_ms() const override { return 0; }
    void set_cursor(const CursorShape& shape) override { cursor_ = shape; }
    // Memory has no mouse or keyboard of its own: always driven.
    DrivenDisplay* drive() override { return this; }

    // Injected input, in screen coordinates, handed to the window system at
    // once.
    void move_mouse(int x, int y) override;
    void press(MouseButton button, int x, int y) override;
    void release(MouseButton button, int x, int y) override;
    void click(int x, int y, MouseButton button = MouseButton::left) override;
    void double_click(int x, int y, MouseButton button = MouseButton::left) override;
    void wheel(int x, int y, int delta);
    void key_down(UINT vk, int ansi_char = -1) override;
    void key_up(UINT vk) override;
    void type_text(const std::string& ansi) override;
    void request_close();
    // The window taking or losing the machine's focus, as a real one would.
    void set_focus(bool active);

    // The colours the screen shows now (from any thread).
    RgbFrame screenshot() override;
    bool save_screenshot(const std::string& path);
    const CursorShape& cursor() const { return cursor_; }
    int frames_presented() const { return frames_; }

private:
    InputSink* sink_ = nullptr;
    Presenter presenter_;
    CursorShape cursor_;
    int frames_ = 0;
};

}  // namespace kestrova::display
