// The help viewer's windows as a student sees them, in either interface
// language at either screen size: the topic of the options (the task bar's
// Help) in a window sized for the screen and raised off the page by its
// frame, its title in letters that follow the screen's size and show whole;
// then a popup at the mouse (F1 over a button of the home screen) in a
// border of its own. At 1024x768 the window kept its 640x480 size and small
// letters, and neither window's edge was drawn: its paper ran into the
// page's.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <ostream>
#include <string>

#include "lessons/register_lessons.h"
#include "platform/afx/help.h"
#include "platform/ui/display_mode.h"
#include "platform/ui/window.h"
#include "reference/help_viewer.h"
#include "reference/help_window.h"
#include "reference/register_options.h"
#include "reference/register_reference.h"
#include "tests/support/interface_cases.h"
#include "tests/support/program_driver.h"
#include "tests/support/step_report.h"

namespace kestrova::test {
namespace {

// The screen's width / 640, by which the window's sizes and letters grow.
double Scale() { return GetSystemMetrics(SM_CXSCREEN) / 640.0; }

// The window's outermost ring of pixels on the screenshot: how many are
// not the window frame's black, of how many.
std::pair<int, int> UnframedEdge(const display::RgbFrame& shot, const RECT& r) {
    int off = 0, all = 0;
    auto look = [&](int x, int y) {
        ++all;
        off += shot.at(x, y) != 0;
    };
    for (int x = r.left; x < r.right; ++x) look(x, r.top), look(x, r.bottom - 1);
    for (int y = r.top; y < r.bottom; ++y) look(r.left, y), look(r.right - 1, y);
    return {off, all};
}

// What the screen shows of a text drawn on it: the rows its ink spans, and
// whether every pixel of its glyphs shows.
struct Ink {
    int rows = 0;
    bool whole = false;
};
Ink InkOf(ProgramRun& run, const std::string& text) {
    Ink ink;
    for (const display::DrawnText& d : run.probe().drawn_texts()) {
        if (d.text != text) continue;
        int top = INT_MAX, bottom = INT_MIN, shown = 0, glyphs = 0;
        for (const display::DrawnText::Piece& p : d.pieces) {
            for (const POINT& q : p.pixels) top = std::min<int>(top, q.y), bottom = std::max<int>(bottom, q.y);
            shown += static_cast<int>(p.pixels.size());
            glyphs += p.glyph_ink;
        }
        if (shown > 0) ink = Ink{bottom - top + 1, shown == glyphs};
    }
    return ink;
}

class HelpWindows : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(HelpWindows, StandApartFromThePageAtTheScreensSize) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    reference::RegisterOptionsClasses();
    reference::RegisterReferenceClasses();
    ProgramRun run(InInterface(GetParam()));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    auto* viewer = dynamic_cast<reference::HelpViewer*>(&afx::GetHelpHost());
    ASSERT_NE(viewer, nullptr);
    const double scale = Scale();

    // The options' topic, from the task bar's Help.
    const std::string topic = RunSteps(run, {"page 640 480", "command 3795", "advance 1000", "click 544 460"});
    ASSERT_EQ(viewer->page().kind, reference::HelpPageKind::Window) << topic;
    ASSERT_NE(viewer->window(), nullptr);
    RECT r{};
    ::GetWindowRect(viewer->window()->m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, std::lround(420 * scale));
    EXPECT_EQ(r.bottom - r.top, std::lround(320 * scale));
    const auto [unframed, edge] = UnframedEdge(run.probe().screenshot(), r);
    EXPECT_EQ(unframed, 0) << "of the " << edge << " pixels of the window's edge";
    // The title's letters are of a 16-pixel font on a 640-pixel screen,
    // from the capitals' tops to the descenders: most of the font's size.
    const Ink title = InkOf(run, viewer->page().title);
    EXPECT_GE(title.rows, 0.8 * 16 * scale) << viewer->page().title;
    EXPECT_TRUE(title.whole) << viewer->page().title;

    // A popup: F1 over the home screen's course choice button.
    const std::string popup =
        RunSteps(run, {"page 640 480", "key 27", "command 3785", "move 66 208", "advance 100", "key 112"});
    ASSERT_EQ(viewer->page().kind, reference::HelpPageKind::Popup) << popup;
    ASSERT_NE(viewer->window(), nullptr);
    ::GetWindowRect(viewer->window()->m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, std::lround(300 * scale));
    const auto [loose, border] = UnframedEdge(run.probe().screenshot(), r);
    EXPECT_EQ(loose, 0) << "of the " << border << " pixels of the popup's border";

    EXPECT_EQ(CutTexts(topic + popup), "") << topic << popup;
    ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothSizes, HelpWindows,
                         ::testing::Values(InterfaceCase{"English640", "ANG", ""},
                                           InterfaceCase{"French1024", "FRA", "1024x768x8"}),
                         InterfaceCaseName);

}  // namespace
}  // namespace kestrova::test
