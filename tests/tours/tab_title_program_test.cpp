// The reference corner's title strip names the tab shown, on the real
// program: after a tab change the strip is the one the same tab shows when
// the screen is drawn afresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_frame.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "reference/reference_screen.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

// Clicks through the reference tabs and compares the title strip's pixels right after each change
// with those after a trip to the statistics screen and back. Each step waits for the program to be
// idle before the next shot or check. Absent tabs and the one already shown are passed over, so a
// count at the end guards against comparing too little.
constexpr UINT kGlossaryTab = 2100, kGrammarTab = 2101, kDictionaryTab = 2102;
// The title strip's band at 640x480.
constexpr RECT kTitleStrip{0, 0, 640, 40};

// Row by row, with right and bottom exclusive: 640 x 40 gives 25600 values, in the same order on
// each call, so two results compare directly.
std::vector<uint32_t> StripPixels(ProgramRun& run) {
    const auto shot = run.probe().screenshot();
    std::vector<uint32_t> out;
    for (int y = kTitleStrip.top; y < kTitleStrip.bottom; ++y)
        for (int x = kTitleStrip.left; x < kTitleStrip.right; ++x) out.push_back(shot.at(x, y));
    return out;
}

// False when the screen, its button or the button's sprite is missing. The click lands on the
// centre of the sprite's rectangle, converted from client to screen coordinates.
bool ClickTab(ProgramRun& run, CVueSprite* screen, UINT command) {
    CBoutonDeSprite* button = screen ? screen->FindButton(command) : nullptr;
    if (!button || !button->GetSprite()) return false;
    RECT r;
    button->GetSprite()->GetRect(&r, FALSE);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(screen->m_hWnd, &p);
    return run.probe().click(p.x, p.y) && run.probe().wait_idle();
}

TEST(ReferenceTitleStrip, NamesTheTabShownAfterATabChange) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(ID_FRAME_REFERENCE);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_EQ(run.top_screen(), "CVueGramDico");
    int changes = 0;
    for (UINT tab : {kGlossaryTab, kGrammarTab, kDictionaryTab}) {
        SCOPED_TRACE(tab);
        auto* corner = run.top<CVueGramDico>();
        ASSERT_NE(corner, nullptr);
        if (!corner->FindButton(tab)) continue;  // no dictionary for the course's pair
        const int before = corner->GetCurrentTab();
        ASSERT_TRUE(ClickTab(run, corner, tab));
        // With the tab unchanged there is no change to test, so it does not count.
        if (corner->GetCurrentTab() == before) continue;
        ++changes;
        // Taken before leaving the screen, while the strip is still as the tab change left it.
        const std::vector<uint32_t> shown = StripPixels(run);
        run.probe().post_command(ID_FRAME_STATISTICS);
        ASSERT_TRUE(run.probe().wait_idle());
        run.probe().post_command(ID_FRAME_BACK);
        ASSERT_TRUE(run.probe().wait_idle());
        ASSERT_EQ(run.top_screen(), "CVueGramDico");
        EXPECT_TRUE(StripPixels(run) == shown) << "the strip differs from the tab drawn afresh";
    }
    // Without this, a run that skipped every tab would pass; of the three, at most one may be
    // skipped.
    EXPECT_GE(changes, 2) << "the sample's corner has a glossary and a grammar tab";
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
