// The dialogue's right-click menu as a student sees it, in both interface
// languages at both sizes (the sample's own 8-bit screens): each icon is
// drawn through its mask, so the corners of its square show what lies under
// the icon (the highlight on the chosen item, the menu's background on the
// others) and not a square of another colour; and the menu stands in a
// raised frame of its own, so nothing of what lay under it shows around
// its items. On the 8-bit screen the mask's white took an entry of the
// screen's palette range that also held white, and SRCAND then cut into
// the background.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/main_frame.h"
#include "display/text/owner_menu.h"
#include "display/text/text_window.h"
#include "lessons/dialogue.h"
#include "lessons/register_lessons.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/interface_cases.h"
#include "tests/support/program_driver.h"
#include "tests/support/scripted_said.h"
#include "tests/support/tracked_menu.h"

namespace kestrova::test {
namespace {

uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

class DialogueMenuLook : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(DialogueMenuLook, IconsShowThroughTheirMasksInARaisedFrame) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramRun run(OneCourseHeardByScript(InInterface(GetParam())));
    CDialogue* dialogue = OpenDialogue(run, 50);
    ASSERT_NE(dialogue, nullptr);
    ASSERT_FALSE(dialogue->GetPartTexts().empty());
    const CPoint at = WordCentre(dialogue->GetPartTexts().front(), 0, 0);
    ASSERT_TRUE(run.probe().right_click(at.x, at.y));

    const HMENU handle = ui::tracked_popup_menu(run.probe().main_window());
    CMonMenu* menu = handle ? CMonMenu::FromMenuHandle(handle) : nullptr;
    ASSERT_NE(menu, nullptr) << "no menu at " << at.x << "," << at.y;
    const int count = menu->GetItemCount();
    ASSERT_GT(count, 0);
    const ShownMenu shown = MenuOnScreen(count);
    ASSERT_NE(shown.window, nullptr);
    const RECT outer = shown.outer;

    // The raised frame: its outer ring light above and left, black below
    // and right; its inner ring white above and left, dark grey below and
    // right; every pixel of each side.
    auto side = [&](const display::RgbFrame& shot, int inset, uint32_t topLeft, uint32_t bottomRight) {
        const int l = outer.left + inset, t = outer.top + inset, r = outer.right - 1 - inset, b = outer.bottom - 1 - inset;
        int wrong = 0;
        for (int x = l; x < r; ++x) wrong += (shot.at(x, t) != topLeft) + (shot.at(x + 1, b) != bottomRight);
        for (int y = t; y < b; ++y) wrong += (shot.at(l, y) != topLeft) + (shot.at(r, y + 1) != bottomRight);
        return wrong;
    };
    // The four corners of an item's icon square (a disc: they lie outside it).
    auto corners = [&](const display::RgbFrame& shot, int item) {
        const auto [x, y] = ItemIconCorner(shown, item);
        return std::set<uint32_t>{shot.at(x, y), shot.at(x + 19, y), shot.at(x, y + 19), shot.at(x + 19, y + 19)};
    };

    const display::RgbFrame shot = run.probe().screenshot();
    EXPECT_EQ(side(shot, 0, Rgb(GetSysColor(COLOR_3DLIGHT)), Rgb(GetSysColor(COLOR_3DDKSHADOW))), 0);
    EXPECT_EQ(side(shot, 1, Rgb(GetSysColor(COLOR_3DHILIGHT)), Rgb(GetSysColor(COLOR_3DSHADOW))), 0);
    int icons = 0;
    for (int i = 0; i < count; ++i) {
        if (menu->GetItemIcon(i) == 0) continue;
        ++icons;
        const std::set<uint32_t> ground = ItemBackground(shot, shown, i);
        for (uint32_t c : corners(shot, i))
            EXPECT_TRUE(ground.count(c)) << "item " << i << ": a corner of its icon shows " << std::hex << c
                                         << ", which its background does not hold";
    }
    EXPECT_GT(icons, 0);

    // The first item chosen with the keys: under its icon, the highlight.
    ASSERT_TRUE(run.probe().press_key(VK_DOWN));
    const display::RgbFrame chosen = run.probe().screenshot();
    for (uint32_t c : corners(chosen, 0)) EXPECT_EQ(c, Rgb(GetSysColor(COLOR_HIGHLIGHT))) << std::hex << c;
    ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguagesBothSizes, DialogueMenuLook, EveryInterface(), InterfaceCaseName);

}  // namespace
}  // namespace kestrova::test
