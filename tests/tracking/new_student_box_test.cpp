// The question start-up asks for a name not in the list, in the real
// program: its Help opens a topic the help file holds.
#include <gtest/gtest.h>

#include <string>

#include "platform/afx/afx.h"
#include "platform/afx/help.h"
#include "reference/help_viewer.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

// What the box's Help button does (the application's help with the box's
// help id), done while the box is asked for, on the program's own thread.
TEST(NewStudentBox, ItsHelpOpensATopicOfTheHelpFile) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    bool asked = false;
    std::string title;
    ProgramOptions options;
    options.answer = [&](const MessageBoxRequest& r) {
        if (r.text_id == 4793) {
            asked = true;
            if (CWinApp* app = AfxGetApp()) app->WinHelp(r.help_id, HELP_CONTEXT);
            if (auto* viewer = dynamic_cast<reference::HelpViewer*>(&afx::GetHelpHost())) title = viewer->page().title;
        }
        return default_message_box_answer(r.type);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
    ASSERT_TRUE(asked);
    EXPECT_FALSE(title.empty());
    EXPECT_NE(title, "Help topic not found");
}

}  // namespace
}  // namespace kestrova::test
