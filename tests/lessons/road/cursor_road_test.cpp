// The program's own pointer through the running program: over an answer of
// a dialogue the student sees the pointing hand, cursor resource 140 of the
// program, and the arrow again off the answers.
#include <gtest/gtest.h>

#include "app/app.h"
#include "display/text/text_window.h"
#include "lessons/dialogue.h"
#include "lessons/register_lessons.h"
#include "platform/backend/headless_backend.h"
#include "platform/registry/app_profile.h"
#include "platform/ui/cursor.h"
#include "platform/ui/display.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

constexpr UINT kCommandDialogue = 3812;

TEST(ProgramCursor, OverAnAnswerTheHandOfResource140Shows) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) { profile_write_int("Ver40\\EXERCISES", "DialogMode", 1); };
    ProgramRun run(options);
    lessons::RegisterLessonClasses();
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    // Start-up loaded the program's cursor.
    ASSERT_NE(GetPravettoApp()->m_hProgramCursor, nullptr);
    EXPECT_EQ(ui::cursor_id(GetPravettoApp()->m_hProgramCursor), 140u);

    run.probe().post_command(kCommandDialogue);
    CDialogue* dialogue = DialogueAwaitingAnswer(run);
    ASSERT_NE(dialogue, nullptr);
    const auto& parts = dialogue->GetPartTexts();
    ASSERT_FALSE(parts.empty());
    CRect answer = parts.front()->GetRectInParent();
    dialogue->ClientToScreen(&answer);
    display::HeadlessBackend* screen = ui::headless_display();
    ASSERT_NE(screen, nullptr);

    screen->move_mouse(answer.CenterPoint().x, answer.CenterPoint().y);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(ui::cursor_id(GetCursor()), 140u);
    // What the display shows: the hand's picture (32 by 32, the fingertip at
    // 6,0: black there, white inside the finger, clear around it).
    const display::CursorShape& shown = screen->cursor();
    ASSERT_EQ(shown.standard, display::CursorShape::custom);
    ASSERT_EQ(shown.width, 32);
    ASSERT_EQ(shown.height, 32);
    ASSERT_EQ(shown.pixels.size(), 32u * 32u);
    EXPECT_EQ(shown.hot_x, 6);
    EXPECT_EQ(shown.hot_y, 0);
    EXPECT_EQ(shown.pixels[0 * 32 + 6], 0xFF000000u);
    EXPECT_EQ(shown.pixels[1 * 32 + 6], 0xFFFFFFFFu);
    EXPECT_EQ(shown.pixels[0 * 32 + 0] >> 24, 0u);
    EXPECT_EQ(shown.pixels[31 * 32 + 31] >> 24, 0u);

    // Off the answers (the screen's top left corner), the arrow.
    CRect client;
    dialogue->GetClientRect(&client);
    dialogue->ClientToScreen(&client);
    screen->move_mouse(client.left + 2, client.top + 2);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(screen->cursor().standard, display::CursorShape::arrow);
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
