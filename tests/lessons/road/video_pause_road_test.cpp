// A film the student paused stays held, its button in its paused look and
// keeping its own tooltip, through what lays the video screen out again (a
// display change, the translation shown and hidden); the screen's
// activation (the window regaining the focus) plays it, as does the
// student's own press.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_frame.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "lessons/register_lessons.h"
#include "lessons/video_screen.h"
#include "media/xmedia.h"
#include "platform/backend/headless_backend.h"
#include "platform/ui/display.h"
#include "platform/ui/message.h"
#include "tests/support/layouts_again.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"

namespace kestrova::test {
namespace {

constexpr UINT kCommandVideo = 3792;
constexpr int kPausedVariant = 2;

CPoint ButtonCentre(CVueVideo* screen, UINT id) {
    CBoutonDeSprite* button = screen->FindButton(id);
    if (!button || !button->GetSprite()) return CPoint(-1, -1);
    RECT r;
    button->GetSprite()->GetRect(&r, FALSE);
    CPoint p = CRect(r).CenterPoint();
    screen->ClientToScreen(&p);
    return p;
}

TEST(VideoPauseRoad, ALayoutKeepsAPausedFilmHeldActivationPlaysIt) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    // The film has a translation file for French: the translation command
    // is offered on the video.
    ProgramRun run(OneCourseIn({"FRA", ""}));
    ASSERT_EQ(StartOnScreen(run, kCommandVideo), "CVueVideo");
    ASSERT_TRUE(run.probe().advance(1000));

    // The screen on top as it is now: a display change makes its buttons
    // again.
    auto video = [&] { return run.top<CVueVideo>(); };
    ASSERT_NE(video(), nullptr);
    ASSERT_NE(video()->Player(), nullptr);
    ASSERT_TRUE(video()->CanTranslate());
    const UINT ownText = video()->FindButton(CVueVideo::kPauseButton)->m_nTextId;
    ASSERT_NE(ownText, 0u);
    const CPoint pause = ButtonCentre(video(), CVueVideo::kPauseButton);
    auto expectButton = [&](int variant) {
        CBoutonDeSprite* button = video()->FindButton(CVueVideo::kPauseButton);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->m_nVariant, variant);
        EXPECT_EQ(button->m_nTextId, ownText);
    };
    ASSERT_TRUE(run.probe().click(pause.x, pause.y));
    ASSERT_TRUE(video()->IsPaused());
    const DWORD held = video()->Player()->GetPosition();
    expectButton(kPausedVariant);

    const std::vector<LayoutAgain> layouts = LayoutsAgain(run);
    for (const LayoutAgain& c : layouts) {
        SCOPED_TRACE(c.what);
        c.act();
        ASSERT_TRUE(run.probe().wait_idle());
        ASSERT_TRUE(run.probe().advance(1500));
        ASSERT_NE(video(), nullptr);
        EXPECT_TRUE(video()->IsPaused());
        EXPECT_NEAR(static_cast<double>(video()->Player()->GetPosition()), held, 70);
        expectButton(kPausedVariant);
    }

    // The window losing and regaining the focus: activated again, the
    // screen plays the film from where it was held.
    display::HeadlessBackend* display = ui::headless_display();
    ASSERT_NE(display, nullptr);
    display->set_focus(false);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_TRUE(run.probe().advance(500));
    display->set_focus(true);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_FALSE(video()->IsPaused());
    expectButton(1);
    ASSERT_TRUE(run.probe().advance(1000));
    EXPECT_NEAR(static_cast<double>(video()->Player()->GetPosition()), held + 1000.0, 100);

    // The student's press holds it, and plays it again from there.
    ASSERT_TRUE(run.probe().click(pause.x, pause.y));
    ASSERT_TRUE(video()->IsPaused());
    expectButton(kPausedVariant);
    const DWORD again = video()->Player()->GetPosition();
    ASSERT_TRUE(run.probe().advance(1000));  // a click of its own, not a double click
    ASSERT_TRUE(run.probe().click(pause.x, pause.y));
    EXPECT_FALSE(video()->IsPaused());
    ASSERT_TRUE(run.probe().advance(1000));
    EXPECT_NEAR(static_cast<double>(video()->Player()->GetPosition()), again + 1000.0, 100);
    expectButton(1);
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
