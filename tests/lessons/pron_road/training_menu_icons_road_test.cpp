// The training screen's right-click menu as a student sees it, in both
// interface languages at both sizes: every entry that names an icon shows
// it beside its text, the practice choice's entry (3901) among them (its
// icon was missing from the program's pictures, so the entry stood bare
// beside the others).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "display/text/owner_menu.h"
#include "lessons/pron_training.h"
#include "lessons/register_lessons.h"
#include "tests/support/interface_cases.h"
#include "tests/support/program_driver.h"
#include "tests/support/tracked_menu.h"

namespace kestrova::test {
namespace {

constexpr UINT kCommandPronunciation = 3790, kPractise = 1187, kListen = 3901;

class TrainingMenuIcons : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(TrainingMenuIcons, EveryEntryWithAnIconShowsIt) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramRun run(InInterface(GetParam()));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandPronunciation);
    ASSERT_EQ(run.top_screen(), "CVueChoixPronon");
    run.probe().post_command(kPractise);
    ASSERT_EQ(run.top_screen(), "CEntraineDlg");
    auto* training = run.top<CEntraineDlg>();
    ASSERT_NE(training, nullptr);
    ASSERT_TRUE(run.probe().advance(1500));
    CPoint at = training->GetItemTextRect().CenterPoint();
    training->ClientToScreen(&at);
    ASSERT_TRUE(run.probe().right_click(at.x, at.y));

    const HMENU handle = ui::tracked_popup_menu(run.probe().main_window());
    CMonMenu* menu = handle ? CMonMenu::FromMenuHandle(handle) : nullptr;
    ASSERT_NE(menu, nullptr) << "no menu at " << at.x << "," << at.y;
    const int count = menu->GetItemCount();
    ASSERT_GT(count, 0);
    const ShownMenu shown = MenuOnScreen(count);
    ASSERT_NE(shown.window, nullptr);

    // The pixels of an item's icon square that its background left of the
    // icon does not hold: the icon's own, none when nothing is drawn there.
    const display::RgbFrame shot = run.probe().screenshot();
    auto icon_pixels = [&](int item) {
        const std::set<uint32_t> ground = ItemBackground(shot, shown, item);
        const auto [x0, y0] = ItemIconCorner(shown, item);
        int own = 0;
        for (int y = y0; y < y0 + 20; ++y)
            for (int x = x0; x < x0 + 20; ++x) own += ground.count(shot.at(x, y)) ? 0 : 1;
        return own;
    };
    bool listen = false;
    for (int i = 0; i < count; ++i) {
        const UINT command = ::GetMenuItemID(handle, i);
        listen = listen || command == kListen;
        if (menu->GetItemIcon(i) == 0) continue;
        EXPECT_GT(icon_pixels(i), 100) << "the entry \"" << menu->GetItemText(i).GetString() << "\" (command "
                                       << command << ", icon " << menu->GetItemIcon(i) << ") shows no icon";
    }
    EXPECT_TRUE(listen) << "the menu has no Listen entry";
    ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguagesBothSizes, TrainingMenuIcons, EveryInterface(), InterfaceCaseName);

}  // namespace
}  // namespace kestrova::test
