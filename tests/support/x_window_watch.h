#pragma once
// A look at an X server from a test, beside the program that draws on it:
// the root painted in a colour of the test's own (what an unpainted window
// shows), the next top-level window mapped, and a window's pixels as the
// server holds them.
#include <cstdint>
#include <string>

#include "platform/backend/present.h"

namespace kestrova::test {

class XWindowWatch {
public:
    XWindowWatch() = default;
    ~XWindowWatch();
    XWindowWatch(const XWindowWatch&) = delete;
    XWindowWatch& operator=(const XWindowWatch&) = delete;

    // Connects to `display_name`, fills the root with `root_colour`
    // (0x00RRGGBB) and starts listening for maps. False when it cannot.
    bool open(const std::string& display_name, uint32_t root_colour);
    // Waits until a top-level window is mapped (at most `limit_ms` of real
    // time); its id, or 0 when none was within the limit.
    unsigned long await_map(int limit_ms);
    // The window's pixels as the server shows them now (0x00RRGGBB); an
    // empty frame when the window is gone or not viewable.
    display::RgbFrame grab(unsigned long window);

private:
    void* display_ = nullptr;  // Display*
};

}  // namespace kestrova::test
