// The options' two voice switches in the running program: the dialogues
// page's (voice answers in dialogues) and the recognition page's (voice in
// exercises) are two settings, and their labels must not read alike. The
// sample's named buttons (the options' tabs among them) show their names
// beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/config/interface_texts.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_screen.h"
#include "display/text/text_window_list.h"
#include "lessons/register_lessons.h"
#include "reference/course_choice_screen.h"
#include "reference/options_screen.h"
#include "reference/register_options.h"
#include "reference/register_reference.h"
#include "tests/support/changed_screens.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"
#include "tests/support/shown_words.h"
#include "tests/support/step_report.h"

namespace kestrova::test {
namespace {

constexpr UINT kCommandOptions = 3795;
constexpr UINT kCommandRecognitionTab = 10285;

// A pixel far from the page's cream.
bool far_from_cream(uint32_t c) { return (c >> 16 & 255) + (c >> 8 & 255) + (c & 255) < 450; }

// The ink of a label's row of the page: each pixel far from the cream, as
// one string, so that two labels compare.
std::string ink(const display::RgbFrame& f, int left, int top, int right, int bottom) {
    std::string out;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) out += far_from_cream(f.at(x, y)) ? '#' : '.';
    return out;
}

class OptionsVoiceLabels : public ::testing::TestWithParam<const char*> {};

TEST_P(OptionsVoiceLabels, NameTheirOwnSettings) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramRun run(InInterfaceLanguage(GetParam()));
    // From home the options open on the dialogues page; its voice switch's
    // label stands at (130, 42) - (400, 60) of the 640 x 480 page, the
    // recognition page's 20 rows lower (under the page's heading).
    ASSERT_EQ(StartOnScreen(run, kCommandOptions), "CVueOptions");
    const std::string dialogues = ink(run.probe().screenshot(), 130, 42, 400, 60);
    run.probe().post_command(kCommandRecognitionTab);
    const std::string recognition = ink(run.probe().screenshot(), 130, 62, 400, 80);
    EXPECT_NE(dialogues.find('#'), std::string::npos) << "no label on the dialogues page";
    EXPECT_NE(recognition.find('#'), std::string::npos) << "no label on the recognition page";
    EXPECT_NE(dialogues, recognition) << "both switches read alike";
    EXPECT_EQ(run.close(), 0);
}

// With a library made before the dialogues' own voice text, the dialogues'
// switch says the recognition page's 10367 too, rather than nothing.
TEST(OptionsVoiceLabelsWithoutAddedTexts, BothSayTheExercisesText) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramRun run(WithoutAddedTexts());
    ASSERT_EQ(StartOnScreen(run, kCommandOptions), "CVueOptions");
    const std::string dialogues = ink(run.probe().screenshot(), 130, 42, 400, 60);
    run.probe().post_command(kCommandRecognitionTab);
    const std::string recognition = ink(run.probe().screenshot(), 130, 62, 400, 80);
    EXPECT_NE(dialogues.find('#'), std::string::npos) << "no label on the dialogues page";
    EXPECT_EQ(dialogues, recognition);
    EXPECT_EQ(run.close(), 0);
}

// A sample screen and the buttons on it that show their names beside them:
// each button's command and the text of its name (its tooltip's).
struct NamedButtons {
    const char* name;
    std::vector<UINT> commands;  // frame commands that lead there from home
    std::vector<std::pair<UINT, UINT>> buttons;
};
void PrintTo(const NamedButtons& c, std::ostream* out) { *out << c.name; }

const NamedButtons kNamedButtons[] = {
    {"Options", {3795}, {{10285, 10307}, {10286, 10303}, {10287, 5004}, {10366, 5013}, {10365, 5112}}},
    {"Video", {3792}, {{1801, 5089}, {1802, 5091}, {1800, 5090}, {1803, 5092}}},
    {"PronunciationChoice", {3790}, {{1180, 4257}, {1181, 4258}, {1182, 5087}, {1187, 5088}}},
    {"SlideShow", {3787, 3787}, {{2150, 5089}, {2151, 5090}}},
    {"CourseChoice", {3786}, {{10462, 5093}}},
    {"Reference", {3789}, {{2111, 5157}, {2110, 5156}}},
    {"Results", {3794}, {{3130, 5097}, {3131, 5098}}},
    {"Dialogue", {3787}, {{1053, 5089}, {1052, 5090}, {1056, 5091}, {1071, 5010}}},
    {"VideoQuestions", {3792, 3902}, {{1434, 5089}, {1291, 5094}, {1292, 5096}, {1433, 5090}, {1810, 5008}}},
};

class SampleButtonNames : public ::testing::TestWithParam<std::tuple<const char*, NamedButtons>> {};

// Each button's picture spans a text window holding its name whole, and
// that name's ink is on the screen: the name is part of the button's press
// area. These buttons were bare pictures (the options' tabs coloured strips
// in a column too narrow for a name, the video questions' row too full for
// names).
TEST_P(SampleButtonNames, EachButtonShowsItsNameBesideIt) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    reference::RegisterReferenceClasses();
    lessons::RegisterLessonClasses();
    const auto& [language, c] = GetParam();
    ProgramRun run(InInterfaceLanguage(language));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    for (UINT command : c.commands) run.probe().post_command(command);
    auto* top = dynamic_cast<CVueSprite*>(run.top());
    ASSERT_NE(top, nullptr);
    const display::RgbFrame shot = run.probe().screenshot();
    for (const auto& [command, text] : c.buttons) {
        SCOPED_TRACE(command);
        CVueSprite* screen = top;
        CSprite* sprite = screen->FindSprite(command);
        ASSERT_NE(sprite, nullptr) << "on " << run.top_screen();
        CRect button;
        sprite->GetRect(&button, FALSE);
        CString name;
        g_TexteLangue.GetText(text, &name);
        std::string want = name.GetString();
        std::erase(want, ' ');
        CFenTexte* label = nullptr;
        CListeFenTexte& texts = screen->GetTextWindows();
        for (INT_PTR i = 0; i < texts.GetCount(); ++i) {
            CFenTexte* w = texts.GetAt(i);
            CRect inside;
            if (w && w->m_hWnd && inside.IntersectRect(button, w->GetRectInParent()) &&
                inside == w->GetRectInParent() && Squeezed(w) == want)
                label = w;
        }
        ASSERT_NE(label, nullptr) << "no text of its name on the button's picture";
        const CPoint middle = label->GetRectInParent().CenterPoint();
        EXPECT_TRUE(sprite->HitTest(middle.x, middle.y, FALSE)) << "the name is not part of the press area";
        // Whole inside its box, not cut at its right edge.
        int right = 0;
        for (INT_PTR l = 0; l < label->m_Lignes.GetSize(); ++l)
            for (INT_PTR k = 0; k < label->m_Lignes[l].m_Mots.GetSize(); ++k) {
                const auto& word = label->m_Lignes[l].m_Mots[k];
                right = std::max(right, static_cast<int>(word.m_nX + word.m_nWidth));
            }
        EXPECT_LE(right, label->GetRectInParent().Width()) << "the name runs out of its box";
        CRect r = label->GetRectInParent();
        screen->ClientToScreen(&r);
        EXPECT_TRUE(HasInk(shot, r, far_from_cream)) << "its name is not drawn";
    }
    EXPECT_EQ(run.close(), 0);
}

// The task bar's ten buttons (60 x 40 from x 2, one every 64 px, along the
// bottom of the 640 x 480 page) carry their names under their icons, in the
// band y 25 to 40 of each: black ink, dark grey RGB(77, 77, 77) on a
// disabled button (the icons draw neither), in every band,
// none in its two outer columns on each side (the name is not cut), none
// in the icon's part above it.
class TaskBarNames : public ::testing::TestWithParam<const char*> {};

TEST_P(TaskBarNames, EachButtonCarriesItsNameUnderItsIcon) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramOptions options;
    const std::string language = GetParam();
    options.prepare = [language](ProgramRun&) { ProgramRun::write_setting("MAIN", "StudentLang", language); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandOptions);
    ASSERT_EQ(run.top_screen(), "CVueOptions");
    const display::RgbFrame shot = run.probe().screenshot();
    ASSERT_EQ(shot.width, 640);
    auto black = [&](int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const uint32_t c = shot.at(x, y) & 0xFFFFFF;
                n += c == 0 || c == 0x4D4D4D;
            }
        return n;
    };
    for (int k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        const int x = 2 + 64 * k, y = 440;
        EXPECT_GT(black(x, y + 25, x + 60, y + 40), 10) << "no name under the icon";
        EXPECT_EQ(black(x, y + 25, x + 2, y + 40) + black(x + 58, y + 25, x + 60, y + 40), 0) << "the name is cut";
        EXPECT_EQ(black(x, y, x + 60, y + 25), 0) << "the name runs into the icon";
    }
    EXPECT_EQ(run.close(), 0);
}

// The course choice when one page holds every course (the sample root has
// two): the page buttons are removed, and nothing else.
CVueXCours* OnePageOfCourses(ProgramRun& run) {
    run.probe().post_command(3786);
    auto* choice = dynamic_cast<CVueXCours*>(run.top());
    if (!choice) {
        ADD_FAILURE() << "the course choice is not up: " << run.top_screen();
        return nullptr;
    }
    EXPECT_LE(choice->m_nTotal, 6);
    EXPECT_EQ(choice->FindButton(10460), nullptr);
    EXPECT_EQ(choice->FindButton(10461), nullptr);
    return choice;
}

// The shown text windows reading as the page buttons' tooltips.
int PageButtonNamesShown(ProgramRun& run) {
    CString next, previous;
    LoadUiText(next, 5156);
    LoadUiText(previous, 5157);
    int shown = 0;
    for (const display::ShownText& t : run.probe().shown_texts())
        shown += t.text == next.GetString() || t.text == previous.GetString();
    return shown;
}

// A course choice file of its own may name its page buttons in text records
// beside them: the records are the screen's texts, which stay when the
// buttons go.
void WriteCourseChoiceNamingThePageButtons(ProgramRun& run) {
    WriteChangedScreen(run, "ChoC", [](nlohmann::json& screen) {
        auto& texts = screen["texts"];
        for (auto it = texts.begin(); it != texts.end();)
            it = (*it)["id"] == 10460 || (*it)["id"] == 10461 ? texts.erase(it) : it + 1;
        texts.push_back({{"id", 10461}, {"text", 5157}, {"rect", {52, 407, 212, 427}}, {"align", 0}});
        texts.push_back({{"id", 10460}, {"text", 5156}, {"rect", {264, 407, 424, 427}}, {"align", 0}});
    });
}

TEST(CoursePageNames, AScreenFilesTextsStayWhenThePageButtonsGo) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramOptions options;
    options.prepare = WriteCourseChoiceNamingThePageButtons;
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_NE(OnePageOfCourses(run), nullptr);
    EXPECT_EQ(PageButtonNamesShown(run), 2);
    EXPECT_EQ(run.close(), 0);
}

// The sample's own file gives its page buttons no name beside them (their
// tooltips name them), so no name is left when they go.
TEST(CoursePageNames, NoneIsLeftInTheSampleWhenOnePageHoldsEveryCourse) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_NE(OnePageOfCourses(run), nullptr);
    EXPECT_EQ(PageButtonNamesShown(run), 0) << "a name stays without its button";
    EXPECT_EQ(run.close(), 0);
}

// The dialogues page's video choice names what each choice does: play with
// the default player, or with a video driver installed on the computer
// (neither plays full screen). Each name on one line inside its box, with
// no text fault in test mode, in both languages at both sizes.
class OptionsVideoChoice : public ::testing::TestWithParam<LanguageAndSize> {};

TEST_P(OptionsVideoChoice, NamesThePlayerEachChoicePlaysWith) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    const bool french = std::string(std::get<0>(GetParam())) == "FRA";
    const std::pair<UINT, std::string> labels[] = {
        {10340, french ? "Lecteur vid\xE9o par d\xE9" "faut" : "Default video player"},
        {10341, french ? "Pilote vid\xE9o install\xE9" : "Installed video driver"},
    };
    ProgramOptions options = InInterfaceLanguage(std::get<0>(GetParam()));
    options.display_mode = std::get<1>(GetParam());
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    // From home the options open on the dialogues page.
    const std::string report = RunSteps(run, {"command 3795", "screen CVueOptions", "shot options.png"});
    auto* screen = run.top<CVueOptions>();
    ASSERT_NE(screen, nullptr) << run.top_screen();
    auto* page = dynamic_cast<CVueOptionsDial*>(screen->GetTab(screen->GetCurrentTab()));
    ASSERT_NE(page, nullptr);
    const std::set<std::string> faults = TextFaults(report);
    for (const auto& [id, words] : labels) {
        SCOPED_TRACE(id);
        CFenTexte* label = ShownWindow(page->GetTextWindows(), id);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(LaidOutWords(label), words);
        EXPECT_EQ(label->m_Lignes.GetSize(), 1);
        for (const std::string& fault : faults) EXPECT_EQ(fault.find(words), std::string::npos) << fault;
    }
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguagesBothSizes, OptionsVideoChoice, BothLanguagesBothSizes(), LanguageAndSizeName);

INSTANTIATE_TEST_SUITE_P(BothLanguages, TaskBarNames, ::testing::Values("ANG", "FRA"),
                         [](const auto& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(BothLanguages, SampleButtonNames,
                         ::testing::Combine(::testing::Values("ANG", "FRA"), ::testing::ValuesIn(kNamedButtons)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(BothLanguages, OptionsVoiceLabels, ::testing::Values("ANG", "FRA"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace kestrova::test
