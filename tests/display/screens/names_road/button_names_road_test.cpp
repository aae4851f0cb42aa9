// The names written beside or under buttons, through the running program in
// both interface languages and at both sizes. The sample's button pictures
// span their names (the name's text shows through them), so the cursor on
// a name gives its button the hover look, a press there the pressed look,
// and the release does what the button does (the exercise and options
// tabs, Options' OK, the video's Pause, a task bar button). A screen file's
// text is no part of a button by itself: one that shows a button's tooltip
// text, beside it or far from it, answers no click.
// The video's Pause keeps its own name while the film is paused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <memory>
#include <string>

#include "app/main_frame.h"
#include "core/config/interface_texts.h"
#include "display/screens/sprite_button.h"
#include "display/screens/tab_screen.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "lessons/register_lessons.h"
#include "lessons/video_screen.h"
#include "reference/register_options.h"
#include "tests/support/changed_screens.h"
#include "tests/support/program_driver.h"
#include "tests/support/sample_walks.h"
#include "tests/support/sprite_buttons.h"

namespace kestrova::test {
namespace {

constexpr UINT kHome = 3785, kExercises = 3791, kOptions = 3795, kVideo = 3792, kResults = 3794;
constexpr UINT kOk = 10365, kCancel = 10366, kPause = 1802;

std::string Text(UINT id) {
    CString text;
    LoadUiText(text, id);
    return std::string(text.GetString());
}

class ButtonNames : public ::testing::TestWithParam<SampleWalk> {
protected:
    void SetUp() override {
        lessons::RegisterLessonClasses();
        reference::RegisterOptionsClasses();
    }
    void Start() {
        run_ = std::make_unique<ProgramRun>(GetParam().options());
        ASSERT_TRUE(run_->start());
        ASSERT_TRUE(run_->enter_name());
    }
    app::ProgramProbe& probe() { return run_->probe(); }
    void Open(UINT command) {
        probe().post_command(kHome);
        probe().post_command(command);
        probe().advance(300);
    }

    // The middle of the name shown for a button: the shown text reading as
    // its tooltip (or as the text `nameId`), the nearest one to its picture
    // when several do. False when none shows.
    bool NameOf(CVueSprite* screen, UINT command, POINT* at, UINT nameId = 0) {
        const CBoutonDeSprite* button = screen ? screen->FindButton(command) : nullptr;
        if (!button) return false;
        const std::string name = Text(nameId ? nameId : button->m_nTextId);
        const CRect picture = ButtonOnScreen(screen, command);
        long nearest = -1;
        for (const display::ShownText& t : probe().shown_texts()) {
            if (t.text != name || t.boxes.empty()) continue;
            const CRect first(t.boxes.front());
            const long gap = std::abs(first.CenterPoint().x - picture.CenterPoint().x) +
                             std::abs(first.CenterPoint().y - picture.CenterPoint().y);
            if (nearest >= 0 && gap >= nearest) continue;
            nearest = gap;
            *at = POINT{first.CenterPoint().x, first.CenterPoint().y};
        }
        return nearest >= 0;
    }

    // The cursor onto the button's name, pressed and released there: the
    // button's looks follow on the way. The button is looked up again at
    // each step: a screen may make its buttons anew.
    void PressName(CVueSprite* screen, UINT command, UINT nameId = 0) {
        SCOPED_TRACE("the name of " + std::to_string(command));
        POINT at{};
        ASSERT_TRUE(NameOf(screen, command, &at, nameId));
        ASSERT_TRUE(probe().move(at.x, at.y));
        ASSERT_TRUE(probe().advance(200));  // the hover timer's look
        EXPECT_EQ(screen->FindButton(command)->GetState(), CBoutonDeSprite::kFocus) << "hovered";
        ASSERT_TRUE(probe().press(at.x, at.y));
        if (screen->FindButton(command)->IsPushButton()) {
            EXPECT_EQ(screen->FindButton(command)->GetState(), CBoutonDeSprite::kDown) << "pressed";
        }
        ASSERT_TRUE(probe().release(at.x, at.y));
        ASSERT_TRUE(probe().advance(100));
    }

    std::unique_ptr<ProgramRun> run_;
};

TEST_P(ButtonNames, ANameIsPartOfItsButton) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    Start();

    // The exercise tabs, each chosen by its name, the first one last.
    Open(kExercises);
    auto* exercises = run_->top<CVueAOnglet>();
    ASSERT_NE(exercises, nullptr) << run_->top_screen();
    const UINT tabs[] = {3799, 3800, 3801, 3802, 3804, 3806, 3808, 3798};
    for (UINT tab : tabs) {
        PressName(exercises, tab);
        ASSERT_EQ(run_->top_screen(), "CExercice");
        EXPECT_EQ(exercises->FindButton(tab)->m_nVariant, 2) << tab << " looks chosen";
        EXPECT_EQ(exercises->GetCurrentTab(), static_cast<int>(tab - tabs[7])) << tab;
    }

    // The options tabs, then OK by its name, which leaves the options.
    Open(kOptions);
    auto* options = run_->top<CVueAOnglet>();
    ASSERT_NE(options, nullptr) << run_->top_screen();
    for (UINT tab : {10285u, 10286u, 10287u}) {
        PressName(options, tab);
        EXPECT_EQ(options->GetCurrentTab(), static_cast<int>(tab - 10285)) << tab;
    }
    PressName(options, kOk);
    EXPECT_EQ(run_->top_screen(), "CPravettoView");

    // The video's Pause by its name: paused, it keeps its own tooltip
    // (and so its name); that name plays again.
    Open(kVideo);
    auto* video = run_->top<CVueVideo>();
    ASSERT_NE(video, nullptr) << run_->top_screen();
    const UINT pauseName = video->FindButton(kPause)->m_nTextId;
    PressName(video, kPause, pauseName);
    EXPECT_TRUE(video->IsPaused());
    EXPECT_EQ(video->FindButton(kPause)->m_nTextId, pauseName);
    ASSERT_TRUE(probe().advance(1000));  // a click of its own, not a double click
    PressName(video, kPause, pauseName);
    EXPECT_FALSE(video->IsPaused());

    // A task bar button by the name under its icon (from the exercises:
    // home has no task bar).
    Open(kExercises);
    CWnd* bar = run_->top_view() ? &dynamic_cast<CMainFrame*>(AfxGetMainWnd())->GetTaskBar() : nullptr;
    ASSERT_NE(bar, nullptr);
    CWnd* results = bar->GetDlgItem(static_cast<int>(kResults));
    ASSERT_NE(results, nullptr);
    CRect r;
    results->GetWindowRect(&r);
    ASSERT_TRUE(probe().move(r.CenterPoint().x, r.bottom - 6));
    ASSERT_TRUE(probe().click(r.CenterPoint().x, r.bottom - 6));
    EXPECT_EQ(run_->top_screen(), "CDialogueStatistiques");
    EXPECT_EQ(run_->close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sample, ButtonNames, SampleWalks(), SampleWalkName);

// The options' screen file made with plain button pictures, as a file that
// never learnt of names: OK's picture no longer spans its name beside it,
// and Cancel's name stands far from it (in the free column left of the
// tabs), alone.
constexpr UINT kFarName = 3845;
void WriteOptionsWithTextsBesideAndFar(ProgramRun& run) {
    WriteChangedScreen(run, "Opt", [](nlohmann::json& screen) {
        for (auto& button : screen["buttons"]) button["look"].erase("name");
        auto& texts = screen["texts"];
        for (auto it = texts.begin(); it != texts.end();)
            it = (*it)["text"] == 5013 ? texts.erase(it) : it + 1;
        texts.push_back({{"id", kFarName}, {"text", 5013}, {"rect", {2, 200, 38, 220}}, {"align", 1}});
    });
}

// The middle of the first word of a screen's text window, on the display.
CPoint FirstWordCentre(CVueSprite* screen, UINT id) {
    CListeFenTexte& texts = screen->GetTextWindows();
    for (INT_PTR i = 0; i < texts.GetCount(); ++i) {
        CFenTexte* w = texts.GetAt(i);
        if (!w || !w->m_hWnd || static_cast<UINT>(w->GetDlgCtrlID()) != id || w->m_Lignes.GetSize() == 0 ||
            w->m_Lignes[0].m_Mots.GetSize() == 0)
            continue;
        const auto& word = w->m_Lignes[0].m_Mots[0];
        CPoint at(word.m_nX + word.m_nWidth / 2, w->m_Lignes[0].m_nTop + w->GetLineHeight() / 2);
        w->ClientToScreen(&at);
        return at;
    }
    ADD_FAILURE() << "no text window " << id << " with a word";
    return CPoint(-1, -1);
}

TEST(ScreenTexts, ATextShowingAButtonsTooltipIsNoPartOfIt) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramOptions options;
    options.prepare = WriteOptionsWithTextsBesideAndFar;
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    run.probe().post_command(kOptions);
    auto* screen = run.top<CVueAOnglet>();
    ASSERT_NE(screen, nullptr) << run.top_screen();
    // OK's text beside it, then Cancel's far from it: the cursor on their
    // words hovers neither, a click there does nothing.
    for (const auto& [button, text] : {std::pair{kOk, 3844u}, std::pair{kCancel, kFarName}}) {
        SCOPED_TRACE(text);
        const CPoint at = FirstWordCentre(screen, text);
        ASSERT_TRUE(run.probe().move(at.x, at.y));
        ASSERT_TRUE(run.probe().advance(200));
        EXPECT_EQ(screen->FindButton(button)->GetState(), CBoutonDeSprite::kUp);
        ASSERT_TRUE(run.probe().click(at.x, at.y));
        ASSERT_TRUE(run.probe().advance(100));
        EXPECT_EQ(run.top_screen(), "CVueOptions");
    }
    // OK's picture still leaves the options.
    const CPoint ok = ButtonOnScreen(screen, kOk).CenterPoint();
    ASSERT_TRUE(run.probe().move(ok.x, ok.y));
    ASSERT_TRUE(run.probe().click(ok.x, ok.y));
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
