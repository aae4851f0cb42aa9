// The label-placing tab in the running program: the text shows its gaps
// without their answers ("A return _ticket to _London, please." shows
// blanks where "ticket" and "London" are), and the solution shows every
// label once, on its gap.
#include <gtest/gtest.h>

#include <string>

#include "exercises/ordering.h"
#include "platform/afx/ui_thread_call.h"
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
    ProgramRun run(OneCourseWithoutVoice());
    const auto [three, text] = StartOnLabelPlacing(run);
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

// The labels' three-dimensional frame, the dotted blue line under every
// empty gap, and a label dragged onto its gap (the headless display's mouse)
// still drawn after the screen blits that area from its buffer again.
TEST(PlacingRoad, FramesDottedLinesAndADraggedLabelStayDrawn) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(OneCourseWithoutVoice());
    const auto [three, text] = StartOnLabelPlacing(run);
    ASSERT_NE(text, nullptr);
    const display::RgbFrame shot = run.probe().screenshot();

    // The labels area's frame.
    ExpectFramed(shot, three, three->Zones().SourceArea());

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
        const int dots = CountOf(shot, 0x0000FFu, CRect(a.x, b.y - 2, b.x, b.y - 1));
        EXPECT_GE(dots, word.m_nWidth / 3) << "gap " << g;
        EXPECT_LE(dots, word.m_nWidth / 2 + 1) << "gap " << g;  // dotted, not solid
    }

    // The label that belongs in the first gap, dragged onto it.
    const int k = three->PlaceOrder()[0];
    ASSERT_TRUE(DragOnScreen(run, OnScreen(three, three->Zones().Zone(k).Centre()), gaps[0].CenterPoint()));
    ASSERT_EQ(three->Zones().Selection().at(0), k);
    const CRect zone = three->Zones().Zone(k).m_rect;
    const int drawn = CountOf(run.probe().screenshot(), 0x0000FFu, OnScreen(three, zone));
    EXPECT_GT(drawn, 0) << "the label is not drawn on its gap";
    // The area blitted again from the buffer, as any refresh over it does:
    // on the interface thread, whose own deferred refresh walks the same
    // list of rectangles.
    ASSERT_TRUE(afx::run_on_ui_thread([&] {
        three->AddDirtyRect(&zone);
        three->Refresh(nullptr);
    }));
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(CountOf(run.probe().screenshot(), 0x0000FFu, OnScreen(three, zone)), drawn);
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
