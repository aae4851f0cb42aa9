// Help from the home screen: F1 reaches the frame as WM_COMMANDHELP and asks
// for the topic of the element under the mouse, as a popup when it is not
// the screen's own (100 in the sample's "Acc"); the help command asks for
// the screen's topic.
#include <gtest/gtest.h>

#include <mutex>

#include "app/main_frame.h"
#include "platform/afx/help.h"
#include "reference/help_viewer.h"
#include "platform/ui/display.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

TEST(Help, F1AsksForTheElementUnderTheMouseAndTheHelpCommandForTheScreen) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    std::mutex lock;
    std::vector<std::pair<UINT, ULONG_PTR>> asked;
    struct Recording : afx::HelpHost {
        std::mutex& lock;
        std::vector<std::pair<UINT, ULONG_PTR>>& asked;
        Recording(std::mutex& l, std::vector<std::pair<UINT, ULONG_PTR>>& a) : lock(l), asked(a) {}
        BOOL ShowHelp(const afx::HelpRequest& r) override {
            std::lock_guard g(lock);
            asked.emplace_back(r.command, r.data);
            return TRUE;
        }
    } help(lock, asked);
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    // Start-up installed the help viewer; the recorder stands in for it
    // while the program waits.
    ASSERT_NE(dynamic_cast<reference::HelpViewer*>(&afx::GetHelpHost()), nullptr);
    afx::SetHelpHost(&help);
    run.probe().press_key(0x70);  // F1
    run.probe().post_command(ID_FRAME_HELP);
    // Under the mouse, from "Acc"'s help map: the course-choice button
    // (3786: 101), the welcome area (100, 92, 540, 158: 110), the help
    // button (5010: 103); the bare picture gives the screen's own topic.
    struct Case {
        int x, y;
        std::pair<UINT, ULONG_PTR> asked;
    } cases[] = {
        {66, 208, {HELP_CONTEXTPOPUP, 101}},
        {300, 110, {HELP_CONTEXTPOPUP, 110}},
        {250, 380, {HELP_CONTEXTPOPUP, 103}},
        {20, 470, {HELP_CONTEXT, 100}},
    };
    ASSERT_NE(ui::headless_display(), nullptr);
    for (const Case& c : cases) {
        ui::headless_display()->move_mouse(c.x, c.y);
        ASSERT_TRUE(run.probe().wait_idle());
        run.probe().press_key(0x70);
    }
    EXPECT_EQ(run.top_screen(), "CPravettoView");  // only asked, nothing pressed
    EXPECT_EQ(run.close(), 0);
    afx::SetHelpHost(nullptr);
    std::lock_guard g(lock);
    std::vector<std::pair<UINT, ULONG_PTR>> expected{{HELP_CONTEXT, 100}, {HELP_CONTEXT, 100}};
    for (const Case& c : cases) expected.push_back(c.asked);
    EXPECT_EQ(asked, expected);
}

}  // namespace
}  // namespace kestrova::test
