// The help viewer's Index of a long help file as a student pages through
// it with Page Down from the help screen's Index button: every keyword
// shows, once and in the list's order, from the first page to the last, and
// Page Down stops at the list's end; Home comes back to its top. The window
// lays out only what comes into sight, so what it shows must stay the
// whole list in its order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "platform/afx/help.h"
#include "reference/help_screen.h"
#include "reference/help_viewer.h"
#include "reference/help_window.h"
#include "tests/support/interface_cases.h"
#include "tests/support/program_driver.h"
#include "tests/support/sprite_buttons.h"

namespace kestrova::test {
namespace {

constexpr UINT kIndexButton = 5027;
constexpr int kTopics = 400;

// The program's English help file with topics enough for many pages of
// keywords, some of them long enough to take two lines.
void WriteLongHelp(const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary);
    out << "KESTROVA HELP 1\n#contents Contents\nThe topics.\n\n";
    for (int i = 0; i < kTopics; ++i) {
        out << "#" << 5000 + i << " Topic " << i << "\nkeywords: word " << 1000 + i;
        if (i % 7 == 0) out << "; a longer keyword of many words that takes more than one line " << 1000 + i;
        out << "\nText of topic " << i << ".\n\n";
    }
}

class HelpIndex : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(HelpIndex, ShowsEveryKeywordInItsOrderPageByPage) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(InInterface(GetParam(), [](ProgramRun& r) { WriteLongHelp(r.program() / "ANG.HLP"); }));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    auto* viewer = dynamic_cast<reference::HelpViewer*>(&afx::GetHelpHost());
    ASSERT_NE(viewer, nullptr);
    run.probe().post_command(kCommandHelpScreen);
    ASSERT_TRUE(run.probe().wait_idle());
    auto* help = run.top<CVueSprite>();
    ASSERT_EQ(run.top_screen(), "CVueHelp");
    const CRect index = ButtonOnScreen(help, kIndexButton);
    ASSERT_FALSE(index.IsRectEmpty());
    ASSERT_TRUE(run.probe().click(index.CenterPoint().x, index.CenterPoint().y));
    ASSERT_EQ(viewer->page().kind, reference::HelpPageKind::Keywords);
    reference::HelpWindow* window = viewer->window();
    ASSERT_TRUE(window && window->IsShown());
    std::vector<std::string> expected;
    for (const reference::HelpParagraph& p : viewer->page().paragraphs)
        expected.push_back(p.jump && !p.jump->text.empty() ? p.jump->text : p.text);
    ASSERT_GT(expected.size(), static_cast<size_t>(kTopics));

    // The texts drawn in the window, top to bottom (a keyword's lines as
    // they lie), then joined into the keywords they are lines of.
    RECT box{};
    ::GetWindowRect(window->m_hWnd, &box);
    auto shownLines = [&] {
        std::multimap<int, std::string> byTop;
        for (const display::DrawnText& d : run.probe().drawn_texts()) {
            if (d.pieces.empty() || d.box.top < box.top || d.box.bottom > box.bottom) continue;
            if (d.box.left < box.left || d.box.right > box.right) continue;
            byTop.emplace(d.box.top, d.text);
        }
        std::vector<std::string> lines;
        for (const auto& [top, text] : byTop) lines.push_back(text);
        return lines;
    };
    std::vector<std::string> seen;  // every line, each page's once
    std::vector<std::string> previous;
    int pages = 0;
    for (int last = -1; window->GetScroll() != last && pages < 400; ++pages) {
        last = window->GetScroll();
        std::vector<std::string> lines = shownLines();
        ASSERT_FALSE(lines.empty()) << "page " << pages;
        // Page Down keeps a line of the page before in sight: what the two
        // pages share is taken once.
        size_t shared = 0;
        for (size_t n = std::min(previous.size(), lines.size()); n > 0 && shared == 0; --n)
            if (std::equal(lines.begin(), lines.begin() + static_cast<long>(n), previous.end() - static_cast<long>(n)))
                shared = n;
        seen.insert(seen.end(), lines.begin() + static_cast<long>(shared), lines.end());
        previous = lines;
        ASSERT_TRUE(run.probe().press_key(VK_NEXT));
    }
    ASSERT_GT(pages, 10);
    // The title, then each keyword's lines in the list's order.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), viewer->page().title);
    std::string joined, wanted;
    for (size_t i = 1; i < seen.size(); ++i) joined += seen[i] + " ";
    for (const std::string& k : expected) wanted += k + " ";
    EXPECT_EQ(joined, wanted);
    ASSERT_TRUE(run.probe().press_key(VK_HOME));
    EXPECT_EQ(window->GetScroll(), 0);
    EXPECT_EQ(shownLines().front(), viewer->page().title);
    ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothSizes, HelpIndex,
                         ::testing::Values(InterfaceCase{"English640", "ANG", ""},
                                           InterfaceCase{"English1024", "ANG", "1024x768x8"}),
                         InterfaceCaseName);

}  // namespace
}  // namespace kestrova::test
