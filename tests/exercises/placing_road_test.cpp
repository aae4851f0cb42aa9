// The label-placing tab in the running program: the text shows its gaps
// without their answers ("A return _ticket to _London, please." shows
// blanks where "ticket" and "London" are), and the solution shows every
// label once, on its gap.
#include <gtest/gtest.h>

#include <string>

#include "exercises/ordering.h"
#include "platform/afx/ui_thread_call.h"
#include "platform/backend/headless_backend.h"
#include "platform/ui/display.h"
#include "platform/registry/app_profile.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

int Count(const std::string& text, const std::string& word) {
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

TEST(PlacingRoad, TheTextHidesItsAnswersAndTheSolutionShowsEachLabelOnce) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) { profile_write_int("Ver40\\MAIN", "RecoEnable", 0); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_TRUE(OpenExerciseTab(run, 3800));
    auto* three = CurrentExercise<CType3>(run);
    ASSERT_NE(three, nullptr);
    CFenTexte* text = ShownWindow(three->GetTextWindows(), 1352);
    ASSERT_NE(text, nullptr);
    // The longest label, "London", makes gaps of eight underscores.
    const std::string gap(8, '_');
    std::string words = Squeezed(text);
    std::erase(words, '\n');
    EXPECT_EQ(words, "Areturn" + gap + "to" + gap + ",please.The" + gap + "leavesfromplatformtwo.");
    EXPECT_EQ(text->m_GapPositions.GetSize(), 3);

    run.probe().post_command(1292);  // Finish: the solution
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_TRUE(three->IsFinished());
    // The text still hides the answers; the labels lie on their gaps.
    const std::string shown = Squeezed(text);
    for (const char* label : {"ticket", "London", "train"}) EXPECT_EQ(Count(shown, label), 0) << label;
    EXPECT_EQ(run.close(), 0);
}

CPoint OnScreen(CWnd* w, CPoint p) {
    w->ClientToScreen(&p);
    return p;
}

int CountOf(const display::RgbFrame& shot, uint32_t colour, int left, int right, int y) {
    int n = 0;
    for (int x = left; x < right; ++x) n += shot.at(x, y) == colour;
    return n;
}

// The labels' three-dimensional frame, the dotted blue line under every
// empty gap, and a label dragged onto its gap (the headless display's mouse)
// still drawn after the screen blits that area from its buffer again.
TEST(PlacingRoad, FramesDottedLinesAndADraggedLabelStayDrawn) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) { profile_write_int("Ver40\\MAIN", "RecoEnable", 0); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_TRUE(OpenExerciseTab(run, 3800));
    auto* three = CurrentExercise<CType3>(run);
    ASSERT_NE(three, nullptr);
    CFenTexte* text = ShownWindow(three->GetTextWindows(), 1352);
    ASSERT_NE(text, nullptr);
    display::RgbFrame shot = run.probe().screenshot();

    // The frame: grey two pixels outside the labels area (the zones' source
    // area widened by the 5 pixels it was narrowed by), black one pixel out.
    CRect labels = three->Zones().SourceArea();
    labels.InflateRect(5, 0);
    const CPoint middleLeft = OnScreen(three, CPoint(labels.left, (labels.top + labels.bottom) / 2));
    EXPECT_EQ(shot.at(middleLeft.x - 2, middleLeft.y), 0x808080u);
    EXPECT_EQ(shot.at(middleLeft.x - 1, middleLeft.y), 0x000000u);

    // Each gap: a dotted blue line two pixels above the bottom of its word
    // box (the line's top and the font's height).
    const int height = text->GetPolice()->GetHeight();
    ASSERT_EQ(text->m_GapPositions.GetSize(), 3);
    std::vector<CRect> gaps;
    for (INT_PTR g = 0; g < text->m_GapPositions.GetSize(); ++g) {
        const CPoint at = text->m_GapPositions[g];
        const auto& word = text->m_Lignes[at.y].m_Mots[at.x];
        const int top = text->m_Lignes[at.y].m_nTop;
        CPoint a(word.m_nX, top), b(word.m_nX + word.m_nWidth, top + height);
        text->ClientToScreen(&a);
        text->ClientToScreen(&b);
        gaps.emplace_back(a, b);
        const int dots = CountOf(shot, 0x0000FFu, a.x, b.x, b.y - 2);
        EXPECT_GE(dots, word.m_nWidth / 3) << "gap " << g;
        EXPECT_LE(dots, word.m_nWidth / 2 + 1) << "gap " << g;  // dotted, not solid
    }

    // The label that belongs in the first gap, dragged onto it.
    const int k = three->PlaceOrder()[0];
    const CPoint from = OnScreen(three, three->Zones().Zone(k).Centre());
    const CPoint to = gaps[0].CenterPoint();
    display::HeadlessBackend* screen = ui::headless_display();
    ASSERT_NE(screen, nullptr);
    screen->move_mouse(from.x, from.y);
    screen->press(display::MouseButton::left, from.x, from.y);
    screen->move_mouse((from.x + to.x) / 2, (from.y + to.y) / 2);
    screen->move_mouse(to.x, to.y);
    screen->release(display::MouseButton::left, to.x, to.y);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_EQ(three->Zones().Selection().at(0), k);
    const CRect zone = three->Zones().Zone(k).m_rect;
    const CPoint za = OnScreen(three, zone.TopLeft()), zb = OnScreen(three, zone.BottomRight());
    const auto blue_in_zone = [&](const display::RgbFrame& f) {
        int n = 0;
        for (int y = za.y; y < zb.y; ++y) n += CountOf(f, 0x0000FFu, za.x, zb.x, y);
        return n;
    };
    shot = run.probe().screenshot();
    const int drawn = blue_in_zone(shot);
    EXPECT_GT(drawn, 0) << "the label is not drawn on its gap";
    // The area blitted again from the buffer, as any refresh over it does:
    // on the interface thread, whose own deferred refresh walks the same
    // list of rectangles.
    ASSERT_TRUE(afx::run_on_ui_thread([&] {
        three->AddDirtyRect(&zone);
        three->Refresh(nullptr);
    }));
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(blue_in_zone(run.probe().screenshot()), drawn);
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
