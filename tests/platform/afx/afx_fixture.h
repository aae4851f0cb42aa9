#pragma once
// The framework under the headless screen on a frozen clock, with an
// application object, and helpers that drive it by injected input only.
#include <gtest/gtest.h>

#include <memory>

#include "platform/afx/afx.h"
#include "platform/backend/headless_backend.h"
#include "platform/base/clock.h"
#include "platform/ui/display.h"
#include "tests/support/drawing_host.h"

namespace kestrova::test {

class AfxTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Takes and dispatches everything waiting through the thread's
    // PreTranslateMessage (as the message loop does).
    void pump();
    display::HeadlessBackend& screen() { return *ui::headless_display(); }
    // The centre of a window, in screen coordinates.
    static POINT centre(HWND hwnd);
    void click(HWND hwnd);

    // The application object of a test (one exists at a time).
    virtual std::unique_ptr<CWinApp> make_app() { return std::make_unique<CWinApp>("AfxTest"); }
    InstalledDrawingHost drawing_;
    std::unique_ptr<CWinApp> app_;
};

}  // namespace kestrova::test
