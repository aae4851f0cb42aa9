// The help file a student's help names, in either interface language, when
// the program folder's help files are gone, damaged or lack the topic
// asked for: start-up's box and every help page (the task bar's Help, the
// help screen's topic and Index) name the file in the machine's own form,
// and the one missing is the one start-up named. Every page named a file
// on a drive that exists nowhere ("K:\kestrova.HLP" when none was there,
// "K:\ANG.HLP" otherwise).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/main_frame.h"
#include "core/config/interface_texts.h"
#include "display/screens/screen_base.h"
#include "display/widgets/information.h"
#include "lessons/register_lessons.h"
#include "platform/afx/help.h"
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
constexpr UINT kHome = 3785, kPronunciation = 3790;

enum class Broken { Missing, Damaged, WithoutTopics };

using PathCase = std::tuple<const char*, Broken>;

const char* NameOf(Broken b) {
    const char* names[] = {"Missing", "Damaged", "WithoutTopics"};
    return names[static_cast<int>(b)];
}
void PrintTo(Broken b, std::ostream* out) { *out << NameOf(b); }

std::string CaseName(const ::testing::TestParamInfo<PathCase>& info) {
    return std::string(std::get<0>(info.param)) + NameOf(std::get<1>(info.param));
}

class HelpFilePaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(HelpFilePaths, AreTheFileStartUpNamedInTheMachinesForm) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    reference::RegisterOptionsClasses();
    reference::RegisterReferenceClasses();
    const std::string language = std::get<0>(GetParam());
    const Broken broken = std::get<1>(GetParam());
    ProgramOptions options = InInterfaceLanguage(language);
    options.prepare = [language, broken, prepare = options.prepare](ProgramRun& run) {
        prepare(run);
        for (const auto& entry : std::filesystem::directory_iterator(run.program())) {
            std::string extension = entry.path().extension().string();
            for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (extension != ".HLP") continue;
            const std::filesystem::path file = entry.path();
            std::filesystem::remove(file);
            if (broken == Broken::Damaged) std::ofstream(file, std::ios::binary) << "not a help file\n#2100 Glossary\n";
            if (broken == Broken::WithoutTopics)
                std::ofstream(file, std::ios::binary) << "KESTROVA HELP 1\n#contents Contents\nNothing more.\n";
        }
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    // The file start-up looks for first, in the machine's form.
    const std::string named = (run.program() / (language + ".HLP")).string();
    const std::string missing = std::string(GetUiText(4718)) + " " + named;
    if (broken == Broken::Missing) {
        int naming = 0;
        for (const MessageBoxRequest& box : run.boxes())
            if (box.text_id == 4718 && box.text == " " + named) ++naming;
        EXPECT_EQ(naming, 1) << "start-up's box (4718) names " << named;
    } else {
        EXPECT_EQ(run.boxes_saying(".HLP"), 0);
    }
    ASSERT_TRUE(run.enter_name("Anna"));
    auto* viewer = dynamic_cast<reference::HelpViewer*>(&afx::GetHelpHost());
    ASSERT_NE(viewer, nullptr) << "start-up installs the help viewer";

    // What each page says of the file.
    std::string expected;
    switch (broken) {
        case Broken::Missing: expected = missing; break;
        case Broken::Damaged: expected = CInformation::FormatOne(GetUiText(4748), named.c_str()).GetString(); break;
        case Broken::WithoutTopics: expected = named; break;
    }
    auto said = [&] {
        return viewer->page().paragraphs.empty() ? std::string() : viewer->page().paragraphs.front().text;
    };
    auto check = [&](const char* where, bool topicAsked) {
        SCOPED_TRACE(where);
        const std::string text = said();
        if (broken == Broken::WithoutTopics) {
            if (!topicAsked) return;  // the Index of a file without keywords: an empty list
            EXPECT_NE(text.find(expected), std::string::npos) << text;
        } else {
            EXPECT_EQ(text, expected);
        }
        EXPECT_EQ(text.find('\\'), std::string::npos) << text;
        EXPECT_EQ(text.find("kestrova"), std::string::npos) << text;
        EXPECT_TRUE(run.probe().press_key(VK_ESCAPE));
    };
    auto pressAt = [&](CPoint p) { return run.probe().advance(1000) && run.probe().click(p.x, p.y); };

    // The task bar's Help on the pronunciation choice screen.
    run.probe().post_command(kHome);
    run.probe().post_command(kPronunciation);
    ASSERT_EQ(run.top_screen(), "CVueChoixPronon");
    const HWND bar = ::GetDlgItem(run.probe().main_window(), kTaskBarId);
    const HWND help = bar ? ::GetDlgItem(bar, ID_FRAME_HELP) : nullptr;
    ASSERT_NE(help, nullptr);
    RECT r{};
    ::GetWindowRect(help, &r);
    ASSERT_TRUE(pressAt(CRect(r).CenterPoint()));
    check("the task bar's Help", true);

    // The help screen's glossary topic and its Index.
    run.probe().post_command(kHelpScreen);
    auto* screen = run.top<CVueHelp>();
    ASSERT_NE(screen, nullptr) << run.top_screen();
    for (const auto& [command, where, topic] :
         {std::tuple{kGlossaryTopic, "the help screen's glossary", true}, std::tuple{kKeywords, "the Index", false}}) {
        const CRect button = ButtonOnScreen(screen, command);
        ASSERT_FALSE(button.IsRectEmpty()) << where;
        ASSERT_TRUE(pressAt(button.CenterPoint()));
        check(where, topic);
    }
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, HelpFilePaths,
                         ::testing::Combine(::testing::Values("ANG", "FRA"),
                                            ::testing::Values(Broken::Missing, Broken::Damaged,
                                                              Broken::WithoutTopics)),
                         CaseName);

}  // namespace
}  // namespace kestrova::test
