// The presentation's title line in the real program, in both interface
// languages and sizes: each page, the link page among them, shows its own
// title there (its Marketin.ini's Title), drawn on the screen, never the
// screen file's first text.
#include <gtest/gtest.h>

#include <string>

#include "app/main_frame.h"
#include "display/text/text_window_list.h"
#include "reference/presentation_screen.h"
#include "tests/support/interface_cases.h"
#include "tests/support/program_driver.h"
#include "tests/support/sprite_buttons.h"

namespace kestrova::test {
namespace {

constexpr UINT kNext = 10450, kPrev = 10451, kLink = 10453, kTitleWindow = 10455;

struct Titles {
    std::string first, link, second;
};

Titles TitlesOf(const std::string& language) {
    if (language == "FRA") return {"Bienvenue dans Kestrova", "Commander", "Les le\xe7ons"};
    return {"Welcome to Kestrova", "Order", "The lessons"};
}

class PresentationTitle : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(PresentationTitle, EachPageShowsItsOwnTitleOnTheTitleLine) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(InInterface(GetParam()));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandPresentation);
    ASSERT_EQ(run.top_screen(), "CMarketing");
    CMarketing* pages = run.top<CMarketing>();
    ASSERT_NE(pages, nullptr);
    HWND title = nullptr;
    for (INT_PTR i = 0; i < pages->GetTextWindows().GetCount(); ++i)
        if (CFenTexte* t = pages->GetTextWindows().GetAt(i); t && t->m_hWnd && t->GetDlgCtrlID() == kTitleWindow)
            title = t->m_hWnd;
    ASSERT_NE(title, nullptr) << "the screen has no title window";
    RECT place{};
    ::GetWindowRect(title, &place);

    // What the title line shows now: its text, with ink on the screen.
    auto shown = [&] {
        for (const display::DrawnText& d : run.probe().drawn_texts()) {
            if (!EqualRect(&d.box, &place)) continue;
            size_t ink = 0;
            for (const auto& piece : d.pieces) ink += piece.pixels.size();
            return ink > 0 ? d.text : "(" + d.text + " with no ink)";
        }
        return std::string("(nothing)");
    };
    auto press = [&](UINT command) {
        // A moment apart: two clicks at once on one place are a double click.
        ASSERT_TRUE(run.probe().advance(1000));
        const CRect r = ButtonOnScreen(pages, command);
        ASSERT_FALSE(r.IsRectEmpty()) << command;
        ASSERT_TRUE(run.probe().click(r.left + 8, r.CenterPoint().y));
    };
    const Titles titles = TitlesOf(GetParam().language);
    EXPECT_EQ(shown(), titles.first) << "page 1";
    press(kLink);
    EXPECT_EQ(pages->m_bLinkPage, 1u);
    EXPECT_EQ(shown(), titles.link) << "the link page";
    press(kPrev);
    press(kNext);
    EXPECT_EQ(pages->m_nCurrentPage, 2u);
    EXPECT_EQ(shown(), titles.second) << "page 2";
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryInterface, PresentationTitle, EveryInterface(), InterfaceCaseName);

}  // namespace
}  // namespace kestrova::test
