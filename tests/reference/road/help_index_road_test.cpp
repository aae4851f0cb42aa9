// The help viewer's Index of a long help file as a student pages through
// it with Page Down from the help screen's Index button: every keyword
// shows, once and in the list's order, from the first page to the last, and
// Page Down stops at the list's end; Home comes back to its top. The window
// lays out only what comes into sight, so what it shows must stay the
// whole list in its order.
// The Index as an index, in each interface language and size: keywords in
// alphabetical order (accents and case after the letters, punctuation
// left out), End, the first letters typed, Return opening the selected
// keyword's topic. It used to list the file's order and to answer only
// the wheel, the Page keys, the arrows and Home.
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

// Keywords in a scrambled order (code page 1252), each its own topic
// titled "T-" and the keyword; and the order an index gives them.
const char* const kScrambled[] = {"z\xE8" "bre", "oeil", "\xC9t\xE9", "\xE9" "cole", "eau", "ecole", "\x9C" "uf",
                                  "s'entra\xEEner", "se lever", "Abricot", "abricot", "\xE9lan", "ete", "\xE9t\xE9",
                                  "video"};
std::vector<std::string> IndexOrder() {
    std::vector<std::string> order = {"abricot", "Abricot", "eau", "ecole", "\xE9" "cole", "\xE9lan", "ete",
                                      "\xE9t\xE9", "\xC9t\xE9", "oeil", "\x9C" "uf", "se lever", "s'entra\xEEner",
                                      "video"};
    for (int i = 100; i < 140; ++i) order.push_back("word " + std::to_string(i));
    order.push_back("z\xE8" "bre");
    return order;
}

void WriteScrambledHelp(const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary);
    out << "KESTROVA HELP 1\n#contents Contents\nThe topics.\n\n";
    std::vector<std::string> words(std::begin(kScrambled), std::end(kScrambled));
    for (int i = 139; i >= 100; --i) words.push_back("word " + std::to_string(i));
    int context = 7000;
    for (const std::string& w : words) out << "#" << context++ << " T-" << w << "\nkeywords: " << w << "\nText.\n\n";
}

class HelpIndexKeys : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(HelpIndexKeys, AreInIndexOrderAndAnswerEndLettersAndReturn) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(InInterface(GetParam(), [](ProgramRun& r) {
        for (const char* file : {"ANG.HLP", "FRA.HLP"}) WriteScrambledHelp(r.program() / file);
    }));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    auto* viewer = dynamic_cast<reference::HelpViewer*>(&afx::GetHelpHost());
    ASSERT_NE(viewer, nullptr);
    run.probe().post_command(kCommandHelpScreen);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_EQ(run.top_screen(), "CVueHelp");
    const CRect index = ButtonOnScreen(run.top<CVueSprite>(), kIndexButton);
    ASSERT_FALSE(index.IsRectEmpty());
    ASSERT_TRUE(run.probe().click(index.CenterPoint().x, index.CenterPoint().y));
    ASSERT_EQ(viewer->page().kind, reference::HelpPageKind::Keywords);
    reference::HelpWindow* window = viewer->window();
    ASSERT_TRUE(window && window->IsShown());
    std::vector<std::string> listed;
    for (const reference::HelpParagraph& p : viewer->page().paragraphs) listed.push_back(p.text);
    const std::vector<std::string> order = IndexOrder();
    ASSERT_EQ(listed, order);

    // The selected keyword, as the window draws it.
    RECT box{};
    ::GetWindowRect(window->m_hWnd, &box);
    auto drawn = [&](const std::string& word) {
        for (const display::DrawnText& d : run.probe().drawn_texts())
            if (d.text == word && d.box.top >= box.top && d.box.bottom <= box.bottom) return true;
        return false;
    };
    auto selected = [&] { return listed.at(window->GetSelected()); };
    EXPECT_EQ(selected(), "abricot");

    ASSERT_TRUE(run.probe().press_key(VK_END));
    EXPECT_EQ(selected(), order.back());
    EXPECT_GT(window->GetScroll(), 0);
    EXPECT_TRUE(drawn(order.back())) << "the last keyword is not in sight";
    ASSERT_TRUE(run.probe().press_key(VK_HOME));
    EXPECT_EQ(selected(), "abricot");
    EXPECT_EQ(window->GetScroll(), 0);

    // First letters, without their accents or punctuation; a pause starts
    // a new word; a prefix no keyword has leaves the selection.
    struct Typed {
        const char* text;
        const char* selects;
    };
    const Typed typed[] = {{"ec", "ecole"},          {"\xE9l", "\xE9lan"},     {"sen", "s'entra\xEEner"},
                           {"se", "se lever"},        {"z", "z\xE8" "bre"},     {"wor", "word 100"},
                           {"word 13", "word 130"},   {"Ete", "ete"},          {"q", "ete"}};
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.text);
        ASSERT_TRUE(run.probe().advance(1500));
        ASSERT_TRUE(run.probe().type_text(t.text));
        EXPECT_EQ(selected(), t.selects);
        EXPECT_TRUE(drawn(t.selects)) << "the selected keyword is not in sight";
    }
    ASSERT_TRUE(run.probe().advance(1500));
    ASSERT_TRUE(run.probe().type_text("vi"));
    ASSERT_TRUE(run.probe().press_key(VK_DOWN));
    EXPECT_EQ(selected(), "word 100");
    ASSERT_TRUE(run.probe().press_key(VK_UP));
    ASSERT_TRUE(run.probe().press_key(VK_UP));
    EXPECT_EQ(selected(), "s'entra\xEEner");
    ASSERT_TRUE(run.probe().press_key(VK_NEXT));
    const std::size_t paged = window->GetSelected();
    EXPECT_GT(paged, 13u + 3u);
    EXPECT_TRUE(drawn(selected()));
    ASSERT_TRUE(run.probe().press_key(VK_PRIOR));
    EXPECT_LT(window->GetSelected(), paged);

    // Return opens the selected keyword's topic, as a click on it does.
    ASSERT_TRUE(run.probe().advance(1500));
    ASSERT_TRUE(run.probe().type_text("\xE9t"));
    ASSERT_EQ(selected(), "ete");
    ASSERT_TRUE(run.probe().press_key(VK_DOWN));
    ASSERT_TRUE(run.probe().press_key(VK_RETURN));
    EXPECT_EQ(viewer->page().kind, reference::HelpPageKind::Window);
    EXPECT_EQ(viewer->page().title, "T-\xE9t\xE9");
    EXPECT_TRUE(window->IsShown());
    ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryInterface, HelpIndexKeys, EveryInterface(), InterfaceCaseName);

INSTANTIATE_TEST_SUITE_P(BothSizes, HelpIndex,
                         ::testing::Values(InterfaceCase{"English640", "ANG", ""},
                                           InterfaceCase{"English1024", "ANG", "1024x768x8"}),
                         InterfaceCaseName);

}  // namespace
}  // namespace kestrova::test
