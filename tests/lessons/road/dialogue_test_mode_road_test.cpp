// The recognition test mode (the -test_reco switch) through the running
// program with the scripted engine: once a part is rated, the question's
// number stands at the top of the text area, its right end 10 pixels left of
// the answer area's right edge, and the level in the rated answer's last
// part text, 10 pixels left of that text's right edge (screenshots).
#include <gtest/gtest.h>

#include "app/main_frame.h"
#include "core/course/course_file.h"
#include "app/app.h"
#include "display/text/text_window.h"
#include "lessons/dialogue.h"
#include "lessons/register_lessons.h"
#include "platform/afx/wnd.h"
#include "platform/speech/asr_api.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/program_driver.h"
#include "tests/support/scripted_said.h"

namespace kestrova::test {
namespace {

bool Dark(uint32_t c) { return (c >> 16 & 255) + (c >> 8 & 255) + (c & 255) < 3 * 100; }

// Pixels of a display rectangle that are dark in `after` and were not in `before`.
int NewInk(const display::RgbFrame& before, const display::RgbFrame& after, const CRect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += Dark(after.at(x, y)) && !Dark(before.at(x, y));
    return n;
}

CRect InDisplay(CWnd* window, CRect r) {
    POINT a{r.left, r.top};
    ::ClientToScreen(window->m_hWnd, &a);
    return CRect(a.x, a.y, a.x + r.Width(), a.y + r.Height());
}

TEST(DialogueTestMode, TheQuestionNumberAndTheLevelAreDrawn) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    setenv("KESTROVA_ASR", "scripted", 1);
    lessons::RegisterLessonClasses();
    ProgramOptions options;
    options.one_course = true;
    options.arguments = {"-test_reco"};
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(3812);
    CDialogue* dialogue = run.top<CDialogue>();
    ASSERT_NE(dialogue, nullptr);
    const auto& flow = dialogue->Flow();
    ASSERT_TRUE(run.advance_until([&] { return flow.m_step == lessons::kStepAnswer && !flow.m_answerClosed; },
                                  30000, 50));
    ASSERT_EQ(flow.m_question, 1);
    CBaseCours* course = GetPravettoApp()->CurrentCourseFile;
    ASSERT_NE(course, nullptr);
    // An answer of several parts: its first part rated, the next expected.
    WORD answer = 0;
    for (WORD a = 1; a <= course->GetAnswerCount(1) && answer == 0; ++a)
        if (course->GetPartCount(1, a) >= 2) answer = a;
    ASSERT_NE(answer, 0);
    const auto before = run.probe().screenshot();

    // Its first part, heard sure: level 7.
    speech::script_outcome(Said("001" + std::to_string(answer) + "1"));
    ASSERT_TRUE(run.advance_until([&] { return flow.m_answer == answer && flow.m_part == 2; }, 10000, 50));
    ASSERT_TRUE(run.probe().advance(200));
    const auto after = run.probe().screenshot();

    const int line = dialogue->GetPartTexts().front()->GetLineHeight();
    ASSERT_GT(line, 4);
    const CRect answers = dialogue->GetAnswerArea();
    const CRect text = dialogue->GetTextArea();
    // "1": right-aligned 10 pixels left of the answers' right edge, at the
    // text area's top.
    const CRect number = InDisplay(dialogue, CRect(answers.right - 10 - 3 * line, text.top, answers.right - 10,
                                                   text.top + line));
    const CRect rightOfNumber =
        InDisplay(dialogue, CRect(answers.right - 9, text.top, answers.right - 3, text.top + line));
    EXPECT_GT(NewInk(before, after, number), 8) << "the question number is drawn";
    EXPECT_EQ(NewInk(before, after, rightOfNumber), 0);
    // "7" in the answer's last part text.
    size_t last = 0;
    for (WORD a = 1; a <= answer; ++a) last += course->GetPartCount(1, a);
    --last;
    ASSERT_LT(last, dialogue->GetPartTexts().size());
    const CRect part = dialogue->GetPartTexts()[last]->GetRectInParent();
    const CRect level = InDisplay(dialogue, CRect(part.right - 10 - 3 * line, part.top, part.right - 10,
                                                  part.top + line));
    const CRect rightOfLevel = InDisplay(dialogue, CRect(part.right - 9, part.top, part.right - 3, part.top + line));
    EXPECT_GT(NewInk(before, after, level), 8) << "the level is drawn";
    EXPECT_EQ(NewInk(before, after, rightOfLevel), 0);
    const auto shots = std::filesystem::path(KESTROVA_BINARY_DIR) / "test-shots" / "lessons_road";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(run.probe().save_screenshot(shots / "dialogue-test-mode.png"));
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
