// The dialogue's pause button through the running program (answers by
// click): it shows the paused picture whenever the question flow stands
// still, paused by the student or interrupted (a part's speaker, the
// question repeated, the right-click menu and its phrase, the window losing
// activation), and the running picture again once the flow goes on; a
// layout again (a display change, the translation shown) keeps the paused
// one on the button it makes anew.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/text_window.h"
#include "lessons/dialogue.h"
#include "lessons/register_lessons.h"
#include "app/main_frame.h"
#include "platform/ui/display.h"
#include "platform/ui/message.h"
#include "platform/ui/menu.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/layouts_again.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"
#include "tests/support/tracked_menu.h"

namespace kestrova::test {
namespace {

constexpr UINT kPause = 1056;
// The paused picture's red play triangle (the sample draws it 200, 40, 40;
// the screen's palette gives its nearest colour).
bool IsTriangleRed(uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r > 150 && g < 90 && b < 90;
}

// The button's rectangle on the screen.
CRect OnScreen(CDialogue* dialogue, CBoutonDeSprite* button) {
    CRect r;
    button->GetSprite()->GetRect(&r, FALSE);
    dialogue->ClientToScreen(&r);
    return r;
}

// What the student sees on the button: the play triangle or not.
bool ShowsTriangle(ProgramRun& run, CDialogue* dialogue, CBoutonDeSprite* button) {
    const CRect r = OnScreen(dialogue, button);
    const auto shot = run.probe().screenshot();
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (IsTriangleRed(shot.at(x, y))) return true;
    return false;
}

TEST(DialoguePauseRoad, ThePauseButtonShowsPausedWhileTheDialogueStandsStill) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramRun run(OneCourseAnsweredByClick());
    CDialogue* dialogue = OpenDialogue(run);
    ASSERT_NE(dialogue, nullptr);
    CBoutonDeSprite* pause = dialogue->FindButton(kPause);
    ASSERT_NE(pause, nullptr);

    const auto on_screen = [&](CBoutonDeSprite* button) { return OnScreen(dialogue, button); };
    const auto shows_triangle = [&] { return ShowsTriangle(run, dialogue, pause); };
    const auto running_again = [&] {
        return run.advance_until([&] { return dialogue->Flow().m_pause == lessons::kRunning; }) &&
               dialogue->Flow().m_step == lessons::kStepAnswer;
    };
    const auto click = [&](const CRect& r) { return run.probe().click(r.CenterPoint().x, r.CenterPoint().y); };
    const CRect part = [&] {
        CRect r = dialogue->GetPartTexts().front()->GetRectInParent();
        dialogue->ClientToScreen(&r);
        return r;
    }();
    EXPECT_EQ(pause->m_nVariant, 1);
    EXPECT_FALSE(shows_triangle());

    struct Scene {
        const char* name;
        std::function<bool()> stop;    // the flow stands still after it
        std::function<bool()> resume;  // null: its own end resumes the flow
        bool menu_open;                // the menu covers the screen meanwhile
    } scenes[] = {
        // The second press a second later: at once it would be a double click.
        {"the student's pause", [&] { return click(on_screen(pause)); },
         [&] { return run.probe().advance(1000) && click(on_screen(pause)); }, false},
        {"a part's speaker", [&] { return click(on_screen(dialogue->FindButton(CDialogue::kFirstPartButton))); },
         nullptr, false},
        {"the question repeated", [&] { return click(on_screen(dialogue->FindButton(1078))); }, nullptr, false},
        {"the right-click menu", [&] { return run.probe().right_click(part.CenterPoint().x, part.CenterPoint().y); },
         [&] { return run.probe().press_key(VK_ESCAPE); }, true},
        {"the menu's phrase (4894)",
         [&] {
             if (!run.probe().right_click(part.CenterPoint().x, part.CenterPoint().y)) return false;
             const auto items = TrackedMenuItems(run);
             if (!FindMenuItem(items, 4894)) return false;
             ChooseMenuItem(run, items, 4894);
             return true;
         },
         nullptr, false},
        {"the window losing activation",
         [&] {
             ui::set_application_active(false);
             return run.probe().wait_idle();
         },
         [&] {
             ui::set_application_active(true);
             return run.probe().wait_idle();
         },
         false},
    };
    for (const Scene& s : scenes) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(s.stop());
        EXPECT_NE(dialogue->Flow().m_pause, lessons::kRunning);
        EXPECT_EQ(pause->m_nVariant, 2);
        if (!s.menu_open) {
            EXPECT_TRUE(shows_triangle());
        }
        if (s.resume) {
            ASSERT_TRUE(s.resume());
        }
        ASSERT_TRUE(running_again());
        EXPECT_EQ(pause->m_nVariant, 1);
        EXPECT_FALSE(shows_triangle());
    }
    EXPECT_EQ(run.close(), 0);
}

TEST(DialoguePauseRoad, ALayoutAgainKeepsThePausedPicture) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    // In French the course's texts have their translation: the
    // translation command is offered.
    ProgramOptions options = OneCourseIn({"FRA", ""});
    options.prepare = [earlier = options.prepare](ProgramRun& r) {
        if (earlier) earlier(r);
        OneCourseAnsweredByClick().prepare(r);
    };
    ProgramRun run(options);
    CDialogue* dialogue = OpenDialogue(run);
    ASSERT_NE(dialogue, nullptr);
    // Each layout makes the button anew: it is looked up each time.
    const auto pause = [&] { return dialogue->FindButton(kPause); };
    ASSERT_NE(pause(), nullptr);
    const CPoint first = OnScreen(dialogue, pause()).CenterPoint();
    ASSERT_TRUE(run.probe().click(first.x, first.y));
    ASSERT_EQ(dialogue->Flow().m_pause, lessons::kPausedByStudent);

    const std::vector<LayoutAgain> layouts = LayoutsAgain(run);
    for (const LayoutAgain& l : layouts) {
        SCOPED_TRACE(l.what);
        if (l.what != layouts[0].what) {
            ASSERT_TRUE(dialogue->CanTranslate());
        }
        l.act();
        ASSERT_TRUE(run.probe().wait_idle());
        ASSERT_TRUE(run.probe().advance(500));
        EXPECT_EQ(dialogue->Flow().m_pause, lessons::kPausedByStudent);
        ASSERT_NE(pause(), nullptr);
        EXPECT_EQ(pause()->m_nVariant, 2);
        EXPECT_TRUE(ShowsTriangle(run, dialogue, pause()));
    }

    // The student's press goes on, with the running picture.
    const CPoint at = OnScreen(dialogue, pause()).CenterPoint();
    ASSERT_TRUE(run.probe().click(at.x, at.y));
    ASSERT_TRUE(run.advance_until([&] { return dialogue->Flow().m_pause == lessons::kRunning; }));
    EXPECT_EQ(pause()->m_nVariant, 1);
    EXPECT_FALSE(ShowsTriangle(run, dialogue, pause()));
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
