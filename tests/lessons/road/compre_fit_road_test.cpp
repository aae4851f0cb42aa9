// The comprehension dialogue's proposals read whole, through the running
// program: in each of the sample's two courses, at each wrong-answer count
// the options offer, at both screen sizes, the student walks the questions
// with Next and back with Previous until every answer "QcmAnswe.lst" can
// propose for each question has been proposed, and test mode names no text
// that does not fit and no part text reaches past the answers' room, in
// the faces the program itself shows (its font descriptions). Each part's
// lines were counted in a window one pixel high, so every proposal got one
// line's share: with four wrong answers "Sorry, could you say that
// again?" lost its last word.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/main_frame.h"
#include "core/course/course_file.h"
#include "display/text/font_install.h"
#include "display/text/text_checks.h"
#include "display/text/text_window.h"
#include "lessons/dialogue_compre.h"
#include "lessons/dialogue_rules.h"
#include "lessons/register_lessons.h"
#include "platform/base/clock.h"
#include "platform/base/ctime.h"
#include "platform/registry/app_profile.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/program_driver.h"
#include "tests/support/sprite_buttons.h"

namespace kestrova::test {
namespace {

constexpr UINT kCommandLesson = 3787, kNextQuestion = 1052, kPreviousQuestion = 1053;
// Walks back and forth at most this often: far more than it takes to have
// shown every proposal.
constexpr int kMostWalks = 24;
// How far ahead the next asking's time is looked for (seconds).
constexpr unsigned kFurthestWait = 40000;

struct FitCase {
    const char* name;
    const char* course;
    int wrong;             // EXERCISES\DialogNbFalse
    const char* language;  // StudentLang
    const char* mode;      // "" keeps 640x480x8
};
void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

// The first parts of the answers a question's record lets it propose: its
// right answers and its wrong ones.
std::set<WORD> Proposable(const lessons::CCompreInfo& record, WORD question, CBaseCours& course) {
    std::set<WORD> out;
    for (int i = 0; i < 6 && record.Right(i) != 0; ++i)
        if (record.Right(i) <= course.GetAnswerCount(question)) out.insert(course.GetPartId(question, record.Right(i), 1));
    for (int i = 0; i < 6 && record.Wrong(i) != 0; ++i)
        out.insert(course.GetPartId(record.WrongQuestion(i), record.Wrong(i), 1));
    return out;
}

class CompreFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(CompreFit, EveryProposalOfEveryQuestionReadsWhole) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const FitCase& c = GetParam();
    lessons::RegisterLessonClasses();
    ProgramOptions options;
    options.display_mode = c.mode;
    options.prepare = [c](ProgramRun& run) {
        // The program's own font descriptions, which it finds beside itself
        // (a test program finds none beside it, and shows other faces).
        GetInstallFont().SetDescriptionFolder(CString((run.program() / "Fonts").c_str()));
        GetInstallFont().Reset();
        ProgramRun::write_setting("MAIN", "StudentLang", c.language);
        ProgramRun::write_setting("MAIN", "KST_Course", c.course);
        profile_write_int("Ver40\\EXERCISES", "DialogQCMEnable", 1);
        profile_write_int("Ver40\\EXERCISES", "DialogNbFalse", c.wrong);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    CBaseCours* course = GetPravettoApp()->CurrentCourseFile;
    ASSERT_NE(course, nullptr);
    ASSERT_EQ(std::string(GetPravettoApp()->m_pCurrentCourse->GetFolderName()), c.course);
    run.probe().post_command(kCommandLesson);
    auto* screen = dynamic_cast<CDialogueCompre*>(DialogueAwaitingAnswer(run, 30000, 50));
    ASSERT_NE(screen, nullptr) << run.top_screen();
    ASSERT_EQ(screen->GetWrongAnswerCount(), c.wrong);
    const WORD questions = course->GetEffectiveLessonCount();
    ASSERT_GT(questions, 1);
    const std::vector<lessons::CCompreInfo> records =
        AnswerRecords((run.courses() / c.course / "QcmAnswe.lst").string());
    ASSERT_GT(records.size(), questions);
    std::map<WORD, std::set<WORD>> proposable;
    for (WORD q = 1; q <= questions; ++q) proposable[q] = Proposable(records[q], q, *course);
    display::take_text_faults();

    std::map<WORD, std::set<WORD>> shown;
    std::string faults;
    auto look = [&] {
        const WORD q = screen->Flow().m_question;
        const CRect area = screen->GetAnswerArea();
        for (WORD sentence : screen->GetProposals()) shown[q].insert(sentence);
        for (CFenTexte* text : screen->GetPartTexts()) {
            CRect r = text->GetRectInParent();
            if (text->m_nFit != CFenTexte::kFits || r.bottom > area.bottom)
                faults += "question " + std::to_string(q) + ": \"" + std::string(text->m_strLaidOut.GetString()) +
                          "\" in " + std::to_string(r.Height()) + " px\n";
        }
        // What test mode says of the screen as it is drawn.
        ASSERT_TRUE(run.probe().advance(100));
        for (const std::string& line : display::take_text_faults())
            if (line.find("does not fit") != std::string::npos || line.find("a word is cut") != std::string::npos)
                faults += "question " + std::to_string(q) + ": " + line + "\n";
    };
    auto unseen = [&](WORD q) {
        std::set<WORD> left;
        for (WORD s : proposable[q])
            if (!shown[q].count(s)) left.insert(s);
        return left;
    };
    auto covered = [&] {
        for (WORD q = 1; q <= questions; ++q)
            if (!unseen(q).empty()) return false;
        return true;
    };
    // The proposals are drawn from the runtime's generator seeded with the
    // time in seconds, whose first draw moves by about 3 in 32768 a second:
    // questions asked a few seconds apart propose the same first wrong
    // answer for half an hour. The student comes back to the question at a
    // time when it proposes an answer not shown yet.
    auto waitForUnseen = [&](WORD q) {
        const std::set<WORD> left = unseen(q);
        if (left.empty()) return;
        const auto now = static_cast<unsigned>(kestrova::crt_time());
        for (unsigned wait = 1; wait <= kFurthestWait; ++wait) {
            const lessons::ProposalPick pick =
                lessons::PickProposals(records[q], q, c.wrong, course->GetAnswerCount(q), now + wait,
                                       [&](WORD qq, WORD a) { return course->GetPartId(qq, a, 1); });
            for (WORD s : pick.proposals)
                if (left.count(s)) {
                    clock::advance_ms(uint64_t{wait} * 1000);
                    return;
                }
        }
    };
    auto press = [&](UINT command, WORD to) {
        waitForUnseen(to);
        const CRect button = ButtonOnScreen(screen, command);
        ASSERT_FALSE(button.IsRectEmpty()) << command;
        ASSERT_TRUE(run.probe().click(button.CenterPoint().x, button.CenterPoint().y));
        ASSERT_TRUE(run.advance_until(
            [&] { return screen->Flow().m_question == to && screen->Flow().m_step == lessons::kStepAnswer; }, 30000,
            50))
            << "question " << to << " is not asked";
    };
    look();
    for (int walk = 0; walk < kMostWalks && !covered() && !HasFatalFailure(); ++walk) {
        const bool forward = walk % 2 == 0;
        for (int step = 1; step < questions && !HasFatalFailure(); ++step) {
            const WORD from = screen->Flow().m_question;
            press(forward ? kNextQuestion : kPreviousQuestion, static_cast<WORD>(forward ? from + 1 : from - 1));
            look();
        }
    }
    ASSERT_FALSE(HasFatalFailure());
    std::string never;
    for (const auto& [q, sentences] : proposable)
        for (WORD s : sentences)
            if (!shown[q].count(s)) never += " question " + std::to_string(q) + " sentence " + std::to_string(s);
    EXPECT_EQ(never, "") << "never proposed in " << kMostWalks << " walks";
    EXPECT_EQ(faults, "");
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    SampleCourses, CompreFit,
    ::testing::Values(FitCase{"Course1Wrong1At640", "ANG10001", 1, "ANG", ""},
                      FitCase{"Course1Wrong2At640", "ANG10001", 2, "ANG", ""},
                      FitCase{"Course1Wrong3At640", "ANG10001", 3, "ANG", ""},
                      FitCase{"Course1Wrong4At640", "ANG10001", 4, "ANG", ""},
                      FitCase{"Course1Wrong1At1024", "ANG10001", 1, "FRA", "1024x768x8"},
                      FitCase{"Course1Wrong2At1024", "ANG10001", 2, "FRA", "1024x768x8"},
                      FitCase{"Course1Wrong3At1024", "ANG10001", 3, "FRA", "1024x768x8"},
                      FitCase{"Course1Wrong4At1024", "ANG10001", 4, "FRA", "1024x768x8"},
                      FitCase{"Course2Wrong1At640", "ANG10002", 1, "FRA", ""},
                      FitCase{"Course2Wrong2At640", "ANG10002", 2, "FRA", ""},
                      FitCase{"Course2Wrong3At640", "ANG10002", 3, "FRA", ""},
                      FitCase{"Course2Wrong4At640", "ANG10002", 4, "FRA", ""},
                      FitCase{"Course2Wrong1At1024", "ANG10002", 1, "ANG", "1024x768x8"},
                      FitCase{"Course2Wrong2At1024", "ANG10002", 2, "ANG", "1024x768x8"},
                      FitCase{"Course2Wrong3At1024", "ANG10002", 3, "ANG", "1024x768x8"},
                      FitCase{"Course2Wrong4At1024", "ANG10002", 4, "ANG", "1024x768x8"}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::test
