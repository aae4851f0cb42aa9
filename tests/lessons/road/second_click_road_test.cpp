// A second click soon after the first, at the same place, reaches the
// program's windows as a double click (their classes take double clicks).
// On a button it is a press like the first: the task bar's, a screen's
// sprite buttons (the exercises' Next among them), the keys of the on-screen
// keyboard, the options' check boxes. The video's Next keeps the meaning the
// program gives its double click: straight to the questions.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "display/screens/dib_button.h"
#include "display/screens/sprite_button.h"
#include "exercises/crossword.h"
#include "exercises/crossword_grid.h"
#include "lessons/register_lessons.h"
#include "lessons/video_screen.h"
#include "platform/afx/help.h"
#include "platform/ui/hooks.h"
#include "platform/ui/window.h"
#include "reference/help_viewer.h"
#include "reference/options_screen.h"
#include "reference/register_options.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"
#include "tests/support/sprite_buttons.h"

namespace kestrova::test {
namespace {

constexpr UINT kCommandVideo = 3792, kCommandVideoExercise = 3902, kNextExercise = 1433, kCrosswordTab = 3808;
constexpr UINT kWordOrderTab = 3799, kLabelsTab = 3800, kCheck = 1291;
constexpr UINT kRecognitionTab = 10285, kTimingCheck = 10357;
constexpr UINT kEscape = 0x1B;

// The commands the program's buttons post (WM_COMMAND without a control),
// as its thread takes them from its queue.
class PostedCommands {
public:
    PostedCommands() {
        instance_ = this;
        hook_ = ::SetWindowsHookExA(WH_GETMESSAGE, &PostedCommands::Seen, nullptr, 0);
    }
    ~PostedCommands() {
        ::UnhookWindowsHookEx(hook_);
        instance_ = nullptr;
    }
    bool hooked() const { return hook_ != nullptr; }
    // What was posted since the last call.
    std::vector<UINT> take() {
        std::lock_guard g(lock_);
        std::vector<UINT> out;
        out.swap(ids_);
        return out;
    }

private:
    static LRESULT Seen(int code, WPARAM remove, LPARAM lp) {
        const auto* msg = reinterpret_cast<const MSG*>(lp);
        if (code >= 0 && remove == PM_REMOVE && msg->message == WM_COMMAND && msg->lParam == 0 && instance_) {
            std::lock_guard g(instance_->lock_);
            instance_->ids_.push_back(LOWORD(msg->wParam));
        }
        return ::CallNextHookEx(nullptr, code, remove, lp);
    }
    static inline PostedCommands* instance_ = nullptr;
    HHOOK hook_ = nullptr;
    std::mutex lock_;
    std::vector<UINT> ids_;
};

CPoint WindowCentre(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return CRect(r).CenterPoint();
}

CPoint SpriteButtonCentre(CVueSprite* screen, UINT id) { return ButtonOnScreen(screen, id).CenterPoint(); }

using Commands = std::vector<UINT>;

TEST(SecondClick, ASecondClickSoonAfterTheFirstIsAPressToo) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    reference::RegisterOptionsClasses();
    ProgramRun run(OneCourseWithoutVoice());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    auto* viewer = dynamic_cast<reference::HelpViewer*>(&afx::GetHelpHost());
    ASSERT_NE(viewer, nullptr);
    PostedCommands posted;
    ASSERT_TRUE(posted.hooked());
    // Every pair of clicks below comes with no time between them.
    auto twice = [&](CPoint p, UINT between = 0) {
        ASSERT_TRUE(run.probe().click(p.x, p.y));
        if (between) {
            ASSERT_TRUE(run.probe().press_key(between));
        }
        ASSERT_TRUE(run.probe().click(p.x, p.y));
    };

    // On the video: the task bar's Help, Escape, Help again; the help is
    // shown again.
    run.probe().post_command(kCommandVideo);
    ASSERT_EQ(run.top_screen(), "CVueVideo");
    auto* video = run.top<CVueVideo>();
    ASSERT_NE(video, nullptr);
    HWND bar = ::GetDlgItem(run.probe().main_window(), kTaskBarId);
    HWND help = ::GetDlgItem(bar, ID_FRAME_HELP);
    ASSERT_NE(help, nullptr);
    posted.take();
    twice(WindowCentre(help), kEscape);
    EXPECT_EQ(posted.take(), (Commands{ID_FRAME_HELP, ID_FRAME_HELP}));
    EXPECT_EQ(viewer->page().kind, reference::HelpPageKind::Window);
    ASSERT_TRUE(run.probe().press_key(kEscape));

    // The video's Pause twice: paused, then playing again.
    posted.take();
    twice(SpriteButtonCentre(video, CVueVideo::kPauseButton));
    EXPECT_EQ(posted.take(), (Commands{CVueVideo::kPauseButton, CVueVideo::kPauseButton}));
    EXPECT_FALSE(video->IsPaused());
    // Next's double click: the next segment, then the questions.
    const CPoint next = SpriteButtonCentre(video, CVueVideo::kNextButton);
    ASSERT_TRUE(run.probe().double_click(next.x, next.y));
    EXPECT_EQ(posted.take(), (Commands{CVueVideo::kNextButton, kCommandVideoExercise}));
    EXPECT_EQ(run.top_screen(), "CVueVideoEx");

    // The exercises' Next exercise twice: two exercises on.
    run.probe().post_command(ID_FRAME_EXERCISES);
    ASSERT_EQ(run.top_screen(), "CExercice");
    posted.take();
    twice(SpriteButtonCentre(run.top<CVueSprite>(), kNextExercise));
    EXPECT_EQ(posted.take(), (Commands{kNextExercise, kNextExercise}));
    // Check twice on the tabs whose parts take double clicks of their own.
    for (UINT tab : {kWordOrderTab, kLabelsTab}) {
        SCOPED_TRACE(tab);
        run.probe().post_command(tab);
        auto* exercise = run.top<CExercice>()->GetCurrentExercise();
        ASSERT_NE(exercise, nullptr);
        posted.take();
        twice(SpriteButtonCentre(exercise, kCheck));
        EXPECT_EQ(posted.take(), (Commands{kCheck, kCheck}));
    }

    // A crossword key twice: its letter typed in two cells.
    run.probe().post_command(kCrosswordTab);
    auto* crossword = CurrentExercise<CType11>(run);
    ASSERT_NE(crossword, nullptr);
    CBoutonLettre* key = crossword->KeyOf('E');
    ASSERT_NE(key, nullptr);
    twice(WindowCentre(key->m_hWnd));
    const auto& entries = crossword->Grid()->Entries();
    EXPECT_EQ(std::count(entries.Data(), entries.Data() + entries.Size(), 'E'), 2);

    // A check box of the options, which the page's own press handling
    // toggles: twice, it is as it was.
    run.probe().post_command(ID_FRAME_OPTIONS);
    auto* options = dynamic_cast<CVueOptions*>(run.top());
    ASSERT_NE(options, nullptr);
    const CPoint tab = SpriteButtonCentre(options, kRecognitionTab);
    ASSERT_TRUE(run.probe().click(tab.x, tab.y));
    auto* reco = dynamic_cast<CVueOptionsReco*>(options->GetTab(options->GetCurrentTab()));
    ASSERT_NE(reco, nullptr);
    const BYTE timing = reco->m_bTimingEnabled;
    const CPoint box = SpriteButtonCentre(reco, kTimingCheck);
    twice(box);
    EXPECT_EQ(reco->m_bTimingEnabled, timing);
    ASSERT_TRUE(run.probe().advance(1000));  // a click of its own
    ASSERT_TRUE(run.probe().click(box.x, box.y));
    EXPECT_NE(reco->m_bTimingEnabled, timing);
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
