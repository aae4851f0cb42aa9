// The box a name the class list cannot hold brings, in the real program: a
// student types "Ann=Lee" into the name box and presses Enter. The box says
// what the name may not hold, in the interface language, and its Help opens
// a topic of that language's help file; with a library made before that
// text it shows the name box's prompt, as it did. The box said only "Your
// name:", and its Help opened "The topic 0 is not in ...".
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/config/interface_texts.h"
#include "display/widgets/information.h"
#include "platform/afx/afx.h"
#include "platform/afx/help.h"
#include "reference/help_file.h"
#include "reference/help_viewer.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"

namespace kestrova::test {
namespace {

struct Library {
    const char* name;
    const char* language;
    bool added;  // the sample's library, with the program's added texts
};
void PrintTo(const Library& l, std::ostream* out) { *out << l.name; }

const Library kLibraries[] = {
    {"English", "ANG", true},
    {"French", "FRA", true},
    {"EnglishMadeBefore", "ANG", false},
};

class RefusedNameBox : public ::testing::TestWithParam<Library> {};

TEST_P(RefusedNameBox, SaysWhyAndItsHelpHasATopic) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const Library& library = GetParam();
    ProgramOptions options = library.added ? InInterfaceLanguage(library.language) : WithoutAddedTexts();
    // The box's Help, pressed as the box is up: the page it opens.
    std::optional<reference::HelpPage> helped;
    UINT refusedId = 0;
    options.answer = [&](const MessageBoxRequest& box) {
        if (box.text_id != 4793 && !helped) {
            refusedId = box.text_id;
            if (auto* viewer = dynamic_cast<reference::HelpViewer*>(&afx::GetHelpHost())) {
                AfxGetApp()->WinHelp(box.help_id, HELP_CONTEXT);
                helped = viewer->page();
                viewer->Close();
            }
        }
        return IDOK;
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Ann=Lee"));
    ASSERT_TRUE(run.probe().wait_idle());

    std::vector<MessageBoxRequest> refused;
    for (const MessageBoxRequest& box : run.boxes())
        if (box.text_id == refusedId) refused.push_back(box);
    ASSERT_EQ(refused.size(), 1u) << "one box for the name";
    const std::string said = CInformation::TextOf(refused[0]).GetString();
    const std::string prompt = GetUiText(4791);
    if (library.added) {
        EXPECT_NE(said, prompt);
        for (const char* refusedPart : {"=", "[", "]", ";"}) EXPECT_NE(said.find(refusedPart), std::string::npos) << said;
    } else {
        EXPECT_EQ(said, prompt);
    }
    // Its Help: a topic the language's help file holds, not the page that
    // names a topic missing.
    ASSERT_TRUE(helped.has_value()) << "the help viewer is not installed";
    reference::HelpFile help;
    ASSERT_TRUE(help.Parse(read_all(run.program() / (std::string(library.language) + ".HLP"))));
    const reference::HelpTopic* topic = help.Find(std::to_string(refused[0].help_id));
    ASSERT_NE(topic, nullptr) << "help id " << refused[0].help_id << " has no topic; the page said "
                              << (helped->paragraphs.empty() ? "" : helped->paragraphs.front().text);
    EXPECT_EQ(helped->title, topic->title);

    // The name box stays up for another name.
    EXPECT_TRUE(run.probe().name_dialog_up());
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Libraries, RefusedNameBox, ::testing::ValuesIn(kLibraries),
                         [](const ::testing::TestParamInfo<Library>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::test
