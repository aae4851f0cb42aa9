#pragma once
// The dialogs, fonts and menus under the headless screen on a frozen clock,
// with an application object, a per-test KESTROVA_HOME and the course
// configuration's page width; helpers drive them by injected input only.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/afx/afx.h"
#include "platform/backend/headless_backend.h"
#include "platform/base/clock.h"
#include "platform/ui/display.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {

class WidgetsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Takes and dispatches everything waiting (as the message loop does).
    void pump();
    display::HeadlessBackend& screen() { return *ui::headless_display(); }
    static POINT centre(HWND hwnd);
    void click(HWND hwnd);
    void key(UINT vk, int ch);
    // Runs `step` on the user-interface thread once a modal loop runs
    // (a thread timer of `delay` ms; the clock is advanced for it).
    static void when_modal(std::function<void()> step, UINT delay = 10);
    // The page width the fonts are sized for.
    static void set_page_width(int width);

    std::unique_ptr<TempHome> home_;
    std::unique_ptr<CWinApp> app_;
};

}  // namespace kestrova::test
