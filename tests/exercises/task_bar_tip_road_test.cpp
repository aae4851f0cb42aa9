// The task bar's own tooltip, hovered as a student does from the exercises
// in both interface languages at both sizes: resting on a bar button shows
// the button's tooltip text in the bar's tip, on top of everything, above
// the cursor (the bar lies at the bottom of the screen). The tip was made
// with the frame and stayed under it once the frame was raised.
#include <gtest/gtest.h>

#include <string>

#include "app/main_frame.h"
#include "app/task_bar.h"
#include "display/screens/bitmap_button.h"
#include "display/text/tooltip.h"
#include "platform/afx/wnd.h"
#include "platform/ui/window.h"
#include "tests/support/interface_cases.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"

namespace kestrova::test {
namespace {

class TaskBarTip : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(TaskBarTip, RestingOnABarButtonShowsItsTextOnTop) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(InInterface(GetParam()));
    ASSERT_EQ(StartOnScreen(run, 3791), "CExercice");
    auto* frame = dynamic_cast<CMainFrame*>(CWnd::FromHandlePermanent(run.probe().main_window()));
    ASSERT_NE(frame, nullptr);
    CBarreDesTaches& bar = frame->GetTaskBar();
    ASSERT_NE(bar.m_pToolTip, nullptr);
    CBouton256* button = nullptr;
    for (INT_PTR i = 0; i < bar.m_buttons.GetSize(); ++i)
        if (bar.m_buttons[i]->GetDlgCtrlID() == 3795) button = bar.m_buttons[i];
    ASSERT_NE(button, nullptr) << "no Options button";
    CString expected;
    button->GetToolTipText(&expected);
    ASSERT_FALSE(expected.IsEmpty());

    RECT r{};
    button->GetWindowRect(&r);
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    ASSERT_TRUE(run.probe().move(x, y));
    ASSERT_TRUE(run.probe().advance(3000));

    struct {
        HWND hwnd;
        std::string text;
        RECT rect;
    } tip{bar.m_pToolTip->m_hWnd, expected.GetString(), {}};
    ASSERT_TRUE(::IsWindowVisible(tip.hwnd)) << "no tip shows";
    char shown[256] = {};
    ::GetWindowTextA(tip.hwnd, shown, sizeof shown);
    EXPECT_EQ(std::string(shown), tip.text);
    ::GetWindowRect(tip.hwnd, &tip.rect);
    const POINT centre{(tip.rect.left + tip.rect.right) / 2, (tip.rect.top + tip.rect.bottom) / 2};
    EXPECT_EQ(::WindowFromPoint(centre), tip.hwnd) << "the tip is under another window";
    EXPECT_LE(tip.rect.bottom, y) << "the tip should stand above the cursor";
    EXPECT_GE(tip.rect.left, 0);
    EXPECT_LE(tip.rect.right, ::GetSystemMetrics(SM_CXSCREEN));
    // Its text is on the screen, inside the tip.
    bool drawn = false;
    for (const display::DrawnText& d : run.probe().drawn_texts())
        drawn = drawn || (d.text == tip.text && d.box.top >= tip.rect.top && d.box.bottom <= tip.rect.bottom &&
                          d.box.left >= tip.rect.left && d.box.right <= tip.rect.right);
    EXPECT_TRUE(drawn) << "the tip's text is not seen";

    // Leaving the bar hides it.
    ASSERT_TRUE(run.probe().move(x, 100));
    ASSERT_TRUE(run.probe().advance(300));
    EXPECT_FALSE(::IsWindowVisible(tip.hwnd));
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguagesBothSizes, TaskBarTip, EveryInterface(), InterfaceCaseName);

}  // namespace
}  // namespace kestrova::test
