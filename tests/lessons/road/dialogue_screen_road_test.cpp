// The dialogue screen's furniture through the running program (answers by
// click): the speaker buttons beside the texts, the sunken frames, the
// translation column, the question's help topic and the question video.
#include <gtest/gtest.h>

#include <mutex>

#include "app/app.h"
#include "app/main_frame.h"
#include "core/course/course_file.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/text_window.h"
#include "lessons/dialogue.h"
#include "lessons/register_lessons.h"
#include "media/xmedia.h"
#include "platform/afx/help.h"
#include "platform/afx/wnd.h"
#include "platform/registry/app_profile.h"
#include "reference/help_viewer.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

constexpr UINT kCommandDialogue = 3812;
constexpr UINT kCommandTranslation = 3793;

// The program on question 1 of ANG10001, waiting for a click.
struct ClickDialogue {
    explicit ClickDialogue(ProgramOptions options = {}) : run(WithClicks(std::move(options))) {}
    static ProgramOptions WithClicks(ProgramOptions options) {
        options.one_course = true;
        auto earlier = options.prepare;
        options.prepare = [earlier](ProgramRun& r) {
            profile_write_int("Ver40\\EXERCISES", "DialogMode", 1);
            // The translation is into French.
            ProgramRun::write_setting("MAIN", "Default", "FRA");
            if (earlier) earlier(r);
        };
        return options;
    }
    bool Open() {
        lessons::RegisterLessonClasses();
        if (!run.start() || !run.enter_name("Anna")) return false;
        run.probe().post_command(kCommandDialogue);
        dialogue = DialogueAwaitingAnswer(run);
        return dialogue != nullptr;
    }
    CRect InScreen(CRect r) const {
        dialogue->ClientToScreen(&r);
        return r;
    }
    ProgramRun run;
    CDialogue* dialogue = nullptr;
};

TEST(DialogueScreen, SpeakerButtonsStandBesideTheirTextsAndPlayThem) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ClickDialogue d;
    ASSERT_TRUE(d.Open());
    CDialogue* dialogue = d.dialogue;
    // The question's button, enabled (it has a sound), and one per part.
    CBoutonDeSprite* question = dialogue->FindButton(1078);
    ASSERT_NE(question, nullptr);
    EXPECT_NE(question->GetState(), CBoutonDeSprite::kDisabled);
    EXPECT_EQ(dialogue->FindButton(1079), nullptr);  // no response yet
    const auto& parts = dialogue->GetPartTexts();
    ASSERT_FALSE(parts.empty());
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        CBoutonDeSprite* speaker = dialogue->FindButton(static_cast<UINT>(CDialogue::kFirstPartButton + i));
        ASSERT_NE(speaker, nullptr);
        CRect button, text = parts[i]->GetRectInParent();
        speaker->GetSprite()->GetRect(&button, FALSE);
        EXPECT_LE(std::abs(button.CenterPoint().y - text.CenterPoint().y), 1);
        EXPECT_LT(button.right, text.left + 2);  // in the margin left of the text
    }
    EXPECT_EQ(dialogue->FindButton(static_cast<UINT>(CDialogue::kFirstPartButton + parts.size())), nullptr);

    // The sunken frame around the answers: grey, then black, outside its
    // top left corner.
    const CRect answers = d.InScreen(dialogue->GetAnswerArea());
    const auto shot = d.run.probe().screenshot();
    const int y = answers.CenterPoint().y;
    EXPECT_EQ(shot.at(answers.left - 2, y), 0x808080u);
    EXPECT_EQ(shot.at(answers.left - 1, y), 0x000000u);

    // Answering by click, the words can be pressed only while paused.
    const auto pressable = [&] { return (dialogue->GetQuestionText()->m_dwStyle & CFenTexte::kPressable) != 0; };
    EXPECT_FALSE(pressable());
    d.run.probe().post_command(1056);
    EXPECT_TRUE(pressable());
    EXPECT_TRUE(parts.front()->m_dwStyle & CFenTexte::kPressable);
    d.run.probe().post_command(1056);
    EXPECT_FALSE(pressable());
    ASSERT_TRUE(d.run.advance_until([&] { return dialogue->Flow().m_step == lessons::kStepAnswer; }));

    // A part's speaker interrupts and plays that part; its end listens again.
    CRect first;
    dialogue->FindButton(CDialogue::kFirstPartButton)->GetSprite()->GetRect(&first, FALSE);
    first = d.InScreen(first);
    ASSERT_TRUE(d.run.probe().click(first.CenterPoint().x, first.CenterPoint().y));
    EXPECT_EQ(dialogue->Flow().m_step, lessons::kStepPhrase);
    EXPECT_EQ(dialogue->Flow().m_pause, lessons::kInterrupted);
    ASSERT_TRUE(d.run.advance_until([&] { return dialogue->Flow().m_pause == lessons::kRunning; }));

    // Answering shows the response and its button.
    const CRect part = d.InScreen(parts.front()->GetRectInParent());
    ASSERT_TRUE(d.run.probe().click(part.CenterPoint().x, part.CenterPoint().y));
    ASSERT_TRUE(d.run.advance_until([&] { return dialogue->FindButton(1079) != nullptr; }));
    EXPECT_EQ(d.run.close(), 0);
}

TEST(DialogueScreen, TheTranslationTakesThePicturesPlaceAndGivesItBack) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ClickDialogue d;
    ASSERT_TRUE(d.Open());
    CDialogue* dialogue = d.dialogue;
    ASSERT_NE(dialogue->FindSprite(CDialogue::kPictureSprite), nullptr);
    ASSERT_TRUE(dialogue->CanTranslate());
    const CRect picture = dialogue->GetPictureArea();
    const int textLeft = dialogue->GetTextArea().left;

    d.run.probe().post_command(kCommandTranslation);
    EXPECT_TRUE(dialogue->IsTranslationShown());
    EXPECT_EQ(dialogue->FindSprite(CDialogue::kPictureSprite), nullptr);
    EXPECT_EQ(dialogue->GetPictureArea().Width(), 0);
    ASSERT_NE(dialogue->GetTranslatedQuestionText(), nullptr);
    EXPECT_GT(dialogue->GetTranslatedQuestionText()->m_Lignes.GetSize(), 0);
    EXPECT_EQ(dialogue->GetTranslatedPartTexts().size(), dialogue->GetPartTexts().size());
    // The translated rows stand in the column, level with their texts.
    const CRect column = dialogue->GetTranslationColumn();
    for (size_t i = 0; i < dialogue->GetPartTexts().size(); ++i) {
        const CRect tr = dialogue->GetTranslatedPartTexts()[i]->GetRectInParent();
        const CRect own = dialogue->GetPartTexts()[i]->GetRectInParent();
        EXPECT_EQ(tr.top, own.top);
        EXPECT_EQ(tr.left, column.left);
        EXPECT_EQ(tr.right, column.right);
    }
    EXPECT_GT(dialogue->GetTranslatedPartTexts().front()->m_Lignes.GetSize(), 0);
    EXPECT_EQ(dialogue->GetTextArea().left, textLeft);  // as beside a picture

    d.run.probe().post_command(kCommandTranslation);
    EXPECT_FALSE(dialogue->IsTranslationShown());
    EXPECT_NE(dialogue->FindSprite(CDialogue::kPictureSprite), nullptr);
    EXPECT_EQ(dialogue->GetPictureArea(), picture);
    EXPECT_EQ(dialogue->GetTranslatedQuestionText(), nullptr);
    EXPECT_TRUE(dialogue->GetTranslatedPartTexts().empty());
    EXPECT_EQ(d.run.close(), 0);
}

// With the translation shown in the French interface, its column's frames
// hold all that is drawn for it: right of the column's frame, up to the
// answers' frame, the screen shows the page's ground alone (the picture's
// backdrop ran 12 px past the frames), at both screen sizes.
class TranslationColumn : public ::testing::TestWithParam<const char*> {};

TEST_P(TranslationColumn, NothingOfItRunsPastItsFrames) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.display_mode = GetParam();
    options.prepare = [](ProgramRun&) { ProgramRun::write_setting("MAIN", "StudentLang", "FRA"); };
    ClickDialogue d(options);
    ASSERT_TRUE(d.Open());
    d.run.probe().post_command(kCommandTranslation);
    ASSERT_TRUE(d.dialogue->IsTranslationShown());
    CRect framed = d.InScreen(d.dialogue->GetTranslationColumn());
    framed.InflateRect(2, 2);
    const CRect answers = d.InScreen(d.dialogue->GetAnswerArea());
    ASSERT_LT(framed.right, answers.left - 3);
    const auto shot = d.run.probe().screenshot();
    const uint32_t ground = shot.at(answers.left - 3, framed.CenterPoint().y);
    int other = 0, first = -1;
    for (int y = framed.top; y < framed.bottom; ++y)
        for (int x = framed.right; x < answers.left - 3; ++x)
            if (shot.at(x, y) != ground) {
                ++other;
                if (first < 0) first = x;
            }
    EXPECT_EQ(other, 0) << "from x " << first << ", right of the column's frame at " << framed.right;
    EXPECT_EQ(d.run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothSizes, TranslationColumn, ::testing::Values("", "1024x768x8"),
                         [](const auto& info) { return std::string(*info.param ? "Page1024" : "Page640"); });

// Forwards to a help viewer of its own, keeping the requests.
struct KeptHelp : afx::HelpHost {
    BOOL ShowHelp(const afx::HelpRequest& r) override {
        std::lock_guard g(lock);
        requests.push_back(r);
        const BOOL shown = viewer.ShowHelp(r);
        pages.push_back(viewer.page());
        return shown;
    }
    std::mutex lock;
    std::vector<afx::HelpRequest> requests;
    std::vector<reference::HelpPage> pages;
    reference::HelpViewer viewer;
};

TEST(DialogueScreen, QuestionHelpOpensTheQuestionsTopicOfTheCourseHelpFile) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    KeptHelp help;
    ClickDialogue d;
    ASSERT_TRUE(d.Open());
    // Start-up installed the help viewer; the recorder stands in for it.
    afx::SetHelpHost(&help);
    CBoutonDeSprite* button = d.dialogue->FindButton(1071);
    ASSERT_NE(button, nullptr);
    EXPECT_NE(button->GetState(), CBoutonDeSprite::kDisabled);  // question 1 is flagged
    ASSERT_NE(GetPravettoApp(), nullptr);
    const CString title = GetPravettoApp()->CurrentCourseFile->GetLessonTitle(1);
    d.run.probe().post_command(1071);
    d.run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(d.run.close(), 0);
    afx::SetHelpHost(nullptr);
    std::lock_guard g(help.lock);
    ASSERT_GE(help.requests.size(), 2u);
    const afx::HelpRequest& asked = help.requests[help.requests.size() - 2];
    EXPECT_EQ(asked.command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(asked.data, 1001u);
    EXPECT_TRUE(asked.file.ends_with("COURS.HLP")) << asked.file;
    // The topic of the kit's help file: the question's title and its answers.
    const reference::HelpPage& page = help.pages[help.requests.size() - 2];
    EXPECT_EQ(page.kind, reference::HelpPageKind::Window);
    EXPECT_EQ(page.title, std::string(title.GetString()));
    EXPECT_GE(page.paragraphs.size(), 2u);
    // Leaving closes it.
    EXPECT_EQ(help.requests.back().command, static_cast<UINT>(HELP_QUIT));
}

TEST(DialogueScreen, TheQuestionVideoPlaysInThePictureAreaBeforeTheSound) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ClickDialogue d;
    ASSERT_TRUE(d.Open());
    CDialogue* dialogue = d.dialogue;
    // Page Down to question 15, the one with a video.
    for (int q = 2; q <= 15; ++q) {
        d.run.probe().post_command(1052);
        ASSERT_TRUE(d.run.advance_until([&] { return dialogue->Flow().m_question == q; }, 5000)) << q;
    }
    ASSERT_EQ(dialogue->Flow().m_step, lessons::kStepVideo);
    ASSERT_NE(dialogue->GetQuestionVideo(), nullptr);
    EXPECT_EQ(dialogue->GetPictureArea().Width(), 320);
    EXPECT_EQ(dialogue->FindSprite(CDialogue::kPictureSprite), nullptr);
    EXPECT_EQ(dialogue->FindButton(1078), nullptr);  // no speakers beside a video
    // The sound follows the video's end.
    ASSERT_TRUE(d.run.advance_until([&] { return dialogue->Flow().m_step != lessons::kStepVideo; }, 10000));
    EXPECT_TRUE(dialogue->Flow().m_step == lessons::kStepQuestion || dialogue->Flow().m_step == lessons::kStepAnswer)
        << dialogue->Flow().m_step;
    // The translation takes the video's place too, and gives it back.
    d.run.probe().post_command(kCommandTranslation);
    EXPECT_EQ(dialogue->GetQuestionVideo(), nullptr);
    EXPECT_EQ(dialogue->FindSprite(CDialogue::kPictureSprite), nullptr);
    d.run.probe().post_command(kCommandTranslation);
    EXPECT_TRUE(dialogue->GetQuestionVideo() || dialogue->FindSprite(CDialogue::kPictureSprite));
    EXPECT_EQ(d.run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
