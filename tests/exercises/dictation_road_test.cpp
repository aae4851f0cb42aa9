// The dictation in the running program as a student meets it: what was
// typed while the first listening played goes when the first sentence
// starts, and the box shows nothing of it afterwards; the Listen button's
// name stays readable while the sentences play; Check on an answer of two
// lines whose error lies on the second puts the circle a line down.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <tuple>

#include "display/text/text_checks.h"
#include "display/widgets/chrono.h"
#include "display/widgets/wide_controls.h"
#include "exercises/dictation.h"
#include "platform/base/clock.h"
#include "platform/media/audio_engine.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

constexpr UINT kDictationTab = 3802;
constexpr UINT kListen = 1402;
constexpr UINT kCheck = 1291;

// The edit box's client area on the screen.
CRect EditOnScreen(CType5* dictation) {
    CRect r;
    dictation->Edit()->GetClientRect(&r);
    return OnScreen(dictation->Edit(), r);
}

// Columns of an area holding dark ink: the letters typed, or a caret.
int InkColumns(const display::RgbFrame& shot, const CRect& area) {
    int columns = 0;
    for (int x = area.left; x < area.right; ++x)
        for (int y = area.top; y < area.bottom; ++y) {
            const uint32_t p = shot.at(x, y);
            if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 300) {
                ++columns;
                break;
            }
        }
    return columns;
}

// Whether the ink of the Listen button's name (text window 1402) shows in
// every word of it: nothing drawn over it.
bool NameShown(ProgramRun& run, CType5* dictation) {
    CFenTexte* name = ShownWindow(dictation->GetTextWindows(), kListen);
    if (!name) return false;
    CRect place;
    name->GetWindowRect(&place);
    const display::RgbFrame shot = run.probe().screenshot();
    for (const display::ShownText& text : run.probe().shown_texts()) {
        if (CRect(text.window) != place) continue;
        int hidden = 0;
        return display::text_contrast(shot, text, &hidden) > 0 && hidden == 0;
    }
    return false;
}

// A click in the edit box at the end of its first line (as a student puts
// the keyboard there), then the keys typed.
bool TypeIntoTheBox(ProgramRun& run, CType5* dictation, const std::string& keys) {
    const CRect box = EditOnScreen(dictation);
    return run.probe().click(box.left + 4, box.top + 6) && run.probe().press_key(VK_END) &&
           run.probe().type_text(keys);
}

// In each interface language, at each screen size.
class DictationEarlyTyping : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {};

TEST_P(DictationEarlyTyping, TextTypedDuringTheFirstListeningGoesWhenTheFirstSentenceStarts) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const auto& [language, mode] = GetParam();
    ProgramOptions options = OneCourseWithoutVoice();
    const auto base = options.prepare;
    options.prepare = [base, language = std::string(language)](ProgramRun& run) {
        base(run);
        ProgramRun::write_setting("MAIN", "StudentLang", language);
    };
    options.display_mode = mode;
    ProgramRun run(options);
    CType5* dictation = StartOnExercise<CType5>(run, kDictationTab);
    ASSERT_NE(dictation, nullptr);
    ASSERT_NE(dictation->Edit(), nullptr);
    EXPECT_TRUE(NameShown(run, dictation)) << "Listen's name is not shown before it plays";

    ASSERT_TRUE(ClickButton(run, dictation, kListen));
    ASSERT_EQ(dictation->GetCurrentTimer(), 1u);
    ASSERT_TRUE(run.probe().advance(500));
    // The sentence's number shows beside the button, not over its name.
    EXPECT_TRUE(NameShown(run, dictation)) << "Listen's name is covered while the sentences play";
    CSprite* number = dictation->FindSprite(1281);
    CFenTexte* name = ShownWindow(dictation->GetTextWindows(), kListen);
    ASSERT_NE(number, nullptr);
    ASSERT_NE(name, nullptr);
    CRect numberPlace, both;
    number->GetRect(&numberPlace, FALSE);
    const CRect namePlace = name->GetRectInParent();
    EXPECT_FALSE(both.IntersectRect(&numberPlace, &namePlace)) << "the number lies over the name";

    // Typed before any sentence: the box takes it, nothing compares it.
    ASSERT_TRUE(TypeIntoTheBox(run, dictation, "I would like a coffee, please."));
    EXPECT_EQ(dictation->TypedText(), CString("I would like a coffee, please."));
    EXPECT_EQ(dictation->GetCurrentSentence(), -1);

    ASSERT_TRUE(run.advance_until([&] { return dictation->GetPhase() == CType5::kAllHeard; }, 60000))
        << "index " << dictation->GetPlayAllIndex();
    ASSERT_TRUE(ClickButton(run, dictation, kListen));
    ASSERT_TRUE(run.advance_until([&] { return dictation->GetCurrentSentence() == 0; }, 60000));
    // The first sentence starts on an empty box: what was typed is gone
    // from it and from the screen, and one caret stands there.
    EXPECT_EQ(dictation->TypedText(), CString(""));
    const CRect box = EditOnScreen(dictation);
    EXPECT_LE(InkColumns(run.probe().screenshot(), box), 1) << "the emptied box still shows ink";

    ASSERT_TRUE(TypeIntoTheBox(run, dictation, "Welcome"));
    EXPECT_EQ(dictation->TypedText(), CString("Welcome"));
    // The word and its caret, nothing of the earlier text or carets: ink
    // only as far as the word's width and a caret's.
    CClientDC dc(dictation->Edit());
    CFont* old = dc.SelectObject(dictation->Edit()->GetFont());
    const int width = static_cast<int>(dc.GetTextExtent("Welcome").cx);
    if (old) dc.SelectObject(old);
    EXPECT_LE(InkColumns(run.probe().screenshot(), box), width + 1);
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguagesBothSizes, DictationEarlyTyping,
                         ::testing::Combine(::testing::Values("ANG", "FRA"), ::testing::Values("", "1024x768x8")),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) +
                                    (*std::get<1>(info.param) ? "1024" : "640");
                         });

// Steps of the program clock, each as long as the sentence's end timer's
// period, from Listen until the sentence is heard to its end (the timer
// stops); -1 when it never is. The program is idle after each step.
int StepsUntilTheSentenceEnds(ProgramRun& run, CType5* dictation) {
    if (!ClickButton(run, dictation, kListen) || dictation->GetCurrentTimer() != 2u) return -1;
    for (int steps = 1; steps <= 200; ++steps) {
        clock::advance_ms(100);
        if (!run.probe().wait_idle()) return -1;
        if (dictation->GetCurrentTimer() == 0u) return steps;
    }
    return -1;
}

// On the script's clock a sound ends when the clock says so, however late
// the thread that moved the clock brings the sound up to it: the same
// sentence is heard to its end after as many steps when every move of the
// clock holds the sound back a while in real time (while the interface
// thread already sees the new time and asks the sound where it is).
TEST(DictationRoad, ASentenceEndsAtTheSameMomentWhenTheSoundIsBroughtUpToTheClockLate) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(OneCourseWithoutVoice());
    CType5* dictation = StartOnExercise<CType5>(run, kDictationTab);
    ASSERT_NE(dictation, nullptr);
    ASSERT_TRUE(ClickButton(run, dictation, kListen));
    ASSERT_TRUE(run.advance_until([&] { return dictation->GetPhase() == CType5::kAllHeard; }, 60000));
    // Listen opens the first sentence; each Listen after plays it again.
    ASSERT_TRUE(ClickButton(run, dictation, kListen));
    ASSERT_TRUE(run.advance_until([&] { return dictation->GetCurrentSentence() == 0 && dictation->GetCurrentTimer() == 0u; }, 60000));
    const int onTime = StepsUntilTheSentenceEnds(run, dictation);
    ASSERT_GT(onTime, 1);

    // A listener of the clock's moves that runs before the sound engine's
    // (the engine, started again, listens after it) and holds the thread
    // that moved the clock.
    const int late = clock::add_advance_listener([] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); });
    media::configure_audio(media::current_audio_settings());
    EXPECT_EQ(StepsUntilTheSentenceEnds(run, dictation), onTime);
    clock::remove_advance_listener(late);
    EXPECT_EQ(run.close(), 0);
}

// The first sentence also accepts a line longer than the box is wide.
constexpr char kLongLine[] =
    "I would like a coffee, please, with a little milk and two sugars, and a glass of cold water beside it.";

TEST(DictationRoad, AnErrorOnTheLastOfTwoLinesPutsTheCircleALineDown) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(OneCourseWithoutVoice("Type5.001", "TEXT1=I would like a coffee, please.\r\n",
                                         std::string("TEXT1=I would like a coffee, please.\r\nTEXT2=") + kLongLine +
                                             "\r\n"));
    CType5* dictation = StartOnExercise<CType5>(run, kDictationTab);
    ASSERT_NE(dictation, nullptr);
    ASSERT_TRUE(ClickButton(run, dictation, kListen));
    ASSERT_TRUE(run.advance_until([&] { return dictation->GetPhase() == CType5::kAllHeard; }, 60000));
    ASSERT_TRUE(ClickButton(run, dictation, kListen));
    ASSERT_TRUE(run.advance_until([&] { return dictation->GetCurrentSentence() == 0; }, 60000));
    CEditW* edit = dictation->Edit();

    // The short line with "coffee" misspelt: one line, the circle on it.
    ASSERT_TRUE(TypeIntoTheBox(run, dictation, "I would like a cofee, please."));
    ASSERT_TRUE(ClickButton(run, dictation, kCheck));
    ASSERT_TRUE(dictation->Marker()->m_bVisible);
    ASSERT_EQ(edit->GetLineCount(), 1);
    const CRect oneLine = dictation->Marker()->m_rect;

    // The long line with "water" misspelt: the box wraps it on two lines,
    // has not scrolled, and the error lies on the second.
    std::string misspelt = kLongLine;
    misspelt.replace(misspelt.find("water"), 5, "watre");
    ASSERT_TRUE(TypeIntoTheBox(run, dictation, std::string(40, '\b') + misspelt));
    ASSERT_EQ(dictation->TypedText(), CString(misspelt.c_str()));
    ASSERT_EQ(edit->GetLineCount(), 2);
    ASSERT_TRUE(ClickButton(run, dictation, kCheck));
    ASSERT_TRUE(dictation->Marker()->m_bVisible);
    EXPECT_EQ(edit->GetFirstVisibleLine(), 0);
    const int error = static_cast<int>(LOWORD(static_cast<DWORD>(edit->SendMessage(EM_GETSEL))));
    EXPECT_EQ(edit->LineFromChar(error), 1) << "error at " << error;
    const CRect twoLines = dictation->Marker()->m_rect;
    EXPECT_GE(twoLines.top - oneLine.top, 10) << "the circle stayed on the first line";
    EXPECT_EQ(dictation->Sentences()[0]->m_nWrongTries, 2);
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
