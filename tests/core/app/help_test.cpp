// Help from the home screen: F1 reaches the frame as WM_COMMANDHELP and asks
// for the topic of the element last pressed, the screen's own (100 in the
// sample's "Acc") before any; the help command asks for the screen's topic.
#include <gtest/gtest.h>

#include <mutex>

#include "core/app/main_frame.h"
#include "platform/afx/help.h"
#include "reference/help_viewer.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

TEST(Help, F1AndTheHelpCommandAskForTheHomeScreensTopic) {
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
    EXPECT_EQ(run.close(), 0);
    afx::SetHelpHost(nullptr);
    std::lock_guard g(lock);
    EXPECT_EQ(asked, (std::vector<std::pair<UINT, ULONG_PTR>>{{HELP_CONTEXT, 100}, {HELP_CONTEXT, 100}}));
}

}  // namespace
}  // namespace kestrova::test
