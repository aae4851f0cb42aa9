// The lesson command (Ctrl+D) from the statistics screen whose replay was
// asked for: the dialogue opens (to replay), not the comprehension dialogue
// the settings choose elsewhere.
#include <gtest/gtest.h>

#include <string>

#include "app/main_frame.h"
#include "display/text/text_window.h"
#include "lessons/dialogue.h"
#include "lessons/dialogue_compre.h"
#include "lessons/register_lessons.h"
#include "platform/afx/wnd.h"
#include "platform/ui/hooks.h"
#include "platform/registry/app_profile.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/program_driver.h"
#include "tracking/statistics.h"

namespace kestrova::test {
namespace {

constexpr UINT kCommandDialogue = 3812;

// The screen on top when the replay's own dialogue command reaches the
// frame, that is, the screen the lesson command before it opened (seen on
// the user-interface thread, by a message hook).
CMainFrame* g_frame = nullptr;
std::string g_topAtReplaySwitch;
bool g_lessonPosted = false;

LRESULT SeeDialogueCommand(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* m = reinterpret_cast<const MSG*>(lParam);
    // Ctrl+D is queued as the replay command is taken, on the interface
    // thread: posted from the test thread it could land after the switch the
    // replay posts when the test thread is slow.
    if (code >= 0 && m && wParam == PM_REMOVE && m->message == WM_COMMAND &&
        LOWORD(m->wParam) == CDialogueStatistiques::kCommandReplay && !g_lessonPosted) {
        g_lessonPosted = true;
        ::PostMessageA(m->hwnd, WM_COMMAND, ID_FRAME_LESSON, 0);
    }
    if (code >= 0 && m && m->message == WM_COMMAND && LOWORD(m->wParam) == kCommandDialogue && g_frame &&
        g_topAtReplaySwitch.empty())
        if (CVueBase* top = g_frame->GetTopScreen()) g_topAtReplaySwitch = top->GetRuntimeClass()->m_lpszClassName;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(LessonCommand, FromTheStatisticsReplayTheDialogueOpensWhateverTheMode) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    (void)RUNTIME_CLASS(CDialogueStatistiques);
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) {
        profile_write_int("Ver40\\EXERCISES", "DialogMode", 1);
        profile_write_int("Ver40\\EXERCISES", "DialogQCMEnable", 1);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    // A stored dialogue to replay: question 1 answered by click.
    run.probe().post_command(kCommandDialogue);
    CDialogue* dialogue = DialogueAwaitingAnswer(run);
    ASSERT_NE(dialogue, nullptr);
    CRect part;
    dialogue->GetPartTexts().front()->GetWindowRect(&part);
    ASSERT_TRUE(run.probe().click(part.CenterPoint().x, part.CenterPoint().y));
    ASSERT_TRUE(run.advance_until([&] { return dialogue->Flow().m_question != 1; }));
    run.probe().post_command(ID_FRAME_HOME);
    run.probe().post_command(lessons::kCmdStatistics);
    ASSERT_EQ(run.top_screen(), "CDialogueStatistiques");

    // The replay button and Ctrl+D before the replay's own switch: the lesson
    // command finds the statistics' replay context.
    HWND main = run.probe().main_window();
    ASSERT_NE(main, nullptr);
    g_frame = dynamic_cast<CMainFrame*>(CWnd::FromHandle(main));
    ASSERT_NE(g_frame, nullptr);
    HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, SeeDialogueCommand, nullptr, 0);
    ASSERT_NE(hook, nullptr);
    ::PostMessageA(main, WM_COMMAND, CDialogueStatistiques::kCommandReplay, 0);
    ASSERT_TRUE(run.probe().wait_idle());
    UnhookWindowsHookEx(hook);
    ASSERT_TRUE(g_lessonPosted);
    EXPECT_EQ(g_topAtReplaySwitch, "CDialogue") << "the lesson command opened another screen";
    EXPECT_EQ(run.top_screen(), "CDialogue");
    for (UINT id : run.box_ids()) EXPECT_NE(id, 4746u) << "an error message";
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
