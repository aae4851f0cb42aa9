// The hidden word, the dictation and gap filling in the running program
// (headless, manual clock): each answered through keys and clicks, or by
// voice with the scripted engine, then scored, and its results in the
// catalogue and in the student's tracking file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>
#include <string>

#include "app/main_frame.h"
#include "core/config/context.h"
#include "core/course/exercise_catalogue.h"
#include "display/screens/sprite_button.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "display/widgets/wide_controls.h"
#include "exercises/dictation.h"
#include "exercises/exercise_screen.h"
#include "exercises/gap_filling.h"
#include "exercises/hidden_word.h"
#include "platform/afx/wnd.h"
#include "platform/registry/app_profile.h"
#include "platform/speech/asr_api.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"
#include "tests/support/scripted_said.h"
#include "tests/support/tracking_journal.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"

namespace kestrova::test {
namespace {

constexpr UINT kTabHiddenWord = 3801;
constexpr UINT kTabDictation = 3802;
constexpr UINT kTabGapFilling = 3804;

// A click on the text window `id` of a view.
bool ClickText(ProgramRun& run, CVueSprite* view, UINT id) {
    CListeFenTexte& list = view->GetTextWindows();
    for (INT_PTR i = 0; i < list.GetCount(); ++i) {
        CFenTexte* w = list.GetAt(i);
        if (!w || !w->m_hWnd || static_cast<UINT>(w->GetDlgCtrlID()) != id) continue;
        CRect r;
        w->GetWindowRect(&r);
        return run.probe().click(r.left + 4, r.CenterPoint().y);
    }
    return false;
}

// The association shown, its Finish clicked: the association, finished;
// null, with the step that failed said, otherwise.
CTypeBase* FinishTheAssociation(ProgramRun& run) {
    CTypeBase* one = CurrentExercise<CTypeBase>(run);
    if (!one || one->GetTypeNumber() != 1) {
        ADD_FAILURE() << "the association is not shown";
        return nullptr;
    }
    if (!ClickButton(run, one, 1292) || !run.probe().wait_idle()) {
        ADD_FAILURE() << "its Finish was not clicked";
        return nullptr;
    }
    if (!one->IsFinished()) {
        ADD_FAILURE() << "the association is not finished";
        return nullptr;
    }
    return one;
}

// An exercise's results: in the course group, or the day's.
const ExoRecord* Record(int type, int number, BOOL day = FALSE) {
    CListeExercice* list = GetTrackingHost().GetCatalogue();
    if (!list || list->Group(day).size() < static_cast<size_t>(type)) return nullptr;
    const auto& records = list->Group(day)[static_cast<size_t>(type - 1)].records;
    return static_cast<size_t>(number) <= records.size() ? &records[static_cast<size_t>(number - 1)] : nullptr;
}


UINT TextCode(CVueSprite* view, UINT id) {
    CListeFenTexte& list = view->GetTextWindows();
    for (INT_PTR i = 0; i < list.GetCount(); ++i) {
        CFenTexte* w = list.GetAt(i);
        if (w && w->m_hWnd && static_cast<UINT>(w->GetDlgCtrlID()) == id) return w->m_nId;
    }
    return 0;
}

COLORREF TextColour(CVueSprite* view, UINT id) {
    CListeFenTexte& list = view->GetTextWindows();
    for (INT_PTR i = 0; i < list.GetCount(); ++i) {
        CFenTexte* w = list.GetAt(i);
        if (w && w->m_hWnd && static_cast<UINT>(w->GetDlgCtrlID()) == id) return w->m_crText;
    }
    return CFenTexte::kNoColor;
}

std::string TrackingFile(ProgramRun& run) {
    std::string fup;
    for (const std::string& f : ProgramRun::files_below(run.writable() / "Tracking"))
        if (f.ends_with("/course.fup")) {
            std::ifstream in(run.writable() / "Tracking" / f, std::ios::binary);
            fup.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return fup;
}

// The codes of the journal's events of exercise types 4 to 11 (the screen
// opens on the first tab, whose exercise is journalled too).
std::vector<int> ExerciseCodes(const std::vector<std::unique_ptr<EvtSuivi>>& events) {
    std::vector<int> codes;
    for (const auto& e : events)
        if (dynamic_cast<const EvtBaseExo*>(e.get()) && e->GetType() >= 59) codes.push_back(e->GetType());
    return codes;
}

// A name as the tracking file's storages hold it (UTF-16).
std::string Wide(const std::string& s) {
    std::string out;
    for (char c : s) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

ProgramOptions Options(bool reco) {
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [reco](ProgramRun&) {
        profile_write_int("Ver40\\MAIN", "RecoEnable", reco ? 1 : 0);
        profile_write_int("Ver40\\PRO", "TrackingMode", 2);
    };
    return options;
}

TEST(ExercisesRoad, TheHiddenWordTypedRightThenLost) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(Options(false));
    CType4* word = StartOnExercise<CType4>(run, kTabHiddenWord);
    ASSERT_NE(word, nullptr);
    ASSERT_EQ(word->GetExercisePath().Right(9), CString("Type4.001"));
    // "ticket" lost with seven letters it does not hold; a letter after
    // that does nothing.
    ASSERT_TRUE(run.probe().type_text("zxqwyjv"));
    EXPECT_EQ(word->GetWrongLetters(), 7);
    EXPECT_EQ(word->GetState(), 5);
    EXPECT_FLOAT_EQ(word->GetScore(), 0.0f);
    ASSERT_TRUE(run.probe().type_text("t"));
    EXPECT_EQ(word->Game().m_mask, CString("______"));

    // On to "café" with its extra key.
    for (int n = 0; n < 3 && word->GetExercisePath().Right(9) != CString("Type4.002"); ++n) {
        // Page Down, the keyboard's Next exercise, while the word has the keys.
        ASSERT_TRUE(run.probe().press_key(VK_NEXT));
        word = CurrentExercise<CType4>(run);
        ASSERT_NE(word, nullptr);
    }
    ASSERT_EQ(word->GetExercisePath().Right(9), CString("Type4.002"));
    ASSERT_EQ(word->Game().KeyCount(), 27);
    ASSERT_TRUE(run.probe().type_text("cax"));
    EXPECT_EQ(word->GetWrongLetters(), 1);
    EXPECT_EQ(word->Game().m_mask, CString("ca__"));
    // A letter played again does nothing.
    ASSERT_TRUE(run.probe().type_text("x"));
    EXPECT_EQ(word->GetWrongLetters(), 1);
    ASSERT_TRUE(run.probe().type_text("f\xE9"));
    EXPECT_EQ(word->GetState(), 6);
    EXPECT_FLOAT_EQ(word->GetScore(), 1.0f);
    EXPECT_EQ(ScoreLine(word), "1/3");
    ASSERT_NE(Record(4, 2), nullptr);
    EXPECT_EQ(Record(4, 2)->results.front().state, 6u);
    // The results were written when it was solved, with its score.
    EXPECT_FLOAT_EQ(Record(4, 2)->last, word->ComputeFinalScore());
    EXPECT_GT(Record(4, 2)->last, 0.0f);
    ASSERT_NE(Record(4, 1), nullptr);
    EXPECT_EQ(Record(4, 1)->results.front().state, 5u);

    EXPECT_EQ(HomeThenClose(run), 0);
    // Only the question whether to make the new student.
    for (const auto& box : run.boxes()) EXPECT_EQ(box.text_id, 4793u) << box.text;
    const std::string fup = TrackingFile(run);
    EXPECT_NE(fup.find(Wide("Exercice04")), std::string::npos);
    // Start, the letters, the loss; leaving; start, the letters, the win; leaving.
    const auto events = TrackingJournal(run);
    std::vector<int> expected = {59};
    for (int k = 0; k < 7; ++k) expected.push_back(61);
    expected.push_back(60);
    expected.push_back(60);
    expected.push_back(59);
    for (int k = 0; k < 5; ++k) expected.push_back(61);
    expected.insert(expected.end(), {60, 60});
    EXPECT_EQ(ExerciseCodes(events), expected);
    std::string letters;
    for (const auto& e : events)
        if (auto* played = dynamic_cast<EvtExo4*>(e.get())) letters += static_cast<char>(played->m_value);
    EXPECT_EQ(letters, "zxqwyjvcaxf\xE9");
}

TEST(ExercisesRoad, TheDictationHeardTypedCheckedAndFinished) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(Options(false));
    CType5* dictation = StartOnExercise<CType5>(run, kTabDictation);
    ASSERT_NE(dictation, nullptr);
    const int count = static_cast<int>(dictation->Sentences().size());
    ASSERT_EQ(count, 5);
    EXPECT_EQ(dictation->GetPhase(), CType5::kNotStarted);

    // Listen blinks every half second until it is pressed.
    CBoutonDeSprite* listen = dictation->FindButton(1402);
    ASSERT_NE(listen, nullptr);
    EXPECT_EQ(dictation->GetCurrentTimer(), 4u);
    const int variant = listen->m_nVariant;
    ASSERT_TRUE(run.probe().advance(500));
    EXPECT_NE(listen->m_nVariant, variant);
    ASSERT_TRUE(run.probe().advance(500));
    EXPECT_EQ(listen->m_nVariant, variant);

    // The first listening: every sentence in turn.
    ASSERT_TRUE(ClickButton(run, dictation, 1402));
    EXPECT_EQ(dictation->GetCurrentTimer(), 1u);
    ASSERT_TRUE(run.advance_until([&] { return dictation->GetPhase() == CType5::kAllHeard; }, 60000))
        << "index " << dictation->GetPlayAllIndex();
    ASSERT_TRUE(ClickButton(run, dictation, 1402));
    ASSERT_TRUE(run.advance_until([&] { return dictation->GetCurrentSentence() == 0; }, 60000));
    EXPECT_EQ(dictation->GetPhase(), CType5::kDictating);

    // Check on nothing typed: a wrong try, the marker at the edit's start.
    ASSERT_NE(dictation->Marker(), nullptr);
    ASSERT_NE(dictation->Edit(), nullptr);
    ASSERT_TRUE(ClickButton(run, dictation, 1291));
    EXPECT_EQ(dictation->Sentences()[0]->m_nWrongTries, 1);
    EXPECT_TRUE(dictation->Marker()->m_bVisible);
    CRect edit;
    dictation->Edit()->GetWindowRect(&edit);
    dictation->ScreenToClient(&edit);
    const CRect empty = dictation->Marker()->m_rect;
    EXPECT_LE(std::abs(empty.CenterPoint().x - edit.left), 8) << empty.left << " " << edit.left;
    // A wrong start and Check: another try, the marker further right.
    const CString line = dictation->Sentences()[0]->m_lines[0];
    ASSERT_FALSE(line.IsEmpty());
    ASSERT_TRUE(run.probe().type_text("Zz"));
    EXPECT_FALSE(dictation->Marker()->m_bVisible);  // typing hides it
    ASSERT_TRUE(ClickButton(run, dictation, 1291));
    EXPECT_EQ(dictation->Sentences()[0]->m_nWrongTries, 2);
    EXPECT_TRUE(dictation->Marker()->m_bVisible);
    EXPECT_GT(dictation->Marker()->m_rect.left, empty.left);
    // Then the accepted line typed: its words match before the full stop,
    // but the sentence waits for it, then closes by itself.
    ASSERT_EQ(line.Right(1), CString("."));
    ASSERT_TRUE(run.probe().press_key(VK_END));
    ASSERT_TRUE(run.probe().type_text("\b\b"));
    ASSERT_TRUE(run.probe().type_text(line.Left(line.GetLength() - 1).GetString()));
    ASSERT_TRUE(run.probe().advance(500));
    EXPECT_EQ(dictation->GetCurrentSentence(), 0);
    ASSERT_TRUE(run.probe().type_text("."));
    ASSERT_TRUE(run.advance_until([&] { return dictation->GetCurrentSentence() == 1; }, 60000))
        << dictation->TypedText().GetString() << " | " << line.GetString();
    EXPECT_TRUE(dictation->Sentences()[0]->m_bCorrect);
    EXPECT_EQ(dictation->Sentences()[0]->m_nWrongTries, 2);
    // The next sentence starts empty: nothing of the first one spills over.
    EXPECT_EQ(dictation->TypedText(), CString(""));

    // The others given up with Finish (a sentence whose sound cannot be
    // used has no line and is taken at its first comparison).
    for (int s = 1; s < count && dictation->GetPhase() != CType5::kDone; ++s) {
        const int before = dictation->GetCurrentSentence();
        ASSERT_TRUE(ClickButton(run, dictation, 1292)) << s;
        ASSERT_TRUE(run.advance_until([&] { return dictation->GetCurrentSentence() > before; }, 60000))
            << s << " phase " << dictation->GetPhase() << " current " << dictation->GetCurrentSentence() << " state "
            << int(dictation->GetState()) << " lines " << dictation->Sentences()[static_cast<size_t>(before)]->m_lines.GetSize()
            << " finish " << (dictation->FindButton(1292) ? dictation->FindButton(1292)->GetState() : -9);
    }
    ASSERT_TRUE(run.advance_until([&] { return dictation->GetPhase() == CType5::kDone; }, 60000));
    EXPECT_EQ(dictation->GetState(), 5);
    int correct = 0;
    for (auto& sentence : dictation->Sentences()) correct += sentence->m_bCorrect ? 1 : 0;
    EXPECT_FLOAT_EQ(dictation->GetScore(), static_cast<float>(correct) / 5.0f);
    for (BOOL day : {FALSE, TRUE}) {
        const ExoRecord* record = Record(5, 1, day);
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->results.size(), 5u);
        EXPECT_EQ(record->results[0].state, 6u);
        for (int s = 1; s < count; ++s)
            EXPECT_EQ(record->results[static_cast<size_t>(s)].state,
                      dictation->Sentences()[static_cast<size_t>(s)]->m_bCorrect ? 6u : 5u)
                << s;
        EXPECT_FLOAT_EQ(record->last, dictation->ComputeFinalScore());
    }

    EXPECT_EQ(HomeThenClose(run), 0);
    // Only the question whether to make the new student.
    for (const auto& box : run.boxes()) EXPECT_EQ(box.text_id, 4793u) << box.text;
    EXPECT_NE(TrackingFile(run).find(Wide("Exercice05")), std::string::npos);
    // Start, one answer a sentence, the end, and leaving.
    const auto events = TrackingJournal(run);
    std::vector<int> expected = {62, 64, 64, 64, 64, 64, 63, 63};
    EXPECT_EQ(ExerciseCodes(events), expected);
    for (const auto& e : events)
        if (auto* answer = dynamic_cast<EvtExo5*>(e.get())) {
            // The sentence closed with its full stop.
            EXPECT_EQ(std::string(answer->m_sentence.GetString()), line.GetString());
            EXPECT_EQ(answer->m_right, 1);
            EXPECT_EQ(answer->m_wrongTries, 2);
            break;
        }
}

int IndexOf(CType7* gap, const char* text) {
    for (size_t i = 0; i < gap->Choices().size(); ++i)
        if (gap->Choices()[i].text == text) return static_cast<int>(i);
    return -1;
}

TEST(ExercisesRoad, GapFillingByClicksWrongThenRight) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(Options(false));
    CType7* gap = StartOnExercise<CType7>(run, kTabGapFilling);
    ASSERT_NE(gap, nullptr);
    EXPECT_FALSE(gap->IsAnsweredByVoice());
    const CString correct = gap->GetCorrect();
    int wrong = 0;
    while (gap->Choices()[static_cast<size_t>(wrong)].text == correct) ++wrong;
    // A wrong proposal by its button, the right one by its text.
    ASSERT_TRUE(ClickButton(run, gap, 50100 + static_cast<UINT>(wrong)));
    EXPECT_EQ(gap->GetSelected(), wrong);
    EXPECT_EQ(gap->GetState(), 3);
    EXPECT_EQ(gap->GetChecks(), 1);
    ASSERT_TRUE(ClickText(run, gap, 50000 + static_cast<UINT>(IndexOf(gap, correct))));
    EXPECT_EQ(gap->GetState(), 6);
    EXPECT_EQ(gap->GetChecks(), 2);
    EXPECT_FLOAT_EQ(gap->GetScore(), 1.0f);
    EXPECT_EQ(ScoreLine(gap), "1/2");
    // Each text carries its place in the exercise: a proposal its number as
    // line, the gap the chosen number + 1 (PART1: 2), both in column 1.
    for (size_t i = 0; i < gap->Choices().size(); ++i) {
        const CContexte place(static_cast<DWORD>(TextCode(gap, 50000 + static_cast<UINT>(i))));
        EXPECT_EQ(place.GetExerciseType(), 7);
        EXPECT_EQ(place.GetExerciseNumber(), 1);
        EXPECT_EQ(place.GetColumn(), 1);
        EXPECT_EQ(place.GetSentence(), gap->Choices()[i].number);
    }
    const CContexte solved(static_cast<DWORD>(TextCode(gap, 100001)));
    EXPECT_EQ(solved.GetColumn(), 1);
    EXPECT_EQ(solved.GetSentence(), 2);

    EXPECT_EQ(HomeThenClose(run), 0);
    // Only the question whether to make the new student.
    for (const auto& box : run.boxes()) EXPECT_EQ(box.text_id, 4793u) << box.text;
    EXPECT_NE(TrackingFile(run).find(Wide("Exercice07")), std::string::npos);
    // Start, the wrong choice and its check, the right one, its check and
    // end, and leaving.
    const auto events = TrackingJournal(run);
    EXPECT_EQ(ExerciseCodes(events), (std::vector<int>{65, 67, 67, 67, 67, 66, 66}));
    for (const auto& e : events)
        if (auto* start = dynamic_cast<EvtDebutExo7*>(e.get())) {
            EXPECT_EQ(start->m_flag, 0);
            EXPECT_EQ(start->m_order.size(), 3u);
        }
}

TEST(ExercisesRoad, GapFillingByVoice) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    setenv("KESTROVA_ASR", "scripted", 1);
    ProgramRun run(Options(true));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_TRUE(speech::is_scripted());
    // Type7.002: ticket (1), train (2), platform (3). A sentence outside the
    // vocabulary, a wrong proposal, then the right one.
    speech::ScriptedOutcome outside;
    outside.kind = speech::ScriptedOutcome::Kind::reject;
    speech::script_outcome(outside);
    ASSERT_TRUE(OpenExerciseTab(run, kTabGapFilling));
    CType7* gap = CurrentExercise<CType7>(run);
    ASSERT_NE(gap, nullptr);
    ASSERT_EQ(gap->GetExercisePath().Right(9), CString("Type7.002"));
    ASSERT_TRUE(gap->IsAnsweredByVoice());
    ASSERT_TRUE(run.probe().advance(3000));
    EXPECT_EQ(gap->GetSelected(), -1);
    EXPECT_EQ(gap->GetState(), 3);
    speech::script_outcome(Said("2", 59999));
    ASSERT_TRUE(run.advance_until([&] { return gap->GetSelected() >= 0; }, 60000));
    EXPECT_EQ(gap->Choices()[static_cast<size_t>(gap->GetSelected())].text, CString("train"));
    EXPECT_EQ(TextColour(gap, 50000 + static_cast<UINT>(gap->GetSelected())), RGB(255, 0, 0));
    EXPECT_EQ(TextColour(gap, 100001), RGB(255, 0, 0));
    EXPECT_EQ(gap->GetState(), 3);
    speech::script_outcome(Said("1", 59999));
    ASSERT_TRUE(run.advance_until([&] { return gap->GetState() == 6; }, 60000));
    EXPECT_EQ(gap->Choices()[static_cast<size_t>(gap->GetSelected())].text, CString("ticket"));
    EXPECT_EQ(gap->GetChecks(), 2);
    EXPECT_FLOAT_EQ(gap->GetScore(), 1.0f);

    EXPECT_EQ(HomeThenClose(run), 0);
    EXPECT_NE(TrackingFile(run).find(Wide("Exercice07")), std::string::npos);
}


// A click on the association's Finish makes the tab the frame's active
// view; the ordering tab's command still goes to the exercise screen, which
// shows its ordering tab (not a fresh exercises screen).
TEST(ExercisesRoad, ATabCommandAfterFinishShowsThatTab) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(Options(false));
    ASSERT_TRUE(StartOnExerciseTab(run, 3798));
    auto* screen = run.top<CExercice>();
    ASSERT_NE(screen, nullptr);
    CTypeBase* one = FinishTheAssociation(run);
    ASSERT_NE(one, nullptr);
    run.probe().post_command(3799);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(run.top<CExercice>(), screen);
    CTypeBase* shown = CurrentExercise<CTypeBase>(run);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetTypeNumber(), 2);
    // The association is the one finished, still there behind its tab.
    run.probe().post_command(3798);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(CurrentExercise<CTypeBase>(run), one);
    EXPECT_EQ(run.close(), 0);
}


// A sentence far longer than its result row: every row shows its line in
// one font, made smaller until the longest line fits its row.
TEST(ExercisesRoad, TheDictationResultRowsShareAFontTheirLinesFit) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options = Options(false);
    const auto base = options.prepare;
    options.prepare = [base](ProgramRun& run) {
        base(run);
        std::string longLine = "TEXT1=Welcome to the course";
        for (int i = 0; i < 4; ++i) longLine += ", where every lesson has its words and its sounds";
        ChangeExerciseFile(run, "Type5.001", "TEXT1=Welcome to the course.", longLine + ".");
    };
    ProgramRun run(options);
    CType5* dictation = StartOnExercise<CType5>(run, kTabDictation);
    ASSERT_NE(dictation, nullptr);
    const int count = static_cast<int>(dictation->Sentences().size());
    ASSERT_EQ(count, 5);
    ASSERT_TRUE(ClickButton(run, dictation, 1402));
    ASSERT_TRUE(run.advance_until([&] { return dictation->GetPhase() == CType5::kAllHeard; }, 60000));
    ASSERT_TRUE(ClickButton(run, dictation, 1402));
    ASSERT_TRUE(run.advance_until([&] { return dictation->GetCurrentSentence() == 0; }, 60000));
    for (int s = 0; s < count && dictation->GetPhase() != CType5::kDone; ++s) {
        const int before = dictation->GetCurrentSentence();
        ASSERT_TRUE(ClickButton(run, dictation, 1292)) << s;
        ASSERT_TRUE(run.advance_until([&] { return dictation->GetCurrentSentence() > before; }, 60000)) << s;
    }
    ASSERT_TRUE(run.advance_until([&] { return dictation->GetPhase() == CType5::kDone; }, 60000));
    int size = -1;
    for (int i = 0; i < count; ++i) {
        CFenTexte* row = ShownWindow(dictation->GetTextWindows(), 1410 + static_cast<UINT>(i));
        ASSERT_NE(row, nullptr) << i;
        ASSERT_NE(row->GetPolice(), nullptr) << i;
        if (size < 0) size = row->GetPolice()->GetSize();
        EXPECT_EQ(row->GetPolice()->GetSize(), size) << "row " << i << " has a font of its own";
        CRect client;
        row->GetClientRect(&client);
        EXPECT_LE(row->m_Lignes.GetSize() * row->GetLineHeight(), client.Height()) << "row " << i << " overflows";
        // Nothing of the line is cut off.
        std::string shown = Squeezed(row), line = dictation->Sentences()[static_cast<size_t>(i)]->GetAcceptedLine().GetString();
        std::erase(shown, '\n');
        std::erase(line, ' ');
        EXPECT_EQ(shown, line) << "row " << i;
    }
    EXPECT_EQ(run.close(), 0);
}


// The association's solution records the answer, then its check records it
// again; the journal holds both, then the end.
TEST(ExercisesRoad, TheAssociationSolutionRecordsTheAnswerTwice) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(Options(false));
    ASSERT_TRUE(StartOnExerciseTab(run, 3798));
    ASSERT_NE(FinishTheAssociation(run), nullptr);
    EXPECT_EQ(HomeThenClose(run), 0);
    std::vector<int> codes;
    for (const auto& e : TrackingJournal(run))
        if (dynamic_cast<const EvtBaseExo*>(e.get()) && e->GetType() >= 50 && e->GetType() <= 52)
            codes.push_back(e->GetType());
    // Start, the answer twice, the end of the solution, the end at leaving.
    EXPECT_EQ(codes, (std::vector<int>{50, 52, 52, 51, 51}));
}

}  // namespace
}  // namespace kestrova::test
