#pragma once
// A headless screen on a frozen clock, windows that paint a palette index
// straight into the surface, and a log of the messages they receive.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/base/clock.h"
#include "platform/ui/display.h"
#include "platform/ui/gdi_seam.h"
#include "platform/ui/ui.h"

namespace kestrova::test {

struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window of the painting class; colour -1 paints nothing (a placeholder).
    HWND make(DWORD style, int x, int y, int w, int h, HWND parent, int colour, const char* cls = "KsPaint");
    // Takes and dispatches everything waiting (paints and due timers included).
    void pump();
    uint32_t pixel(int x, int y);
    display::HeadlessBackend& screen();
    // Messages of interest received since the last clear.
    std::vector<UINT> messages_of(HWND hwnd) const;
    void clear_log();

    static LRESULT paint_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
    static std::map<HWND, int>& colours();
    static std::map<HWND, int>& paints();
    static std::vector<Logged>& log();

    std::vector<HWND> made_;
};

}  // namespace kestrova::test
