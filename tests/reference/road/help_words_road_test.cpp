// The help viewer's own words as a student meets them on the help screen,
// in either interface language: the keyword list's heading, the page
// naming a topic the help file lacks, and the pages of a help file that is
// damaged or gone, which say what start-up says of such a file with the
// interface library's texts. In French every one of them read English.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "core/config/interface_texts.h"
#include "display/widgets/information.h"
#include "lessons/register_lessons.h"
#include "platform/afx/app.h"
#include "platform/afx/help.h"
#include "platform/fs/windows_path.h"
#include "reference/help_screen.h"
#include "reference/help_viewer.h"
#include "reference/register_options.h"
#include "reference/register_reference.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"
#include "tests/support/sprite_buttons.h"

namespace kestrova::test {
namespace {

constexpr UINT kHelpScreen = 5010, kKeywords = 5027, kGlossaryTopic = 5007;

// What the viewer says in an interface language (code page 1252).
struct Words {
    const char* language;
    const char* keywords;
    const char* topicMissing;
    const char* fileUnusable;
};
void PrintTo(const Words& w, std::ostream* out) { *out << w.language; }

// Whether the screen shows that text drawn whole as one line (the help
// window's titles).
bool Drawn(ProgramRun& run, const std::string& text) {
    for (const display::DrawnText& d : run.probe().drawn_texts())
        if (d.text == text && !d.pieces.empty()) return true;
    return false;
}

class HelpViewerWords : public ::testing::TestWithParam<Words> {};

TEST_P(HelpViewerWords, AreInTheInterfaceLanguage) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    reference::RegisterOptionsClasses();
    reference::RegisterReferenceClasses();
    const Words& words = GetParam();
    ProgramRun run(InInterfaceLanguage(words.language));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    auto* viewer = dynamic_cast<reference::HelpViewer*>(&afx::GetHelpHost());
    ASSERT_NE(viewer, nullptr) << "start-up installs the help viewer";
    run.probe().post_command(kHelpScreen);
    auto* screen = run.top<CVueHelp>();
    ASSERT_NE(screen, nullptr) << run.top_screen();
    // Named as every message names a path.
    const std::string helpFile = fs::shown_path(std::string(AfxGetApp()->m_pszHelpFilePath));
    const std::filesystem::path file = run.program() / (std::string(words.language) + ".HLP");
    ASSERT_TRUE(std::filesystem::exists(file));
    auto press = [&](UINT command) {
        const CRect r = ButtonOnScreen(screen, command);
        return !r.IsRectEmpty() && run.probe().advance(1000) && run.probe().click(r.CenterPoint().x, r.CenterPoint().y);
    };
    auto firstParagraph = [&] {
        return viewer->page().paragraphs.empty() ? std::string() : viewer->page().paragraphs.front().text;
    };

    // Index: the keywords of the file, under a heading of the viewer's own.
    ASSERT_TRUE(press(kKeywords));
    ASSERT_EQ(viewer->page().kind, reference::HelpPageKind::Keywords);
    EXPECT_FALSE(viewer->page().paragraphs.empty());
    EXPECT_EQ(viewer->page().title, words.keywords);
    EXPECT_TRUE(Drawn(run, words.keywords)) << "the keyword list's heading is on the screen";
    ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));

    // A help file without the glossary's topic.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "KESTROVA HELP 1\n#contents Contents\nNothing more.\n";
    ASSERT_TRUE(press(kGlossaryTopic));
    EXPECT_EQ(viewer->page().title, words.topicMissing);
    EXPECT_TRUE(Drawn(run, words.topicMissing));
    EXPECT_NE(firstParagraph().find("2100"), std::string::npos) << firstParagraph();
    EXPECT_NE(firstParagraph().find(helpFile), std::string::npos) << firstParagraph();
    ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));

    // A damaged help file, then none: start-up's words for a file that
    // cannot be loaded (4748) and one that cannot be found (4718).
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a help file\n#2100 Glossary\n";
    ASSERT_TRUE(press(kGlossaryTopic));
    EXPECT_EQ(viewer->page().title, words.fileUnusable);
    EXPECT_TRUE(Drawn(run, words.fileUnusable));
    EXPECT_EQ(firstParagraph(), CInformation::FormatOne(GetUiText(4748), helpFile.c_str()).GetString());
    ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));

    std::filesystem::remove(file);
    ASSERT_TRUE(press(kGlossaryTopic));
    EXPECT_EQ(viewer->page().title, words.fileUnusable);
    EXPECT_EQ(firstParagraph(), std::string(GetUiText(4718)) + " " + helpFile);
    ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, HelpViewerWords,
                         ::testing::Values(Words{"ANG", "Keywords", "Help topic not found", "Help file unavailable"},
                                           Words{"FRA", "Mots cl\xE9s", "Rubrique d'aide introuvable",
                                                 "Fichier d'aide indisponible"}),
                         [](const ::testing::TestParamInfo<Words>& info) { return std::string(info.param.language); });

}  // namespace
}  // namespace kestrova::test
