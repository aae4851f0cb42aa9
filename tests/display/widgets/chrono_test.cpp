// The exercise timer on the program clock: the time bar's fraction and
// colour as the seconds pass, one time-up per start, the question bar; and
// the marker circle's place.
#include "display/widgets/chrono.h"

#include <cstdint>
#include <vector>

#include "platform/base/clock.h"
#include "tests/display/support/screen_frame.h"

namespace kestrova::test {
namespace {

class TimedScreen : public CBufferView {
public:
    TimedScreen() : CBufferView("Exo", 127) {}
    void OnControlNotify(CInterfaceControle* sender, int code) override { notes.push_back({sender, code}); }
    struct Note {
        CInterfaceControle* sender;
        int code;
    };
    std::vector<Note> notes;
};

class Chrono : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        screen_ = new TimedScreen;
        ASSERT_TRUE(frame().Show(screen_));
        screen_->AddControl(&chrono_);
    }
    void TearDown() override {
        chrono_.Stop(&key_, TRUE);
        if (chrono_.m_hWnd) chrono_.DestroyWindow();
        ScreenTest::TearDown();
    }
    // Seconds on the program clock, each letting the worker tick. A running
    // worker waits on the clock before the second is moved on, and the second
    // ends once its post has come (the fraction moved, or the time-up note):
    // facts, not a guess at how long a loaded machine takes.
    void seconds(int n) {
        for (int i = 0; i < n; ++i) {
            const bool ticking = chrono_.HasWorker() && screen_->notes.empty();
            if (ticking) {
                ASSERT_TRUE(clock::await_waiters(1, std::chrono::minutes(1)));
            }
            const double before = chrono_.TimeFraction();
            advance(1000);
            if (!ticking) continue;
            const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (chrono_.TimeFraction() == before && screen_->notes.empty() &&
                   std::chrono::steady_clock::now() < limit) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                pump();
            }
        }
    }
    TimedScreen* screen_ = nullptr;
    CChrono chrono_;
    CEvent key_;
};

TEST_F(Chrono, SixtySecondsFromAQuarterGoYellowOrangeRedAndEndOnce) {
    chrono_.Start(&key_, 1, 60000, 15000, 0, 0, TRUE);
    EXPECT_TRUE(chrono_.HasWorker());
    EXPECT_DOUBLE_EQ(chrono_.TimeFraction(), 0.25);
    EXPECT_EQ(CChrono::TimeColour(chrono_.TimeFraction()), RGB(255, 244, 1));
    seconds(2);
    EXPECT_NEAR(chrono_.TimeFraction(), 17.0 / 60, 1e-9);
    seconds(5);  // 22 s: 0.37
    EXPECT_EQ(CChrono::TimeColour(chrono_.TimeFraction()), RGB(255, 122, 1));
    seconds(19);  // 41 s: 0.68
    EXPECT_EQ(CChrono::TimeColour(chrono_.TimeFraction()), RGB(255, 1, 1));
    EXPECT_TRUE(screen_->notes.empty());
    seconds(21);  // past 60 s
    ASSERT_EQ(screen_->notes.size(), 1u);
    EXPECT_EQ(screen_->notes[0].sender, &chrono_);
    EXPECT_EQ(screen_->notes[0].code, 0);
    seconds(3);
    EXPECT_EQ(screen_->notes.size(), 1u);
    EXPECT_DOUBLE_EQ(chrono_.TimeFraction(), 1.0);
    EXPECT_GE(chrono_.Stop(&key_, TRUE), 60000u);
}

TEST_F(Chrono, ElapsedBeyondTheLimitStartsNoWorkerAndShowsAFullRedBar) {
    chrono_.Start(&key_, 3, 30000, 45000, 0, 0, TRUE);
    EXPECT_FALSE(chrono_.HasWorker());
    EXPECT_DOUBLE_EQ(chrono_.TimeFraction(), 1.0);
    EXPECT_EQ(CChrono::TimeColour(chrono_.TimeFraction()), RGB(255, 1, 1));
    seconds(2);
    EXPECT_TRUE(screen_->notes.empty());
}

TEST_F(Chrono, ALimitOfZeroCountsNothingAndAForeignKeyStopsNothing) {
    chrono_.Start(&key_, 1, 0, 5000, 0, 0, TRUE);
    EXPECT_FALSE(chrono_.HasWorker());
    EXPECT_DOUBLE_EQ(chrono_.TimeFraction(), 0.0);

    chrono_.Start(&key_, 1, 60000, 0, 0, 0, TRUE);
    CEvent other;
    EXPECT_EQ(chrono_.Stop(&other, TRUE), 0u);
    EXPECT_TRUE(chrono_.HasWorker());
    seconds(2);
    // Stopped, the count keeps its elapsed time and limit for the bar.
    EXPECT_EQ(chrono_.Stop(&key_, TRUE), 2000u);
    EXPECT_FALSE(chrono_.HasWorker());
    EXPECT_NEAR(chrono_.TimeFraction(), 2.0 / 60, 1e-9);
    EXPECT_EQ(chrono_.Stop(&key_, TRUE), 0u);
}

TEST_F(Chrono, TheQuestionBarFollowsTheCounters) {
    struct Case {
        int a, b;
        double f;
    };
    for (const Case& c : {Case{2, 5, 0.5}, Case{0, 5, 0.0}, Case{4, 5, 1.0}, Case{3, 1, 1.0}, Case{6, 5, 1.0}}) {
        chrono_.Start(&key_, 2, 0, 0, c.a, c.b, FALSE);
        EXPECT_DOUBLE_EQ(chrono_.QuestionFraction(), c.f) << c.a << "/" << c.b;
    }
}

TEST_F(Chrono, TheCircleStandsFortyPixelsWideAroundItsPoint) {
    CCercle circle;
    ASSERT_TRUE(circle.Create(7, screen_));
    circle.ShowAt(100, 60);
    RECT r{};
    circle.GetWindowRect(&r);
    ::MapWindowPoints(nullptr, screen_->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 80);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, 40);
    EXPECT_EQ(r.bottom - r.top, 40);
    EXPECT_TRUE(circle.m_bVisible);
    circle.DestroyWindow();
}

}  // namespace
}  // namespace kestrova::test
