// A film the student paused stays paused, its button reading Play, through
// what lays the video screen out or activates it again without the student
// asking: the window losing and regaining the focus, a display change, the
// translation shown and hidden. Only the student's own press plays it again.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/main_frame.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "lessons/register_lessons.h"
#include "lessons/video_screen.h"
#include "media/xmedia.h"
#include "platform/backend/headless_backend.h"
#include "platform/ui/display.h"
#include "platform/ui/message.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"

namespace kestrova::test {
namespace {

constexpr UINT kCommandVideo = 3792;
constexpr UINT kTextPlay = 5114;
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

TEST(VideoPauseRoad, APausedFilmStaysPausedUntilTheStudentPlaysItAgain) {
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
    const CPoint pause = ButtonCentre(video(), CVueVideo::kPauseButton);
    ASSERT_TRUE(run.probe().click(pause.x, pause.y));
    ASSERT_TRUE(video()->IsPaused());
    const DWORD held = video()->Player()->GetPosition();

    HWND main = run.probe().main_window();
    display::HeadlessBackend* display = ui::headless_display();
    ASSERT_NE(display, nullptr);
    struct Case {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"the window losing and regaining the focus",
         [&] {
             display->set_focus(false);
             ASSERT_TRUE(run.probe().wait_idle());
             ASSERT_TRUE(run.probe().advance(500));
             display->set_focus(true);
         }},
        {"a display change", [&] { ::PostMessageA(main, WM_DISPLAYCHANGE, 8, MAKELPARAM(640, 480)); }},
        {"the translation shown", [&] { run.probe().post_command(ID_FRAME_TRANSLATION); }},
        {"the translation hidden", [&] { run.probe().post_command(ID_FRAME_TRANSLATION); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        ASSERT_TRUE(run.probe().wait_idle());
        ASSERT_TRUE(run.probe().advance(1500));
        ASSERT_NE(video(), nullptr);
        EXPECT_TRUE(video()->IsPaused());
        EXPECT_NEAR(static_cast<double>(video()->Player()->GetPosition()), held, 70);
        CBoutonDeSprite* button = video()->FindButton(CVueVideo::kPauseButton);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->m_nVariant, kPausedVariant);
        EXPECT_EQ(button->m_nTextId, kTextPlay);
    }

    // The student's press plays it again, from where it was held.
    ASSERT_TRUE(run.probe().click(pause.x, pause.y));
    EXPECT_FALSE(video()->IsPaused());
    ASSERT_TRUE(run.probe().advance(1000));
    EXPECT_NEAR(static_cast<double>(video()->Player()->GetPosition()), held + 1000.0, 100);
    EXPECT_EQ(video()->FindButton(CVueVideo::kPauseButton)->m_nVariant, 1);
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
