// A second click soon after the first, at the same place, as the window
// classes decide: a window whose class takes double clicks gets it as a
// double click, which presses nothing unless the screen gives double clicks
// a meaning of its own (the video's Next, the word order's parts, the
// labels, a course, a pronunciation item); a window whose class takes none
// gets a second press.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/main_frame.h"
#include "core/course/course_summary.h"
#include "display/screens/dib_button.h"
#include "display/screens/sprite_button.h"
#include "exercises/crossword.h"
#include "exercises/crossword_grid.h"
#include "lessons/pron_choice.h"
#include "lessons/pron_training.h"
#include "lessons/register_lessons.h"
#include "lessons/slide_show.h"
#include "lessons/video_screen.h"
#include "platform/afx/help.h"
#include "platform/ui/hooks.h"
#include "platform/ui/window.h"
#include "reference/course_choice_screen.h"
#include "reference/help_viewer.h"
#include "reference/options_screen.h"
#include "reference/register_options.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"
#include "tests/support/sprite_buttons.h"
#include "tests/support/tracking_journal.h"
#include "tracking/tracking_events.h"

namespace kestrova::test {
namespace {

constexpr UINT kVideoQuestions = 3902, kNextExercise = 1433, kCrosswordTab = 3808;
constexpr UINT kWordOrderTab = 3799, kLabelsTab = 3800, kCheck = 1291;
constexpr UINT kRecognitionTab = 10285, kTimingCheck = 10357;
constexpr UINT kEscape = 0x1B;

// What the program's thread takes from its queue: the commands its buttons
// post (WM_COMMAND without a control) and the left presses and double
// clicks, with the window each went to.
class TakenMessages {
public:
    TakenMessages() {
        instance_ = this;
        hook_ = ::SetWindowsHookExA(WH_GETMESSAGE, &TakenMessages::Seen, nullptr, 0);
    }
    ~TakenMessages() {
        ::UnhookWindowsHookEx(hook_);
        instance_ = nullptr;
    }
    bool hooked() const { return hook_ != nullptr; }
    // The commands posted since the last call.
    std::vector<UINT> commands() {
        std::lock_guard g(lock_);
        std::vector<UINT> out;
        out.swap(commands_);
        return out;
    }
    // The presses and double clicks since the last call.
    std::vector<std::pair<HWND, UINT>> clicks() {
        std::lock_guard g(lock_);
        std::vector<std::pair<HWND, UINT>> out;
        out.swap(clicks_);
        return out;
    }

private:
    static LRESULT Seen(int code, WPARAM remove, LPARAM lp) {
        const auto* msg = reinterpret_cast<const MSG*>(lp);
        if (code >= 0 && remove == PM_REMOVE && instance_) {
            std::lock_guard g(instance_->lock_);
            if (msg->message == WM_COMMAND && msg->lParam == 0) instance_->commands_.push_back(LOWORD(msg->wParam));
            if (msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONDBLCLK)
                instance_->clicks_.emplace_back(msg->hwnd, msg->message);
        }
        return ::CallNextHookEx(nullptr, code, remove, lp);
    }
    static inline TakenMessages* instance_ = nullptr;
    HHOOK hook_ = nullptr;
    std::mutex lock_;
    std::vector<UINT> commands_;
    std::vector<std::pair<HWND, UINT>> clicks_;
};

CPoint WindowCentre(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return CRect(r).CenterPoint();
}

CPoint SpriteButtonCentre(CVueSprite* screen, UINT id) { return ButtonOnScreen(screen, id).CenterPoint(); }

HWND TaskBarButton(ProgramRun& run, UINT id) {
    return ::GetDlgItem(::GetDlgItem(run.probe().main_window(), kTaskBarId), static_cast<int>(id));
}

using Commands = std::vector<UINT>;

TEST(SecondClick, InsideTheDoubleClickTimeItPressesOnlyWhereTheClassTakesNoDoubleClicks) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    reference::RegisterOptionsClasses();
    ProgramRun run(OneCourseWithoutVoice());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    TakenMessages taken;
    ASSERT_TRUE(taken.hooked());
    // Every pair of clicks below comes with no time between them.
    auto twice = [&](CPoint p, UINT between = 0) {
        ASSERT_TRUE(run.probe().click(p.x, p.y));
        if (between) {
            ASSERT_TRUE(run.probe().press_key(between));
        }
        ASSERT_TRUE(run.probe().click(p.x, p.y));
    };

    // On the video: the task bar's Help, Escape, Help again. The second is
    // the owner-drawn button's double click, which the bar takes no command
    // from.
    run.probe().post_command(ID_FRAME_VIDEO);
    ASSERT_EQ(run.top_screen(), "CVueVideo");
    auto* video = run.top<CVueVideo>();
    ASSERT_NE(video, nullptr);
    HWND help = TaskBarButton(run, ID_FRAME_HELP);
    ASSERT_NE(help, nullptr);
    taken.commands();
    twice(WindowCentre(help), kEscape);
    EXPECT_EQ(taken.commands(), (Commands{ID_FRAME_HELP}));

    // The video's Pause twice: paused once.
    twice(SpriteButtonCentre(video, CVueVideo::kPauseButton));
    EXPECT_EQ(taken.commands(), (Commands{CVueVideo::kPauseButton}));
    EXPECT_TRUE(video->IsPaused());
    // Next's double click keeps its own meaning: the next segment, then the
    // questions.
    const CPoint next = SpriteButtonCentre(video, CVueVideo::kNextButton);
    ASSERT_TRUE(run.probe().double_click(next.x, next.y));
    EXPECT_EQ(taken.commands(), (Commands{CVueVideo::kNextButton, kVideoQuestions}));
    EXPECT_EQ(run.top_screen(), "CVueVideoEx");

    // The exercises' Next exercise twice: one exercise on.
    run.probe().post_command(ID_FRAME_EXERCISES);
    ASSERT_EQ(run.top_screen(), "CExercice");
    taken.commands();
    twice(SpriteButtonCentre(run.top<CVueSprite>(), kNextExercise));
    EXPECT_EQ(taken.commands(), (Commands{kNextExercise}));
    // Check twice on the tabs whose parts take double clicks of their own:
    // off the parts it is one check.
    for (UINT tab : {kWordOrderTab, kLabelsTab}) {
        SCOPED_TRACE(tab);
        run.probe().post_command(tab);
        auto* exercise = run.top<CExercice>()->GetCurrentExercise();
        ASSERT_NE(exercise, nullptr);
        taken.commands();
        twice(SpriteButtonCentre(exercise, kCheck));
        EXPECT_EQ(taken.commands(), (Commands{kCheck}));
    }

    // A crossword key twice: its class takes double clicks, so its letter
    // is typed once.
    run.probe().post_command(kCrosswordTab);
    auto* crossword = CurrentExercise<CType11>(run);
    ASSERT_NE(crossword, nullptr);
    CBoutonLettre* key = crossword->KeyOf('E');
    ASSERT_NE(key, nullptr);
    twice(WindowCentre(key->m_hWnd));
    const auto& entries = crossword->Grid()->Entries();
    EXPECT_EQ(std::count(entries.Data(), entries.Data() + entries.Size(), 'E'), 1);

    // A check box of the options twice: toggled once; a click of its own
    // later toggles it back.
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
    EXPECT_NE(reco->m_bTimingEnabled, timing);
    ASSERT_TRUE(run.probe().advance(1000));  // a click of its own
    ASSERT_TRUE(run.probe().click(box.x, box.y));
    EXPECT_EQ(reco->m_bTimingEnabled, timing);

    // The slide show's strips are of a class that takes no double clicks:
    // the second click is a second press. The screen beside them takes
    // double clicks. Both clicked where nothing answers a press (between
    // the strip's first two pictures, and the screen's top left corner).
    run.probe().post_command(ID_FRAME_HOME);
    run.probe().post_command(ID_FRAME_LESSON);
    run.probe().post_command(ID_FRAME_LESSON);
    ASSERT_EQ(run.top_screen(), "CDiaporama");
    auto* slides = run.top<CVueSprite>();
    CBande* strip = nullptr;
    for (CWnd* child = slides->GetWindow(GW_CHILD); child && !strip; child = child->GetWindow(GW_HWNDNEXT))
        if (auto* s = dynamic_cast<CBande*>(child); s && s->IsWindowVisible() && s->Cells().size() >= 2) strip = s;
    ASSERT_NE(strip, nullptr);
    CPoint gap((strip->Cells()[0].right + strip->Cells()[1].left) / 2, strip->Cells()[0].CenterPoint().y);
    ASSERT_LT(strip->CellAt(gap), 0);
    strip->ClientToScreen(&gap);
    CPoint corner(2, 2);
    slides->ClientToScreen(&corner);
    ASSERT_EQ(::WindowFromPoint(corner), slides->m_hWnd);
    taken.clicks();
    twice(gap);
    twice(corner);
    using Clicks = std::vector<std::pair<HWND, UINT>>;
    EXPECT_EQ(taken.clicks(), (Clicks{{strip->m_hWnd, WM_LBUTTONDOWN},
                                      {strip->m_hWnd, WM_LBUTTONDOWN},
                                      {slides->m_hWnd, WM_LBUTTONDOWN},
                                      {slides->m_hWnd, WM_LBUTTONDBLCLK}}));
    EXPECT_EQ(run.close(), 0);
}

// The check counts of the exercise ends in the student's tracking file
// (the course's "Suivi" streams), in order.
std::vector<int> JournalledChecks(ProgramRun& run) {
    std::vector<int> checks;
    for (const auto& e : TrackingJournal(run))
        if (auto* end = dynamic_cast<EvtFinExo*>(e.get())) checks.push_back(end->m_checks);
    return checks;
}

// As a new student tries it: from the exercises to the options, a double
// click on the task bar's Back goes back once, to the exercises; a
// double-clicked Check is one check in the tracking file.
TEST(SecondClick, ADoubleClickOnBackGoesBackOnceAndOnCheckChecksOnce) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramOptions options = OneCourseWithoutVoice();
    const auto base = options.prepare;
    options.prepare = [base](ProgramRun& r) {
        base(r);
        profile_write_int("Ver40\\PRO", "TrackingMode", 2);
    };
    ProgramRun run(options);
    ASSERT_TRUE(StartOnExerciseTab(run, kWordOrderTab));
    run.probe().post_command(ID_FRAME_OPTIONS);
    ASSERT_EQ(run.top_screen(), "CVueOptions");
    HWND back = TaskBarButton(run, ID_FRAME_BACK);
    ASSERT_NE(back, nullptr);
    const CPoint b = WindowCentre(back);
    ASSERT_TRUE(run.probe().move(b.x, b.y));
    ASSERT_TRUE(run.probe().double_click(b.x, b.y));
    EXPECT_EQ(run.top_screen(), "CExercice");

    auto* order = CurrentExercise<CType2>(run);
    ASSERT_NE(order, nullptr);
    const CPoint check = SpriteButtonCentre(order, kCheck);
    ASSERT_TRUE(run.probe().move(check.x, check.y));
    ASSERT_TRUE(run.probe().advance(200));
    ASSERT_TRUE(run.probe().double_click(check.x, check.y));
    EXPECT_EQ(order->GetChecks(), 1);
    EXPECT_EQ(HomeThenClose(run), 0);
    const std::vector<int> checks = JournalledChecks(run);
    ASSERT_FALSE(checks.empty());
    EXPECT_EQ(checks.back(), 1);
}

// Where a screen gives a double click a meaning, it keeps it: a word
// order's part goes into the answer row, a label into the first free gap,
// a pronunciation item is chosen again (its words), another course is
// opened.
TEST(SecondClick, TheScreensThatGiveDoubleClicksAMeaningKeepIt) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    reference::RegisterOptionsClasses();
    ProgramOptions options;  // both sample courses, answered by mouse
    options.prepare = [](ProgramRun&) { profile_write_int("Ver40\\MAIN", "RecoEnable", 0); };
    ProgramRun run(options);
    auto* order = StartOnExercise<CType2>(run, kWordOrderTab);
    ASSERT_NE(order, nullptr);
    const int part = order->Order()[0];
    CPoint at = OnScreen(order, order->Zones().Zone(part).Centre());
    ASSERT_TRUE(run.probe().double_click(at.x, at.y));
    EXPECT_EQ(order->Zones().Selection(), std::vector<int>{part}) << "the part is not in the answer row";

    run.probe().post_command(kLabelsTab);
    auto* labels = CurrentExercise<CType3>(run);
    ASSERT_NE(labels, nullptr);
    const int label = labels->PlaceOrder()[0];
    at = OnScreen(labels, labels->Zones().Zone(label).Centre());
    ASSERT_TRUE(run.probe().double_click(at.x, at.y));
    ASSERT_FALSE(labels->Zones().Selection().empty());
    EXPECT_EQ(labels->Zones().Selection().front(), label) << "the label is not in the first gap";

    run.probe().post_command(ID_FRAME_HOME);
    run.probe().post_command(ID_FRAME_PRONUNCIATION);
    auto* choice = run.top<CVueChoixPronon>();
    ASSERT_NE(choice, nullptr) << run.top_screen();
    choice->GetList().SetCurSel(0);
    choice->SendMessage(WM_COMMAND, MAKEWPARAM(CVueChoixPronon::kList, LBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(choice->GetList().GetSafeHwnd()));
    run.probe().post_command(CVueChoixPronon::kPractise);
    auto* training = run.top<CEntraineDlg>();
    ASSERT_NE(training, nullptr) << run.top_screen();
    CRect item = training->GetItemTextRect();
    training->ClientToScreen(&item);
    TakenMessages taken;
    ASSERT_TRUE(run.probe().double_click(item.CenterPoint().x, item.CenterPoint().y));
    const Commands posted = taken.commands();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.front(), CEntraineDlg::kChoose) << "the item is not chosen again";

    run.probe().post_command(ID_FRAME_HOME);
    run.probe().post_command(ID_FRAME_COURSE_CHOICE);
    auto* courses = run.top<CVueXCours>();
    ASSERT_NE(courses, nullptr) << run.top_screen();
    auto open_course = [] {
        CPravettoApp* app = GetPravettoApp();
        return app && app->m_pCurrentCourse ? std::string(app->m_pCurrentCourse->GetFolderName().GetString())
                                            : std::string();
    };
    const std::string first = open_course();
    CSprite* other = nullptr;
    for (int slot = 0; slot < courses->m_nOnPage && !other; ++slot)
        if (courses->m_nFirst + slot != courses->m_nCurrent) other = courses->FindSprite(1281 + static_cast<UINT>(slot));
    ASSERT_NE(other, nullptr) << "no other course on the list";
    CRect r;
    other->GetRect(&r, FALSE);
    courses->ClientToScreen(&r);
    ASSERT_TRUE(run.probe().double_click(r.CenterPoint().x, r.CenterPoint().y));
    EXPECT_TRUE(run.advance_until([&] { return run.top_screen() == "CPravettoView" && open_course() != first; }))
        << "the other course was not opened";
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
