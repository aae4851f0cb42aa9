// The step script's pointer verbs (move, down, up, drag, button) through the
// running program: a hover lights a button of the home screen and leaves it
// again, the association exercise's members are paired by dragging and not
// by passing over them, a press on a place the probe names reaches it, and
// a step waits until a screen is on top, and until a course switch is done
// (but for a meanwhile step, which acts during it); the paint check's fresh
// paint; input handed over in one burst, and the texts a screen shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/main_frame.h"
#include "core/course/course_summary.h"
#include "display/screens/sprite.h"
#include "display/widgets/wait_dialog.h"
#include "exercises/exercise_screen.h"
#include "exercises/association.h"
#include "platform/afx/ui_thread_call.h"
#include "platform/backend/screen_surface.h"
#include "reference/course_choice_screen.h"
#include "reference/register_options.h"
#include "tests/support/program_driver.h"
#include "tests/support/step_report.h"

namespace kestrova::test {
namespace {

constexpr UINT kCommandExercises = 3791;

std::string At(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

int Steps(ProgramRun& run, const std::vector<std::string>& steps) {
    return app::run_step_script(run.probe(), steps, stderr, run.root());
}

// The colours of a rectangle of the screen.
std::vector<uint32_t> Patch(ProgramRun& run, int left, int top, int width, int height) {
    const display::RgbFrame f = run.probe().screenshot();
    std::vector<uint32_t> out;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) out.push_back(f.at(x, y));
    return out;
}

TEST(StepVerbs, AHoverLightsTheCreditsButtonAndLeavingItPutsItBack) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    ASSERT_EQ(run.top_screen(), "CPravettoView");
    // The home screen's credits button: 344, 360, 96x56.
    ASSERT_EQ(Steps(run, {"move 20 20"}), 0);
    const std::vector<uint32_t> plain = Patch(run, 344, 360, 96, 56);
    ASSERT_EQ(Steps(run, {"move 392 388"}), 0);
    EXPECT_NE(Patch(run, 344, 360, 96, 56), plain);
    EXPECT_EQ(run.top_screen(), "CPravettoView");  // a hover presses nothing
    ASSERT_EQ(Steps(run, {"move 20 20"}), 0);
    EXPECT_EQ(Patch(run, 344, 360, 96, 56), plain);
    // A press held on it: the button acts on the press, the release is
    // the screen's it lands on.
    ASSERT_EQ(Steps(run, {"move 392 388", "down 392 388", "screen CVueCredit", "up 392 388"}), 0);
    EXPECT_EQ(run.close(), 0);
}

TEST(StepVerbs, AssociationMembersArePairedByDraggingAndAHoverPairsNone) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    run.probe().post_command(kCommandExercises);
    ASSERT_EQ(run.top_screen(), "CExercice");
    auto* screen = run.top<CExercice>();
    ASSERT_NE(screen, nullptr);
    auto* pairs = dynamic_cast<CType1*>(screen->GetCurrentExercise());
    ASSERT_NE(pairs, nullptr);
    ASSERT_GE(pairs->Left().size(), 2u);
    // Each left member's middle and its partner's, on the screen.
    std::vector<CPoint> from, to;
    for (size_t l = 0; l < 2; ++l) {
        const CMembreAssociation& m = pairs->Left()[l];
        CPoint a = m.m_rect.CenterPoint(), b = pairs->Right()[static_cast<size_t>(m.m_nPartner)].m_rect.CenterPoint();
        pairs->ClientToScreen(&a);
        pairs->ClientToScreen(&b);
        from.push_back(a);
        to.push_back(b);
    }
    // The pointer passes from each member to its partner with no button down.
    std::vector<std::string> hover;
    for (size_t l = 0; l < 2; ++l) {
        hover.push_back("move " + At(from[l].x, from[l].y));
        hover.push_back("move " + At(to[l].x, to[l].y));
    }
    ASSERT_EQ(Steps(run, hover), 0);
    EXPECT_EQ(pairs->GetPairsCount(), 0);
    // The first by hand (press, a move half way, the rest, release), the
    // second by drag.
    const CPoint half((from[0].x + to[0].x) / 2, (from[0].y + to[0].y) / 2);
    ASSERT_EQ(Steps(run, {"down " + At(from[0].x, from[0].y), "move " + At(half.x, half.y),
                          "move " + At(to[0].x, to[0].y), "up " + At(to[0].x, to[0].y)}),
              0);
    EXPECT_EQ(pairs->GetPairsCount(), 1);
    ASSERT_EQ(Steps(run, {"drag " + At(from[1].x, from[1].y) + " " + At(to[1].x, to[1].y)}), 0);
    EXPECT_EQ(pairs->GetPairsCount(), 2);
    EXPECT_EQ(run.close(), 0);
}

TEST(StepVerbs, AButtonStepPressesAPlaceTheScreenOffers) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    ASSERT_EQ(run.top_screen(), "CPravettoView");
    // Some place of the home screen leads elsewhere: every place is tried
    // from the home screen until one does.
    int x = 0, y = 0;
    ASSERT_TRUE(run.probe().button_point(0, &x, &y));
    bool left_home = false;
    for (unsigned n = 0; n < 12 && !left_home; ++n) {
        ASSERT_EQ(Steps(run, {"button " + std::to_string(n)}), 0);
        left_home = run.top_screen() != "CPravettoView";
        if (left_home) break;
    }
    EXPECT_TRUE(left_home);
    EXPECT_EQ(run.close(), 0);
}

// `until` moves the clock on until the screen is on top, and fails once ten
// seconds of program time have gone by without it.
TEST(StepVerbs, AnUntilStepWaitsForTheScreenAndFailsWhenItNeverComes) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    EXPECT_EQ(Steps(run, {"until CPravettoView"}), 0) << "already there";
    EXPECT_EQ(Steps(run, {"click 392 388", "until CVueCredit", "screen CVueCredit"}), 0);
    EXPECT_EQ(Steps(run, {"until CNoSuchScreen"}), 1);
    EXPECT_EQ(run.top_screen(), "CVueCredit");
    EXPECT_EQ(run.close(), 0);
}

// `burst` hands its steps' input over in one piece, in order; a part that
// is no input fails the step and hands over none. `shows` finds a field's
// text on the screen, and fails for a text it does not show.
TEST(StepVerbs, ABurstTypesItsPartsInOrderAndShowsReadsTheField) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    EXPECT_EQ(Steps(run, {"burst type Ann; key 8; type e", "shows Ane"}), 0);
    EXPECT_EQ(Steps(run, {"burst type x; screen CPravettoView"}), 1);
    EXPECT_EQ(Steps(run, {"shows Ane", "shows Anex"}), 1);
    EXPECT_EQ(Steps(run, {"burst key 13"}), 0);
    EXPECT_EQ(run.close(), 0);
}

// The course choice opened by its command, and the centre of the course
// other than the current one on the screen ("" when there is none).
std::string OtherCourse(ProgramRun& run) {
    if (Steps(run, {"command 3786", "screen CVueXCours"}) != 0) return "";
    auto* choice = run.top<CVueXCours>();
    CSprite* other = choice ? choice->FindSprite(1281 + static_cast<UINT>(1 - choice->m_nCurrent)) : nullptr;
    if (!other) return "";
    CRect picture;
    other->GetRect(&picture, FALSE);
    CPoint centre = picture.CenterPoint();
    choice->ClientToScreen(&centre);
    return At(centre.x, centre.y);
}

std::string CurrentCourse() {
    CPravettoApp* app = GetPravettoApp();
    return app && app->m_pCurrentCourse ? std::string(app->m_pCurrentCourse->GetFolderName()) : "";
}

// A course switch runs on the waiting dialog's worker; the step that chose
// the course waits for it, so the next step sees the course it opened, on
// every run alike.
TEST(StepVerbs, TheStepAfterACourseSwitchSeesTheCourseItOpened) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    const std::string other = OtherCourse(run);
    ASSERT_NE(other, "");
    EXPECT_EQ(Steps(run, {"dclick " + other, "screen CPravettoView"}), 0);
    EXPECT_EQ(CurrentCourse(), "ANG10002");
    EXPECT_EQ(run.close(), 0);
}

// A meanwhile step does not wait for a waiting dialog's worker, and holds
// the worker of a switch it starts: the next meanwhile step sees the
// course choice still on top with the switch under way, the first step not
// so marked lets the switch go and sees the course it opened.
TEST(StepVerbs, MeanwhileStepsActWhileTheSwitchTheyStartedIsHeld) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    const std::string other = OtherCourse(run);
    ASSERT_NE(other, "");
    int status = -1;
    const std::string report =
        RunSteps(run, {"meanwhile dclick " + other, "meanwhile screen CVueXCours", "screen CPravettoView"}, &status);
    EXPECT_EQ(status, 0) << report;
    const std::string held = "while a waiting dialog's worker is held";
    EXPECT_NE(report.find("ok meanwhile dclick " + other + ": " + held), std::string::npos) << report;
    EXPECT_NE(report.find("ok meanwhile screen CVueXCours: CVueXCours, " + held), std::string::npos) << report;
    EXPECT_NE(report.find("ok screen CPravettoView: CPravettoView\n"), std::string::npos) << report;
    EXPECT_EQ(WaitDialogsRunning(), 0);
    EXPECT_EQ(CurrentCourse(), "ANG10002");
    EXPECT_EQ(run.close(), 0);
}

// A window whose part of the message loop's idle work (the bars' update
// rules) takes longer than the probe's pause between two questions.
std::atomic<int> g_slow_updates{0};
class SlowIdleWindow : public CWnd {
protected:
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ++g_slow_updates;
        return 0;
    }
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SlowIdleWindow, CWnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

// The probe's own question is no reason to run the idle work again: were
// it one, each question would find that work due once more, and a step
// would wait for ever on a program whose idle work outlasts the probe's
// pause (the sanitiser tree's paint checks waited minutes so).
TEST(StepVerbs, AStepSeesTheProgramIdleThoughItsIdleWorkOutlastsTheProbesPause) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    const HWND main = run.probe().main_window();
    ASSERT_NE(main, nullptr);
    HWND slow = nullptr;
    ASSERT_TRUE(afx::run_on_ui_thread([&] {
        auto* w = new SlowIdleWindow;
        if (w->CreateEx(0, nullptr, "", WS_CHILD, 0, 0, 1, 1, main, nullptr)) slow = w->m_hWnd;
    }));
    ASSERT_NE(slow, nullptr);
    for (int i = 0; i < 5; ++i) {
        const int before = g_slow_updates;
        ::PostMessageA(main, WM_NULL, 0, 0);  // idle work due again
        ASSERT_TRUE(run.probe().wait_idle(30000)) << "question round " << i;
        EXPECT_GT(g_slow_updates, before) << "the idle work ran before the program was idle";
    }
    EXPECT_EQ(Steps(run, {"move 20 20", "move 30 30"}), 0);
    ASSERT_TRUE(afx::run_on_ui_thread([&] { ::DestroyWindow(slow); }));
    EXPECT_EQ(run.close(), 0);
}

// The paint check's fresh paint (`fresh`, `presses`): paint left behind
// where a window paints goes at the repaint, and where no window paints the
// screen as first drawn shows in the fresh picture; the screen then holds
// again what it held there, and a screen with nothing left behind is one
// repaint that changes nothing.
TEST(StepVerbs, TheFreshPaintShowsWhatWasLeftBehindAndPutsBackWhatNoWindowPaints) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    app::ProgramProbe& probe = run.probe();
    // The options: their task bar paints nothing between its buttons.
    probe.post_command(3795);
    ASSERT_EQ(run.top_screen(), "CVueOptions");
    const display::RgbFrame clean = probe.screenshot();
    const app::ProgramProbe::SurfaceCopy entered = probe.surface_copy();
    ASSERT_GT(clean.width, 0);
    EXPECT_EQ(probe.painted_over(&entered).pixels, clean.pixels);
    EXPECT_EQ(probe.surface_copy().bytes, entered.bytes);
    // A pixel no window paints, and the middle of the screen, which the
    // screen paints.
    const auto unpainted = probe.unpainted_pixels();
    ASSERT_TRUE(unpainted && !unpainted->empty());
    EXPECT_EQ(probe.surface_copy().bytes, entered.bytes) << "what no window paints was put back";
    const app::ProgramProbe::PixelRun gap = unpainted->front();
    const POINT bare{gap.left, gap.y}, painted{clean.width / 2, clean.height / 2};
    ASSERT_FALSE(std::any_of(unpainted->begin(), unpainted->end(), [&](const app::ProgramProbe::PixelRun& r) {
        return r.y == painted.y && r.left <= painted.x && painted.x < r.right;
    }));
    // Both stained with a value neither shows.
    uint32_t stain = 0;
    {
        display::SurfaceLock lock;
        while (stain == lock.pixel(bare.x, bare.y) || stain == lock.pixel(painted.x, painted.y)) ++stain;
        for (const POINT& p : {bare, painted}) lock.fill(RECT{p.x, p.y, p.x + 1, p.y + 1}, stain);
    }
    const display::RgbFrame shown = probe.screenshot();
    const display::RgbFrame fresh = probe.painted_over(&entered);
    for (const POINT& p : {bare, painted}) {
        EXPECT_NE(shown.at(p.x, p.y), clean.at(p.x, p.y)) << p.x << " " << p.y;
        EXPECT_EQ(fresh.at(p.x, p.y), clean.at(p.x, p.y)) << p.x << " " << p.y;
    }
    // The stain stays only where no window paints.
    {
        display::SurfaceLock lock;
        EXPECT_EQ(lock.pixel(bare.x, bare.y), stain);
        EXPECT_NE(lock.pixel(painted.x, painted.y), stain);
    }
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
