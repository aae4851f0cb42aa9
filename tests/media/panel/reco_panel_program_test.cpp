// The recognition panel in the running program, on the spoken dialogue:
// each of its texts is laid out whole inside its box (none cut to its first
// letters), the message that asks the student to speak again at least as
// large as the panel's own labels, in both interface languages and at both
// screen sizes, and nothing of the translation column is drawn over it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lessons/dialogue.h"
#include "lessons/register_lessons.h"
#include "media/reco_front.h"
#include "platform/base/clock.h"
#include "platform/base/thread.h"
#include "platform/speech/asr_api.h"
#include "display/text/text_window.h"
#include "tests/support/interface_cases.h"
#include "tests/support/program_driver.h"
#include "tests/support/scripted_said.h"

namespace kestrova::test {
namespace {

constexpr UINT kCommandDialogue = 3812;
constexpr UINT kCommandTranslation = 3793;
constexpr UINT kLabelListening = 2011;
constexpr UINT kLabelStatus = 2012;

// What a text shows without its blanks (the layout keeps punctuation as
// words of their own).
std::string unblanked(std::string text) {
    std::erase(text, ' ');
    return text;
}

// The words a label laid out, run together: the text without its blanks
// when nothing was cut off.
std::string laid_out(const CFenTexte& label) {
    std::string out;
    for (INT_PTR l = 0; l < label.m_Lignes.GetSize(); ++l)
        for (INT_PTR w = 0; w < label.m_Lignes[l].m_Mots.GetSize(); ++w)
            out += unblanked(label.m_Lignes[l].m_Mots[w].m_strText.GetString());
    return out;
}

// The right end of the ink in a window's rectangle of the screenshot: the
// last column holding a pixel of the text's colour (-1 when none shows).
int ink_right(const display::RgbFrame& f, const CRect& r, COLORREF text) {
    int right = -1;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t c = f.at(x, y);
            const int d = std::abs(static_cast<int>(c >> 16 & 255) - GetRValue(text)) +
                          std::abs(static_cast<int>(c >> 8 & 255) - GetGValue(text)) +
                          std::abs(static_cast<int>(c & 255) - GetBValue(text));
            if (d < 60 && x > right) right = x;
        }
    return right;
}

// The panel's listening label and its rejection, in an interface language.
struct PanelTexts {
    const char* listening;
    const char* rejected;
};
PanelTexts TextsOf(const std::string& language) {
    if (language == "FRA") return {"\xC0 l'\xE9" "coute...", "Je n'ai pas compris. Parlez encore, s'il vous pla\xEEt."};
    return {"Listening...", "Not understood. Please speak again."};
}

// The size a label's text is laid out at, in tenths of a point.
int SizeOf(const CFenTexte& label) { return label.m_pFont ? label.m_pFont->GetSize() : 0; }

class RecoPanelTexts : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(RecoPanelTexts, ListeningAndNotUnderstoodFitTheirBoxesAtTheLabelsSize) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const PanelTexts c = TextsOf(GetParam().language);
    lessons::RegisterLessonClasses();
    ProgramRun run(OneCourseHeardByScript(InInterface(GetParam())));
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_TRUE(speech::is_scripted());
    // The first thing the student says is not understood.
    speech::ScriptedOutcome rejected;
    rejected.kind = speech::ScriptedOutcome::Kind::reject;
    speech::script_outcome(rejected);
    run.probe().post_command(kCommandDialogue);
    ASSERT_NE(run.top<CDialogue>(), nullptr);
    ASSERT_NE(g_pReco, nullptr);

    // Listening: the label is on the screen with its whole text; its ink
    // reaches past the first word (it showed "À" alone).
    ASSERT_TRUE(run.advance_until([] { return g_pReco->GetPanelState() == CRecoQv::kListening; }));
    CFenTexte* listening = g_pReco->GetLabel(kLabelListening);
    ASSERT_NE(listening, nullptr);
    EXPECT_EQ(laid_out(*listening), unblanked(c.listening));
    CRect box;
    listening->GetWindowRect(&box);
    const int right = ink_right(run.probe().screenshot(), box, listening->m_crText);
    EXPECT_GT(right, box.left + box.Width() / 2) << "the listening text ends at " << right << " in " << box.left
                                                 << ".." << box.right;

    // The rejection's text, whole in the status box.
    CFenTexte* status = g_pReco->GetLabel(kLabelStatus);
    ASSERT_NE(status, nullptr);
    const std::string want = unblanked(c.rejected);
    ASSERT_TRUE(run.advance_until([&] { return laid_out(*status).find(want.substr(0, 3)) == 0; }))
        << "the status box shows \"" << laid_out(*status) << "\"";
    EXPECT_EQ(laid_out(*status), want);
    // It shrank to three lines of a third of the labels' height.
    for (UINT id : {2010u, kLabelListening}) {
        const CFenTexte* label = g_pReco->GetLabel(id);
        ASSERT_NE(label, nullptr);
        EXPECT_GE(SizeOf(*status), SizeOf(*label)) << "label " << id << ": the message is smaller than the label";
    }
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguagesBothSizes, RecoPanelTexts, EveryInterface(), InterfaceCaseName);


// With the translation shown (the French interface has the course in its
// language), the translation column, its frame and its texts leave the
// recognition panel clear: the column's frame cut across the panel.
TEST(RecoPanelBeside, TheTranslationColumnAndItsFrameLeaveThePanelClear) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramOptions options = OneCourseHeardByScript();
    options.prepare = [](ProgramRun&) { ProgramRun::write_setting("MAIN", "StudentLang", "FRA"); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandDialogue);
    CDialogue* dialogue = run.top<CDialogue>();
    ASSERT_NE(dialogue, nullptr);
    ASSERT_NE(g_pReco, nullptr);
    ASSERT_TRUE(dialogue->CanTranslate());
    run.probe().post_command(kCommandTranslation);
    ASSERT_TRUE(dialogue->IsTranslationShown());
    const CRect panel = g_pReco->GetPanelRect();
    ASSERT_FALSE(panel.IsRectEmpty());
    CRect framed = dialogue->GetTranslationColumn();
    framed.InflateRect(2, 2);
    CRect meet;
    EXPECT_FALSE(meet.IntersectRect(&framed, &panel))
        << "the column's frame " << framed.left << "," << framed.top << "-" << framed.right << "," << framed.bottom
        << " meets the panel " << panel.left << "," << panel.top << "-" << panel.right << "," << panel.bottom;
    std::vector<CFenTexte*> texts = dialogue->GetTranslatedPartTexts();
    texts.push_back(dialogue->GetTranslatedQuestionText());
    texts.push_back(dialogue->GetTranslatedResponseText());
    for (CFenTexte* text : texts) {
        if (!text) continue;
        const CRect r = text->GetRectInParent();
        EXPECT_FALSE(meet.IntersectRect(&r, &panel))
            << "a translated text at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
    }
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test

namespace kestrova::test {
namespace {

// The lamp of the listening area blinks on the script's clock: a turn every
// 300 ms from the moment speech begins, however late a busy machine gives
// the blinking thread its first turn (here each thread the program starts is
// held until the clock has gone 200 ms further, or a second of real time).
// A step then sees the lamp the clock gives, every run alike.
TEST(RecoPanelLamp, BlinksEvery300msOfTheScriptsClockHoweverLateItsThreadStarts) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramRun run(OneCourseHeardByScript());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    speech::ScriptedOutcome spoken = Said("I'd like a coffee, please.");
    spoken.result_after_ms = 5000;
    speech::script_outcome(spoken);
    std::mutex lock;
    std::set<DWORD> held;
    struct Unhook {
        ~Unhook() { clock::set_thread_start_hook({}); }
    } unhook;
    clock::set_thread_start_hook([&] {
        {
            std::lock_guard g(lock);
            if (!held.insert(GetCurrentThreadId()).second) return;
        }
        const uint64_t started = clock::monotonic_ms();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (clock::monotonic_ms() < started + 200 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    run.probe().post_command(kCommandDialogue);
    ASSERT_NE(run.top<CDialogue>(), nullptr);
    ASSERT_NE(g_pReco, nullptr);
    ASSERT_TRUE(run.advance_until([] { return g_pReco->GetBlinkTurns() > 0; }, 10000, 50)) << "no blinking began";
    const int first = g_pReco->GetBlinkTurns();
    for (int step = 1; step <= 24; ++step) {
        ASSERT_TRUE(run.probe().advance(50));
        ASSERT_EQ(g_pReco->GetBlinkTurns(), first + step / 6) << "after " << step * 50 << " ms of blinking";
    }
    clock::set_thread_start_hook({});
    {
        std::lock_guard g(lock);
        EXPECT_FALSE(held.empty()) << "the program started no thread";
    }
    EXPECT_EQ(run.close(), 0);
}


// A result the engine posts before it says so (its state not yet "results")
// keeps the wrapper in its own local loop for half a second of the program
// clock, its own sleeps moving the clock while it waits. A script asking
// meanwhile whether the program is idle is told no, so its advances never
// fall between the loop's sleeps, however slowly the machine runs the loop
// (here each of its sleeps takes a millisecond of real time): the clock the
// loop ends at is the same on every run. The dialogue's first answer is
// heard as such a result.
TEST(RecoPanelLamp, TheWrappersOwnWaitForAResultKeepsTheClockUntilItEnds) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramRun run(OneCourseHeardByScript());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    speech::ScriptedOutcome stuck = Said("I'd like a coffee, please.");
    stuck.kind = speech::ScriptedOutcome::Kind::stuck;
    speech::script_outcome(stuck);
    run.probe().post_command(kCommandDialogue);
    ASSERT_NE(run.top<CDialogue>(), nullptr);
    ASSERT_NE(g_pReco, nullptr);
    ASSERT_TRUE(run.advance_until([] { return g_pReco->GetPanelState() == CRecoQv::kListening; }));
    const std::thread::id script = std::this_thread::get_id();
    std::mutex lock;
    std::vector<uint64_t> own;  // the clock after each advance of the program's own
    const int listener = clock::add_advance_listener([&] {
        if (std::this_thread::get_id() == script) return;
        {
            std::lock_guard g(lock);
            own.push_back(clock::monotonic_ms());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const bool advanced = run.probe().advance(3000);
    clock::remove_advance_listener(listener);
    ASSERT_TRUE(advanced);
    {
        // Ten rounds of 50 ms in 10 ms sleeps, the script's clock still
        // between them.
        std::lock_guard g(lock);
        ASSERT_GE(own.size(), 50u) << "the wrapper never waited for the result";
        for (size_t i = 1; i < 50; ++i) ASSERT_EQ(own[i], own[0] + 10 * i) << "sleep " << i << " of the loop";
    }
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
