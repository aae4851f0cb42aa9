// The lesson screens' shared WM_SETCURSOR handler shows the application's
// cursor mode.
#include <gtest/gtest.h>

#include "core/session/cursor_mode.h"
#include "platform/ui/cursor.h"

using namespace kestrova::session;

namespace {

// The program's cursor 140, as the resource layer would give it.
class HandCursor : public kestrova::ui::CursorResourceHost {
public:
    bool LoadCursorResource(HINSTANCE, LPCSTR name, kestrova::ui::CursorImage& out) override {
        if (reinterpret_cast<ULONG_PTR>(name) != 140) return false;
        out.width = out.height = 2;
        out.pixels.assign(4, 0xFF000000u);
        return true;
    }
};

class CursorMode : public ::testing::Test {
protected:
    void SetUp() override { kestrova::ui::SetCursorResourceHost(&hand_); }
    void TearDown() override {
        SetCursorMode(kCursorArrow);
        kestrova::ui::SetCursorResourceHost(nullptr);
    }
    HandCursor hand_;
};

TEST_F(CursorMode, EachModeShowsItsCursorAndOnlyTheArrowFallsThrough) {
    struct {
        int mode;
        ULONG_PTR cursor;
        BOOL handled;
    } cases[] = {
        {kCursorArrow, 32512, FALSE},  // the arrow, then the default handling
        {kCursorHand, 140, TRUE},      // the program's hand
        {kCursorCurve, 32644, TRUE},   // the left-right arrow start-up loads
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SetCursorMode(c.mode);
        SetCursor(nullptr);
        EXPECT_EQ(ShowCursorMode(nullptr, nullptr, 1, 0x200), c.handled);
        EXPECT_EQ(kestrova::ui::cursor_id(GetCursor()), c.cursor);
        EXPECT_EQ(GetCursorMode(), c.mode);
    }
    SetCursorMode(kCursorArrow);
}

TEST_F(CursorMode, TheModeOutlivesTheScreenThatSetIt) {
    SetCursorMode(kCursorHand);
    SetCursor(nullptr);
    // The next screen's WM_SETCURSOR, before any mouse move there.
    EXPECT_TRUE(ShowCursorMode(nullptr, nullptr, 1, 0x200));
    EXPECT_EQ(kestrova::ui::cursor_id(GetCursor()), 140u);
    SetCursorMode(kCursorArrow);
}

}  // namespace
