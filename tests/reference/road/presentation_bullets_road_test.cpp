// The sample's first presentation page in both interface languages: its
// bulleted items (a hanging paragraph with a tab after each bullet) show
// each bullet at the first-line indent and every line of the item's text,
// the wrapped ones too, at the left indent. The tab went to the next
// default stop, far right of the bullet, and the wrapped line started left
// of its item's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/main_frame.h"
#include "platform/afx/rich_edit.h"
#include "reference/presentation_screen.h"
#include "tests/support/interface_cases.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

bool SameRow(const RECT& a, const RECT& b) { return a.top <= b.bottom && b.top <= a.bottom; }

class PresentationBullets : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(PresentationBullets, EveryLineOfAnItemStartsAtTheLeftIndentRightOfItsBullet) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(InInterface(GetParam()));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandPresentation);
    ASSERT_EQ(run.top_screen(), "CMarketing");
    CMarketing* pages = run.top<CMarketing>();
    ASSERT_NE(pages->m_pText, nullptr);
    RECT box{};
    ::GetWindowRect(pages->m_pText->m_hWnd, &box);

    // The page's lines as the screen shows them, top to bottom.
    std::vector<display::DrawnText> shown;
    for (const display::DrawnText& d : run.probe().drawn_texts())
        if (d.box.left >= box.left && d.box.right <= box.right && d.box.top >= box.top && d.box.bottom <= box.bottom)
            shown.push_back(d);
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.box.top < b.box.top; });
    auto isBullet = [](const display::DrawnText& d) { return d.text == "\x95"; };
    std::vector<size_t> bullets;
    for (size_t i = 0; i < shown.size(); ++i)
        if (isBullet(shown[i])) bullets.push_back(i);
    ASSERT_EQ(bullets.size(), 3u);

    // Each item's first line, beside its bullet.
    std::vector<const display::DrawnText*> firsts;
    for (size_t b : bullets) {
        const display::DrawnText* first = nullptr;
        for (const display::DrawnText& d : shown)
            if (!isBullet(d) && SameRow(d.box, shown[b].box)) first = &d;
        ASSERT_NE(first, nullptr) << "a bullet without its text";
        firsts.push_back(first);
    }
    int wrapped = 0;
    for (size_t k = 0; k < bullets.size(); ++k) {
        const RECT bullet = shown[bullets[k]].box;
        const int textLeft = firsts[k]->box.left;
        EXPECT_GT(textLeft, bullet.right) << firsts[k]->text;
        // The bullet at the first-line indent (120 twips), the text at the
        // left indent (360 twips): 16 pixels apart on the 96-dpi screen.
        EXPECT_LE(textLeft - bullet.left, 16) << firsts[k]->text;
        // The lines it wraps to, down to the next item.
        const int below = firsts[k]->box.bottom;
        const int next = k + 1 < bullets.size() ? firsts[k + 1]->box.top : box.bottom;
        for (const display::DrawnText& d : shown) {
            if (isBullet(d) || d.box.top < below || d.box.top >= next) continue;
            ++wrapped;
            EXPECT_EQ(d.box.left, textLeft) << "\"" << d.text << "\" wrapped from \"" << firsts[k]->text << "\"";
        }
    }
    EXPECT_GT(wrapped, 0) << "no item takes two lines";
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, PresentationBullets,
                         ::testing::Values(InterfaceCase{"English640", "ANG", ""}, InterfaceCase{"French640", "FRA", ""}),
                         InterfaceCaseName);

}  // namespace
}  // namespace kestrova::test
