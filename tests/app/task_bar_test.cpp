// The task bar of the sample's "Barre" file on the credits screen: its
// buttons, the help ids it answers, no reload while the file name stays, and
// its pronunciation button asking for the pronunciation choice.
#include <gtest/gtest.h>

#include "app/main_frame.h"
#include "platform/afx/afx_constants.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"

namespace kestrova::test {
namespace {

TEST(TaskBar, ButtonsHelpIdsAndThePronunciationButton) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_EQ(StartOnScreen(run, kCommandCredits), "CVueCredit");
    HWND bar = ::GetDlgItem(run.probe().main_window(), kTaskBarId);
    ASSERT_NE(bar, nullptr);
    // Bouton1..9 of the file, then the interface language's (translation).
    for (UINT id : {3784u, 3785u, 3787u, 3789u, 3790u, 3791u, 3794u, 3795u, 3796u, 3793u})
        EXPECT_NE(::GetDlgItem(bar, static_cast<int>(id)), nullptr) << id;
    const HWND back = ::GetDlgItem(bar, 3784);

    // Help ids: a mapped button's (Back its own, Home and Pronunciation
    // their screens' topics), else the area's (the whole bar: the task bar's
    // topic, 1106); the translation button is disabled on the credits, and
    // a disabled window is never the one under a point.
    struct Hit {
        int x, y;  // bar client coordinates
        LRESULT help;
    };
    for (const Hit& h : {Hit{32, 20, 201}, Hit{96, 20, 100}, Hit{288, 20, 920}, Hit{600, 20, 1106}, Hit{63, 20, 1106}})
        EXPECT_EQ(::SendMessageA(bar, WM_HELPHITTEST, 0, MAKELPARAM(h.x, h.y)), h.help) << h.x;

    // Back and the credits again: the same file, the same buttons.
    run.probe().click(32, 460);
    ASSERT_EQ(run.top_screen(), "CPravettoView");
    run.probe().post_command(kCommandCredits);
    ASSERT_EQ(run.top_screen(), "CVueCredit");
    EXPECT_EQ(::GetDlgItem(bar, 3784), back);

    // The bar's pronunciation button (3790) reaches the frame as 3810: off a
    // training screen, the pronunciation choice.
    run.probe().click(288, 460);
    EXPECT_EQ(run.top_screen(), "CVueChoixPronon");
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
