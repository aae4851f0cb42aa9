// The timer panel in the running program, with the time limit on. On the
// exercises screen: its panel is on the screen, and its time bar grows with
// the program clock, yellow, then orange past a third and red past two
// thirds, until the time is up and the exercise ends. On the video
// questions: both bars, the question bar a tenth long at the second of
// eleven questions. The dictation's red circle around the first error is
// the ring of its whole window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "exercises/dictation.h"
#include "exercises/ordering.h"
#include "lessons/register_lessons.h"
#include "lessons/video_exercise.h"
#include "platform/base/clock.h"
#include "platform/registry/app_profile.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

// The panel (layout rectangle 3110 of the screen "Exo") and, moved by its
// top-left, the time bar (3114) and its caption (3115), on the screen.
constexpr RECT kPanel{136, 404, 328, 436};
constexpr RECT kBar{144, 423, 236, 431};
constexpr RECT kCaption{240, 420, 324, 434};

bool Near(uint32_t pixel, COLORREF colour) {
    const int r = static_cast<int>(pixel >> 16 & 255), g = static_cast<int>(pixel >> 8 & 255),
              b = static_cast<int>(pixel & 255);
    return std::abs(r - GetRValue(colour)) + std::abs(g - GetGValue(colour)) + std::abs(b - GetBValue(colour)) < 60;
}

// The time bar's length on the screen in this colour: the columns from the
// bar's left whose middle pixel has it.
int BarLength(const display::RgbFrame& shot, COLORREF colour, const RECT& bar = kBar) {
    const int y = (bar.top + bar.bottom) / 2;
    int x = bar.left;
    while (x < bar.right && Near(shot.at(x, y), colour)) ++x;
    return x - bar.left;
}

// White caption pixels in a rectangle.
int WhiteIn(const display::RgbFrame& shot, const RECT& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += Near(shot.at(x, y), RGB(255, 255, 255));
    return n;
}

// The ordering exercise 3799 with the time limit on: 12 s, its bar's
// stages seen in turn on the program clock, the time up at the end.
void TimeBarRoad(const std::function<void(ProgramRun&)>& opened = {}) {
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) {
        profile_write_int("Ver40\\MAIN", "RecoEnable", 0);
        profile_write_int("Ver40\\MAIN", "TimingEnable", 1);
        profile_write_int("Ver40\\MAIN", "Timing", 2);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_TRUE(OpenExerciseTab(run, 3799));
    auto* order = CurrentExercise<CType2>(run);
    ASSERT_NE(order, nullptr);
    // Four parts: (4 × 250 + 5000) ms × Timing 2.
    ASSERT_EQ(order->Parts().size(), 4u);
    ASSERT_EQ(order->GetLimit(), 12000u);
    if (opened) opened(run);

    // The panel's dark ground, and the caption "Time" in white on it.
    display::RgbFrame shot = run.probe().screenshot();
    EXPECT_TRUE(Near(shot.at(kPanel.left + 4, kPanel.top + 12), RGB(60, 40, 20)))
        << std::hex << shot.at(kPanel.left + 4, kPanel.top + 12);
    EXPECT_TRUE(Near(shot.at(kPanel.right - 3, kPanel.bottom - 3), RGB(60, 40, 20)));
    EXPECT_GT(WhiteIn(shot, kCaption), 10) << "no caption on the panel";

    // Each colour in turn, as long as the share of the limit it stands for:
    // yellow below a third of the bar's 92 pixels, orange to two thirds,
    // red beyond.
    struct Stage {
        COLORREF colour;
        int shortest, longest;
    };
    for (const Stage& s : {Stage{RGB(255, 244, 1), 1, 30}, Stage{RGB(255, 122, 1), 30, 60},
                           Stage{RGB(255, 1, 1), 60, 92}}) {
        SCOPED_TRACE(testing::Message() << "colour " << std::hex << s.colour);
        ASSERT_TRUE(run.advance_until([&] { return BarLength(run.probe().screenshot(), s.colour) > 0; }, 13000))
            << "the bar never showed the colour";
        const int length = BarLength(run.probe().screenshot(), s.colour);
        EXPECT_GE(length, s.shortest);
        EXPECT_LE(length, s.longest);
    }
    // The time up: the exercise ends and the bar is whole.
    ASSERT_TRUE(run.advance_until([&] { return order->IsFinished(); }, 13000)) << "the time was never up";
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(BarLength(run.probe().screenshot(), RGB(255, 1, 1)), 92);
    EXPECT_EQ(run.close(), 0);
}

TEST(ChronoRoad, TheTimeBarGrowsOnItsPanelTurningOrangeThenRedUntilTheTimeIsUp) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    TimeBarRoad();
}

// As on a busy machine: each thread the clock wakes once the exercise is
// open (the bar's worker at its first second among them) gets its first
// turn only once the clock has gone 3 s further, or after 2 s of real time.
// A step waits for it, so the bar still shows each stage in turn and never
// a later one.
TEST(ChronoRoad, ATimeBarWorkerGivenItsTurnLateStillShowsEveryStageInTurn) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    std::mutex lock;
    std::set<DWORD> held;
    struct Unhook {
        ~Unhook() { clock::set_due_wake_hook({}); }
    } unhook;
    TimeBarRoad([&](ProgramRun&) {
        clock::set_due_wake_hook([&] {
            {
                std::lock_guard g(lock);
                if (!held.insert(GetCurrentThreadId()).second) return;
            }
            const uint64_t woke = clock::monotonic_ms();
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (clock::monotonic_ms() < woke + 3000 && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    });
    clock::set_due_wake_hook({});
    std::lock_guard g(lock);
    EXPECT_FALSE(held.empty()) << "no thread's timed wait came due";
}

TEST(ChronoRoad, TheVideoQuestionsShowTheQuestionAndTimeBars) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    // The panel of the screen "VidEx" (3110) and, moved by its top-left,
    // the question bar (3111) with its caption (3112) and the time bar
    // (3114) with its caption (3115).
    constexpr RECT panel{512, 398, 636, 430};
    constexpr RECT questionBar{518, 403, 576, 409}, questionCaption{580, 400, 632, 412};
    constexpr RECT timeBar{518, 417, 576, 425}, timeCaption{580, 414, 632, 428};
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) {
        profile_write_int("Ver40\\MAIN", "TimingEnable", 1);
        profile_write_int("Ver40\\MAIN", "Timing", 2);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(3902);
    ASSERT_TRUE(run.probe().wait_idle());
    auto* screen = run.top<CVueVideoEx>();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->GetQuestionCount(), 11);
    const display::RgbFrame shot = run.probe().screenshot();
    EXPECT_TRUE(Near(shot.at(panel.left + 2, panel.top + 14), RGB(60, 40, 20)));
    EXPECT_GT(WhiteIn(shot, questionCaption), 10) << "no question caption";
    EXPECT_GT(WhiteIn(shot, timeCaption), 10) << "no time caption";
    ASSERT_TRUE(run.advance_until([&] { return BarLength(run.probe().screenshot(), RGB(255, 244, 1), timeBar) > 0; },
                                  60000))
        << "the time bar never grew";
    EXPECT_EQ(BarLength(run.probe().screenshot(), RGB(18, 141, 1), questionBar), 0);
    run.probe().post_command(CVueVideoEx::kNextButton);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_EQ(screen->GetCurrentQuestion(), 2);
    // One question done of the ten steps to the last: 58 / 10 pixels.
    EXPECT_EQ(BarLength(run.probe().screenshot(), RGB(18, 141, 1), questionBar), 5);
    EXPECT_EQ(run.close(), 0);
}

TEST(MarkerCircleRoad, TheCircleAtTheFirstErrorIsTheRingOfItsWholeWindow) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(OneCourseWithoutVoice());
    ASSERT_TRUE(StartOnExerciseTab(run, 3802));
    auto* dictation = CurrentExercise<CType5>(run);
    ASSERT_NE(dictation, nullptr);
    ASSERT_TRUE(ClickButton(run, dictation, 1402));
    ASSERT_TRUE(run.advance_until([&] { return dictation->GetPhase() == CType5::kAllHeard; }, 60000));
    ASSERT_TRUE(ClickButton(run, dictation, 1402));
    ASSERT_TRUE(run.advance_until([&] { return dictation->GetCurrentSentence() == 0; }, 60000));
    ASSERT_TRUE(run.probe().type_text("I wuold"));
    ASSERT_TRUE(ClickButton(run, dictation, 1291));
    // The circle is painted again on its 25 ms timer.
    ASSERT_TRUE(run.probe().advance(100));
    ASSERT_NE(dictation->Marker(), nullptr);
    ASSERT_TRUE(dictation->Marker()->m_bVisible);
    const CRect r = OnScreen(dictation, dictation->Marker()->m_rect);
    ASSERT_EQ(r.Size(), CSize(40, 40));
    const display::RgbFrame shot = run.probe().screenshot();
    const auto red = [&](int x, int y) { return shot.at(r.left + x, r.top + y) == 0xFF0000u; };
    // The ring touches the middle of every edge of its 40 x 40 window.
    EXPECT_TRUE(red(0, 20)) << "left";
    EXPECT_TRUE(red(20, 0)) << "top";
    EXPECT_TRUE(red(39, 20)) << "right";
    EXPECT_TRUE(red(20, 39)) << "bottom";
    // A ring: neither its corners nor its middle.
    EXPECT_FALSE(red(0, 0) || red(39, 0) || red(0, 39) || red(39, 39)) << "a corner";
    EXPECT_FALSE(red(20, 20)) << "the middle";
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
