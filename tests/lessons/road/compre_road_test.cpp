// The comprehension dialogue through the running program (3787 with
// DialogQCMEnable): the proposals of question 1 for the wrong-answer
// settings, the right one among them; each proposal's speaker plays that
// proposal (the headless audio output); a wrong proposal clicked turns red
// and is heard; the proposals come back with the screen from the history;
// by voice (scripted engine) a wrong proposal scores 0 and the right one the
// score of its level; and a course without its "QcmAnswe.lst" goes home.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/app.h"
#include "app/main_frame.h"
#include "core/course/course_file.h"
#include "lessons/dialogue_compre.h"
#include "lessons/register_lessons.h"
#include "platform/afx/wnd.h"
#include "platform/registry/app_profile.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "platform/fs/file.h"
#include "platform/media/audio_engine.h"
#include "platform/speech/asr_api.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/played_sound.h"
#include "tests/support/program_driver.h"
#include "tests/support/scripted_said.h"
#include "tests/support/sprite_buttons.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
constexpr UINT kCommandLesson = 3787;

// By voice, the scripted engine hears what a test says.
ProgramOptions CompreOptions(int wrongSetting, bool removeAnswers = false, bool byVoice = false) {
    if (byVoice) setenv("KESTROVA_ASR", "scripted", 1);
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [=](ProgramRun& run) {
        profile_write_int("Ver40\\EXERCISES", "DialogMode", byVoice ? 0 : 1);
        profile_write_int("Ver40\\EXERCISES", "DialogQCMEnable", 1);
        if (wrongSetting >= 0) profile_write_int("Ver40\\EXERCISES", "DialogNbFalse", wrongSetting);
        if (removeAnswers) fs::remove(run.courses() / "ANG10001" / "QcmAnswe.lst");
    };
    return options;
}

// The comprehension dialogue on top once it waits for an answer; null,
// with what is on top said, otherwise.
CDialogueCompre* CompreAwaitingAnswer(ProgramRun& run) {
    auto* screen = dynamic_cast<CDialogueCompre*>(DialogueAwaitingAnswer(run, 30000, 50));
    if (!screen) ADD_FAILURE() << "no comprehension dialogue waits for an answer (top screen " << run.top_screen() << ")";
    return screen;
}

// The lesson classes registered, start-up, the student's name, then the
// comprehension dialogue (the lesson's command) once it waits for the
// answer to its first question.
CDialogueCompre* StartOnCompre(ProgramRun& run) {
    lessons::RegisterLessonClasses();
    if (!run.start() || !run.enter_name("Anna")) {
        ADD_FAILURE() << "start-up or the student's name failed";
        return nullptr;
    }
    run.probe().post_command(kCommandLesson);
    return CompreAwaitingAnswer(run);
}

struct WrongCase {
    int setting;  // -1: absent
    size_t proposals;
};

class CompreRoad : public ::testing::TestWithParam<WrongCase> {};

TEST_P(CompreRoad, QuestionOneProposesTheRightAnswerAmongTheWrongOnes) {
    ProgramRun run(CompreOptions(GetParam().setting));
    CDialogueCompre* screen = StartOnCompre(run);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->Flow().m_question, 1);
    const std::vector<WORD>& proposals = screen->GetProposals();
    EXPECT_EQ(proposals.size(), GetParam().proposals);
    // Exactly one proposal is an answer of question 1, and each shows its parts.
    int own = 0;
    for (const auto& part : screen->GetProposalParts()) own += part.question == 1 && part.part == 1;
    EXPECT_EQ(own, 1);
    EXPECT_EQ(screen->GetPartTexts().size(), screen->GetProposalParts().size());
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(WrongAnswers, CompreRoad,
                         ::testing::Values(WrongCase{-1, 2}, WrongCase{0, 2}, WrongCase{3, 4}, WrongCase{9, 5}),
                         [](const ::testing::TestParamInfo<WrongCase>& info) {
                             return info.param.setting < 0 ? std::string("Absent")
                                                           : "Setting" + std::to_string(info.param.setting);
                         });

// The samples of a course sound (after its 44-byte header), read as the
// program reads it.
std::vector<int16_t> CourseSound(const CString& path) {
    std::vector<int16_t> samples;
    CFile file;
    if (path.IsEmpty() || !file.Open(path, CFile::modeRead)) return samples;
    std::vector<char> bytes(static_cast<size_t>(file.GetLength()));
    if (!bytes.empty()) bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    if (bytes.size() > 44) {
        samples.resize((bytes.size() - 44) / 2);
        std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    }
    return samples;
}

// Clicks the middle of a screen's sprite button.
bool ClickButton(ProgramRun& run, CVueSprite* screen, UINT command) {
    const CRect r = ButtonOnScreen(screen, command);
    return !r.IsRectEmpty() && run.probe().click(r.CenterPoint().x, r.CenterPoint().y);
}

bool ClickMiddle(ProgramRun& run, CWnd* window) {
    RECT r;
    ::GetWindowRect(window->m_hWnd, &r);
    return run.probe().click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Back to waiting for the answer once an interruption's sound is over.
bool ResumedAfterSound(ProgramRun& run, CDialogueCompre* screen) {
    return run.advance_until(
        [&] { return screen->Flow().m_step == lessons::kStepAnswer && screen->Flow().m_pause == 0; }, 30000, 50);
}

TEST(CompreSpeakers, EachSpeakerPlaysItsOwnProposal) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(RecordingWhatIsPlayed(CompreOptions(2)));
    CDialogueCompre* screen = StartOnCompre(run);
    ASSERT_NE(screen, nullptr);
    CBaseCours* course = GetPravettoApp()->CurrentCourseFile;
    ASSERT_NE(course, nullptr);
    const auto parts = screen->GetProposalParts();
    ASSERT_EQ(parts.size(), screen->GetPartTexts().size());
    // Every part text has its speaker, and no speaker stands beyond them.
    for (size_t i = 0; i < parts.size(); ++i)
        ASSERT_NE(screen->FindButton(static_cast<UINT>(CDialogue::kFirstPartButton + i)), nullptr) << i;
    EXPECT_EQ(screen->FindButton(static_cast<UINT>(CDialogue::kFirstPartButton + parts.size())), nullptr);
    bool wrongOne = false;
    std::vector<CString> sounds;
    for (size_t i = 0; i < parts.size(); ++i) {
        ASSERT_TRUE(ClickButton(run, screen, static_cast<UINT>(CDialogue::kFirstPartButton + i))) << i;
        ASSERT_TRUE(ResumedAfterSound(run, screen)) << i;
        sounds.push_back(course->GetSentenceSoundPath(course->GetPartId(parts[i].question, parts[i].answer, parts[i].part)));
        wrongOne = wrongOne || parts[i].question != 1;
    }
    ASSERT_TRUE(wrongOne);
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.close(), 0);
    media::shutdown_audio();
    const std::vector<int16_t> played = WaveSamplesOf(run.root() / "played.wav");
    for (size_t i = 0; i < sounds.size(); ++i) {
        const std::vector<int16_t> own = CourseSound(sounds[i]);
        ASSERT_FALSE(own.empty()) << sounds[i].GetString();
        EXPECT_TRUE(HoldsSound(played, own)) << "speaker " << i << " of question " << parts[i].question << " answer "
                                             << parts[i].answer << " part " << parts[i].part;
    }
}

TEST(CompreClicks, AWrongProposalTurnsRedThenTheRightOneIsTaken) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(CompreOptions(2));
    CDialogueCompre* screen = StartOnCompre(run);
    ASSERT_NE(screen, nullptr);
    CBaseCours* course = GetPravettoApp()->CurrentCourseFile;
    const auto parts = screen->GetProposalParts();
    size_t wrong = parts.size(), right = parts.size();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].part != 1) continue;
        if (parts[i].question != 1 && wrong == parts.size()) wrong = i;
        if (parts[i].question == 1) right = i;
    }
    ASSERT_LT(wrong, parts.size());
    ASSERT_LT(right, parts.size());
    ASSERT_TRUE(ClickMiddle(run, screen->GetPartTexts()[wrong]));
    EXPECT_EQ(screen->GetRejected(), course->GetPartId(parts[wrong].question, parts[wrong].answer, 1));
    EXPECT_EQ(screen->GetPartTexts()[wrong]->m_crText, COLORREF{0x0000FF}) << "the wrong proposal is red";
    EXPECT_EQ(screen->GetPartTexts()[right]->m_crText, CDialogue::kBlack);
    EXPECT_EQ(screen->Flow().m_answer, 0);
    ASSERT_TRUE(ResumedAfterSound(run, screen));
    ASSERT_TRUE(ClickMiddle(run, screen->GetPartTexts()[right]));
    EXPECT_EQ(screen->Flow().m_answer, parts[right].answer);
    EXPECT_EQ(screen->GetRejected(), 0);
    EXPECT_NE(screen->GetPartTexts()[wrong]->m_crText, CDialogue::kRed);
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.close(), 0);
}

TEST(CompreHistory, TheProposalsComeBackWithTheScreen) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(CompreOptions(3));
    CDialogueCompre* screen = StartOnCompre(run);
    ASSERT_NE(screen, nullptr);
    const std::vector<WORD> shown = screen->GetProposals();
    ASSERT_EQ(shown.size(), 4u);
    // Away to the reference screen, seconds later back: the archived screen
    // asks its question again with the same proposals in the same order.
    run.probe().post_command(ID_FRAME_REFERENCE);
    ASSERT_NE(run.top_screen(), "CDialogueCompre");
    ASSERT_TRUE(run.probe().advance(7000));
    run.probe().post_command(ID_FRAME_BACK);
    ASSERT_EQ(run.top_screen(), "CDialogueCompre");
    screen = CompreAwaitingAnswer(run);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetProposals(), shown);
    EXPECT_EQ(screen->GetPartTexts().size(), screen->GetProposalParts().size());
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.close(), 0);
}

// Whether a wrong proposal is said before the right one; the question's
// stored score: a wrong choice leaves the question failed.
struct VoiceCase {
    bool wrongFirst;
    int stored;
};

class CompreVoice : public ::testing::TestWithParam<VoiceCase> {};

TEST_P(CompreVoice, AWrongProposalSaidTurnsRedAndTheRightOneIsTaken) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(CompreOptions(2, false, true));
    CDialogueCompre* screen = StartOnCompre(run);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->Flow().m_recognition);
    const auto parts = screen->GetProposalParts();
    const CDialogueCompre::PartOf* wrong = nullptr;
    const CDialogueCompre::PartOf* right = nullptr;
    size_t wrongText = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].part != 1) continue;
        if (parts[i].question != 1 && !wrong) {
            wrong = &parts[i];
            wrongText = i;
        }
        if (parts[i].question == 1) right = &parts[i];
    }
    ASSERT_NE(wrong, nullptr);
    ASSERT_NE(right, nullptr);
    const auto name = [](const CDialogueCompre::PartOf& p) {
        char text[32];
        std::snprintf(text, sizeof text, "%03u%u1", unsigned(p.question), unsigned(p.answer));
        return std::string(text);
    };
    const auto& flow = screen->Flow();
    // The wrong proposal said: red, nothing chosen, listening again.
    if (GetParam().wrongFirst) {
        speech::script_outcome(Said(name(*wrong)));
        ASSERT_TRUE(run.advance_until([&] { return screen->GetRejected() != 0; }, 10000, 50));
        EXPECT_EQ(screen->GetPartTexts()[wrongText]->m_crText, CDialogue::kRed);
        EXPECT_EQ(flow.m_answer, 0);
    }
    // Then the right one, heard sure (level 7): chosen.
    speech::script_outcome(Said(name(*right)));
    ASSERT_TRUE(run.advance_until([&] { return flow.m_answer != 0; }, 10000, 50));
    EXPECT_EQ(flow.m_answer, right->answer);
    EXPECT_EQ(screen->GetRejected(), 0);
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.close(), 0);
    fs::path fup;
    for (const std::string& f : ProgramRun::files_below(run.writable()))
        if (f.ends_with("/course.fup")) fup = run.writable() / f;
    ASSERT_FALSE(fup.empty());
    EXPECT_EQ(StoredBestScore(fup, 1, 0), GetParam().stored);
}

// Two wrong answers at level 7 score 150.
INSTANTIATE_TEST_SUITE_P(Choices, CompreVoice, ::testing::Values(VoiceCase{false, 150}, VoiceCase{true, 0}),
                         [](const ::testing::TestParamInfo<VoiceCase>& info) {
                             return std::string(info.param.wrongFirst ? "WrongThenRight" : "Right");
                         });

TEST(CompreTexts, EveryProposalPartHasItsSpeakerAndPressableWordsFromQuestionToQuestion) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(CompreOptions(4, false, true));
    CDialogueCompre* screen = StartOnCompre(run);
    ASSERT_NE(screen, nullptr);
    CBaseCours* course = GetPravettoApp()->CurrentCourseFile;
    ASSERT_NE(course, nullptr);
    const WORD questions = std::min<WORD>(course->GetLessonCount(), 6);
    size_t fewer = 0, before = 0;
    for (WORD q = 1; q <= questions; ++q) {
        SCOPED_TRACE(q);
        ASSERT_EQ(screen->Flow().m_question, q);
        const size_t texts = screen->GetPartTexts().size();
        fewer += q > 1 && texts < before;
        before = texts;
        for (size_t i = 0; i < texts; ++i)
            EXPECT_NE(screen->FindButton(static_cast<UINT>(CDialogue::kFirstPartButton + i)), nullptr) << i;
        for (size_t i = texts; i < 20; ++i)
            EXPECT_EQ(screen->FindButton(static_cast<UINT>(CDialogue::kFirstPartButton + i)), nullptr)
                << "a speaker beside no text: " << i;
        // A word of the first proposal is pressed and selected.
        CFenTexte* first = screen->GetPartTexts().front();
        ASSERT_GT(first->m_Lignes.GetSize(), 0);
        const auto& line = first->m_Lignes[0];
        ASSERT_GT(line.m_Mots.GetSize(), 0);
        POINT at{line.m_Mots[0].m_nX + line.m_Mots[0].m_nWidth / 2, line.m_nTop + first->GetLineHeight() / 2};
        ::ClientToScreen(first->m_hWnd, &at);
        ASSERT_TRUE(run.probe().click(at.x, at.y));
        EXPECT_EQ(screen->GetTextWindows().m_pSelected, first) << "the proposal's words are pressable";
        if (q == questions) break;
        run.probe().post_command(1052);  // the next question
        ASSERT_TRUE(run.advance_until(
            [&] { return screen->Flow().m_question == q + 1 && screen->Flow().m_step == lessons::kStepAnswer; },
            30000, 50));
    }
    // The walk met a question with fewer proposal parts than the one before.
    EXPECT_GT(fewer, 0u);
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.close(), 0);
}

TEST(CompreRoadMissing, ACourseWithoutItsAnswerFileGoesHome) {
    lessons::RegisterLessonClasses();
    ProgramRun run(CompreOptions(2, true));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandLesson);
    EXPECT_TRUE(run.advance_until([&] { return run.top_screen() == "CPravettoView"; }, 3000))
        << "still on " << run.top_screen();
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
