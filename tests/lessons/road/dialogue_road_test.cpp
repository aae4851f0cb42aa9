// The spoken dialogue through the running program: home, the dialogue
// (3812), question 1 of ANG10001 answered by click (DialogMode 1), the next
// question, Home; the script left in the student's dialogue folder.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/main_frame.h"
#include "display/text/text_window.h"
#include "display/screens/sprite_button.h"
#include "lessons/dialogue.h"
#include "lessons/dialogue_compre.h"
#include "lessons/register_lessons.h"
#include "platform/afx/wnd.h"
#include "platform/registry/app_profile.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/program_driver.h"
#include "tracking/statistics.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
constexpr UINT kCommandDialogue = 3812;

TEST(DialogueRoad, AQuestionAnsweredByClickLeadsOnAndIsStored) {
    lessons::RegisterLessonClasses();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) {
        profile_write_int("Ver40\\EXERCISES", "DialogMode", 1);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandDialogue);
    ASSERT_EQ(run.top_screen(), "CDialogue");
    CDialogue* dialogue = run.top<CDialogue>();
    ASSERT_NE(dialogue, nullptr);
    // The question sound ends; the screen waits for a click.
    ASSERT_TRUE(run.advance_until([&] { return dialogue->Flow().m_step == lessons::kStepAnswer; }))
        << "step " << dialogue->Flow().m_step;
    EXPECT_EQ(dialogue->Flow().m_question, 1);
    EXPECT_FALSE(dialogue->Flow().m_recognition);
    ASSERT_FALSE(dialogue->GetPartTexts().empty());
    CRect part;
    dialogue->GetPartTexts().front()->GetWindowRect(&part);
    ASSERT_TRUE(run.probe().click(part.CenterPoint().x, part.CenterPoint().y));
    ASSERT_TRUE(run.advance_until([&] { return dialogue->Flow().m_question != 1; }));
    const WORD next = dialogue->Flow().m_question;
    EXPECT_NE(next, 0);
    ASSERT_EQ(dialogue->Flow().m_path.size(), 1u);
    const CInfoNoeud node = dialogue->Flow().m_path.front();
    EXPECT_EQ(node.question, 1);
    EXPECT_EQ(node.answer, 1);

    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
    // The script: the course id, no recording (clicks record nothing), the node.
    fs::path script;
    for (const std::string& f : ProgramRun::files_below(run.writable()))
        if (f.ends_with("script.vsk")) script = run.writable() / f;
    ASSERT_FALSE(script.empty());
    std::ifstream in(script, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string("\x08" "ANG10001" "\0\0\0\0" "\x01\0" "\x01\0\x01\0", 19));
}

// PRO LocutionEnable 0: the question is asked without part texts.
TEST(DialogueRoad, WithoutPartTextsTheQuestionHasNone) {
    lessons::RegisterLessonClasses();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) {
        profile_write_int("Ver40\\EXERCISES", "DialogMode", 1);
        profile_write_int("Ver40\\PRO", "LocutionEnable", 0);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandDialogue);
    CDialogue* dialogue = DialogueAwaitingAnswer(run);
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(dialogue->Flow().m_question, 1);
    EXPECT_TRUE(dialogue->GetPartTexts().empty());
    EXPECT_EQ(dialogue->FindButton(CDialogue::kFirstPartButton), nullptr);  // nor their speakers
    EXPECT_NE(dialogue->FindButton(1078), nullptr);
    ASSERT_NE(dialogue->GetQuestionText(), nullptr);
    EXPECT_EQ(run.close(), 0);
}

std::string ReadScript(ProgramRun& run) {
    for (const std::string& f : ProgramRun::files_below(run.writable()))
        if (f.ends_with("script.vsk")) {
            std::ifstream in(run.writable() / f, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    return std::string();
}

// After a stored dialogue, the statistics screen's replay runs it again with
// recognition off, adds no node, and returns to the statistics 3 s after the
// last response; the script is left as it was.
TEST(DialogueRoad, TheStatisticsReplayRunsTheStoredPathAndComesBack) {
    lessons::RegisterLessonClasses();
    (void)RUNTIME_CLASS(CDialogueStatistiques);
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) { profile_write_int("Ver40\\EXERCISES", "DialogMode", 1); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandDialogue);
    CDialogue* dialogue = DialogueAwaitingAnswer(run);
    ASSERT_NE(dialogue, nullptr);
    CRect part;
    dialogue->GetPartTexts().front()->GetWindowRect(&part);
    ASSERT_TRUE(run.probe().click(part.CenterPoint().x, part.CenterPoint().y));
    ASSERT_TRUE(run.advance_until([&] { return dialogue->Flow().m_question != 1; }));
    run.probe().post_command(ID_FRAME_HOME);
    const std::string stored = ReadScript(run);
    ASSERT_FALSE(stored.empty());

    run.probe().post_command(lessons::kCmdStatistics);
    ASSERT_EQ(run.top_screen(), "CDialogueStatistiques");
    run.probe().post_command(CDialogueStatistiques::kCommandReplay);
    ASSERT_EQ(run.top_screen(), "CDialogue");
    CDialogue* replay = run.top<CDialogue>();
    ASSERT_NE(replay, nullptr);
    EXPECT_TRUE(replay->Flow().m_replay);
    EXPECT_FALSE(replay->Flow().m_recognition);
    EXPECT_FALSE(replay->KeepInHistory());
    ASSERT_TRUE(run.advance_until([&] { return run.top_screen() == "CDialogueStatistiques"; }, 60000));
    EXPECT_EQ(ReadScript(run), stored);
    EXPECT_EQ(run.close(), 0);
}

// The real program, with no microphone, leaves a listening dialogue for
// another screen by a frame command and closes cleanly: the statistics
// straight after the dialogue opened, then the slide show once the
// question sound has ended and the dialogue listens.
TEST(DialogueRoad, TheRealProgramLeavesAListeningDialogueAndCloses) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    std::string report;
    EXPECT_EQ(run.run_real_program({"name Anna", "key 13", "command 3787", "screen CDialogue", "command 3794",
                                    "screen CDialogueStatistiques", "command 3785", "screen CPravettoView",
                                    "command 3787", "screen CDialogue", "advance 4000", "shot listening.png",
                                    "command 3787", "screen CDiaporama", "close"},
                                   &report),
              0)
        << report;
    EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
    EXPECT_TRUE(fs::exists(run.root() / "shots" / "listening.png"));
}

// Back from another screen returns to the dialogue kept in the history, at
// the question it was left on, with no error message; the comprehension
// dialogue proposes the same answers again.
struct BackCase {
    const char* name;
    UINT command;
    const char* screen;
    bool comprehension;
};

class DialogueBack : public ::testing::TestWithParam<BackCase> {};

TEST_P(DialogueBack, BackFromTheStatisticsReturnsToTheQuestionLeft) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    (void)RUNTIME_CLASS(CDialogueStatistiques);
    const BackCase& c = GetParam();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [&c](ProgramRun&) {
        profile_write_int("Ver40\\EXERCISES", "DialogMode", 1);
        profile_write_int("Ver40\\EXERCISES", "DialogQCMEnable", c.comprehension ? 1 : 0);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(c.command);
    ASSERT_EQ(run.top_screen(), c.screen);
    CDialogue* dialogue = DialogueAwaitingAnswer(run);
    ASSERT_NE(dialogue, nullptr);
    run.probe().post_command(1052);  // the next question
    ASSERT_TRUE(run.advance_until([&] {
        return dialogue->Flow().m_question == 2 && dialogue->Flow().m_step == lessons::kStepAnswer;
    }));
    const std::vector<WORD> asked = dialogue->Flow().m_asked;
    std::vector<WORD> proposals;
    if (auto* compre = dynamic_cast<CDialogueCompre*>(dialogue)) proposals = compre->GetProposals();

    run.probe().post_command(lessons::kCmdStatistics);
    ASSERT_EQ(run.top_screen(), "CDialogueStatistiques");
    run.probe().post_command(ID_FRAME_BACK);
    ASSERT_EQ(run.top_screen(), c.screen);
    for (UINT id : run.box_ids()) EXPECT_NE(id, 4746u) << "an error message";
    CDialogue* back = DialogueAwaitingAnswer(run);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Flow().m_question, 2);
    EXPECT_EQ(back->Flow().m_asked, asked);
    if (auto* compre = dynamic_cast<CDialogueCompre*>(back)) {
        EXPECT_EQ(compre->GetProposals(), proposals);
    }
    // The dialogue's history entry was used up; home's stays.
    EXPECT_TRUE(fs::exists(run.writable() / "undo.000"));
    EXPECT_FALSE(fs::exists(run.writable() / "undo.001"));
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, DialogueBack,
                         ::testing::Values(BackCase{"Dialogue", kCommandDialogue, "CDialogue", false},
                                           BackCase{"Comprehension", ID_FRAME_LESSON, "CDialogueCompre", true}),
                         [](const ::testing::TestParamInfo<BackCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::test
