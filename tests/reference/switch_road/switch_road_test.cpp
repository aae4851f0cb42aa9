// Switches that do not go as asked, through the running program with its
// real screens: a Back whose screen cannot be entered again, during a course
// switch or not, leaves the title strip with the screen on top; a frame
// command or the close while a course switch's waiting dialog runs waits for
// the loop, and the program ends cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/main_frame.h"
#include "core/course/course_summary.h"
#include "display/screens/sprite.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "display/widgets/title_strip.h"
#include "lessons/register_lessons.h"
#include "reference/course_choice_screen.h"
#include "reference/register_options.h"
#include "tests/support/program_driver.h"
#include "tests/support/under_wait_dialog.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

bool Start(ProgramRun& run) {
    lessons::RegisterLessonClasses();
    reference::RegisterOptionsClasses();
    return run.start() && run.enter_name("Anna");
}

// The course choice opened from the frame, and the centre of the course
// other than the current one (screen coordinates).
CVueXCours* OpenCourseChoice(ProgramRun& run, CPoint* other) {
    run.probe().post_command(ID_FRAME_COURSE_CHOICE);
    auto* choice = run.top<CVueXCours>();
    if (!choice) return nullptr;
    CSprite* picture = choice->FindSprite(1281 + static_cast<UINT>(1 - choice->m_nCurrent));
    if (!picture) return nullptr;
    CRect r;
    picture->GetRect(&r, FALSE);
    *other = r.CenterPoint();
    choice->ClientToScreen(other);
    return choice;
}

bool Shown(ProgramRun& run, UINT box) {
    const std::vector<UINT> ids = run.box_ids();
    return std::find(ids.begin(), ids.end(), box) != ids.end();
}

// The frame's title strip belongs to the screen on top, and that screen's
// caption is what it shows once the screen is painted afresh.
void ExpectTheStripOnTop(ProgramRun& run) {
    auto* frame = dynamic_cast<CMainFrame*>(CWnd::FromHandle(run.probe().main_window()));
    ASSERT_NE(frame, nullptr);
    auto* top = dynamic_cast<CBufferView*>(run.top());
    ASSERT_NE(top, nullptr);
    ASSERT_TRUE(run.probe().repaint_afresh());
    CTitreVue& strip = frame->GetTitleStrip();
    EXPECT_EQ(strip.m_pOwner, top);
    EXPECT_EQ(strip.m_strShownCaption, top->GetCaption());
    CListeFenTexte& texts = strip.GetTexts();
    ASSERT_GT(texts.GetCount(), 0);
    for (INT_PTR i = 0; i < texts.GetCount(); ++i) EXPECT_EQ(texts.GetAt(i)->GetParent(), top);
}

// Back to the video left for the course choice, once its course has lost
// its video: the video cannot be entered again (4746), and the course choice
// comes back with the strip the video had been given.
TEST(FailedBack, TheScreenLeftTakesTheTitleStripBack) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(Start(run));
    run.probe().post_command(ID_FRAME_VIDEO);
    ASSERT_EQ(run.top_screen(), "CVueVideo");
    CPoint other;
    ASSERT_NE(OpenCourseChoice(run, &other), nullptr);
    fs::remove(run.courses() / "ANG10001" / "video.ini");
    run.probe().post_command(ID_FRAME_BACK);
    ASSERT_EQ(run.top_screen(), "CVueXCours");
    EXPECT_TRUE(Shown(run, 4746));
    ExpectTheStripOnTop(run);
    EXPECT_EQ(run.close(), 0);
}

// The video, the course choice, a double click on the other course, and
// Back while the switch runs under its waiting dialog: Back comes after the
// switch, to the video of a course that has none, which fails; then home.
TEST(FailedBack, BackDuringACourseSwitchLeavesNoScreenHoldingAFreedOne) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(Start(run));
    CPravettoApp* app = GetPravettoApp();
    ASSERT_NE(app, nullptr);
    run.probe().post_command(ID_FRAME_VIDEO);
    ASSERT_EQ(run.top_screen(), "CVueVideo");
    CPoint other;
    ASSERT_NE(OpenCourseChoice(run, &other), nullptr);
    PostUnderWaitDialog back(run.probe().main_window(), WM_COMMAND, ID_FRAME_BACK);
    ASSERT_TRUE(back.hooked());
    ASSERT_TRUE(run.probe().double_click(other.x, other.y));
    ASSERT_TRUE(back.posted());
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    ASSERT_NE(app->m_pCurrentCourse, nullptr);
    EXPECT_EQ(std::string(app->m_pCurrentCourse->GetFolderName()), "ANG10002");
    EXPECT_TRUE(Shown(run, 4746)) << "Back reached the video";
    ExpectTheStripOnTop(run);
    EXPECT_EQ(run.close(), 0);
}

// A course chosen, and while its waiting dialog runs a frame command, or the
// close: the loop ends first and the program ends cleanly.
struct SwitchCase {
    const char* name;
    UINT message;
    WPARAM wParam;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

const SwitchCase kSwitchCases[] = {
    {"CourseSwitchThenCommand", WM_COMMAND, 3805},
    {"CourseSwitchClosedAtOnce", WM_CLOSE, 0},
};

class ModalCloseInASwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(ModalCloseInASwitch, TheLoopEndsAndTheProgramEndsCleanly) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(Start(run));
    CPoint other;
    ASSERT_NE(OpenCourseChoice(run, &other), nullptr);
    PostUnderWaitDialog during(run.probe().main_window(), GetParam().message, GetParam().wParam);
    ASSERT_TRUE(during.hooked());
    run.probe().double_click(other.x, other.y);
    EXPECT_TRUE(during.posted());
    EXPECT_EQ(GetParam().message == WM_CLOSE ? run.wait_end() : run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModalCloseInASwitch, ::testing::ValuesIn(kSwitchCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::test
