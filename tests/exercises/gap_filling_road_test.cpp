// The gap filling's proposals in the running program: one font for them
// all, made smaller until the longest fits its row, so that a long
// proposal does not show smaller than its neighbours.
#include <gtest/gtest.h>

#include <string>

#include "display/text/font_table.h"
#include "exercises/gap_filling.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

constexpr UINT kGapFillingTab = 3804;
constexpr UINT kFirstChoice = 50000;

// Four lines or so of the proposals' row at their first size.
constexpr char kLongChoice[] =
    "the name that is written in capital letters on the front of the ticket you were given at the desk when you "
    "arrived at the station this morning";

TEST(GapFillingRoad, EveryProposalShowsInOneFontTheLongestFits) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(OneCourseWithoutVoice("Type7.001", "PART2=name", std::string("PART2=") + kLongChoice));
    CType7* gap = StartOnExercise<CType7>(run, kGapFillingTab);
    ASSERT_NE(gap, nullptr);
    ASSERT_EQ(gap->GetExercisePath().Right(9), CString("Type7.001"));
    ASSERT_EQ(gap->Choices().size(), 3u);
    int size = -1;
    for (size_t i = 0; i < gap->Choices().size(); ++i) {
        const CString& text = gap->Choices()[i].text;
        SCOPED_TRACE(text.GetString());
        CFenTexte* row = ShownWindow(gap->GetTextWindows(), kFirstChoice + static_cast<UINT>(i));
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->GetPolice(), nullptr);
        if (size < 0) size = row->GetPolice()->GetSize();
        EXPECT_EQ(row->GetPolice()->GetSize(), size) << "a proposal with a font of its own";
        // Whole in its row: every word laid out, no line below the row.
        CRect client;
        row->GetClientRect(&client);
        EXPECT_EQ(row->m_nFit, CFenTexte::kFits);
        EXPECT_LE(row->m_Lignes.GetSize() * row->GetLineHeight(), client.Height());
        std::string want = text.GetString();
        std::erase(want, ' ');
        EXPECT_EQ(Squeezed(row), want);
    }
    // Smaller than the proposals' first size, for the long one's sake.
    CPolice first;
    first.CreateCopy(TableFont(9), TableFont(9).GetRatio());
    first.SetSize(15, TRUE, FALSE);
    EXPECT_LT(size, first.GetSize());
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
