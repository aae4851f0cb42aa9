// The options' two voice switches in the running program: the dialogues
// page's (voice answers in dialogues) and the recognition page's (voice in
// exercises) are two settings, and their labels must not read alike. The
// three tabs show their names beside them.
#include <gtest/gtest.h>

#include <string>

#include "core/config/interface_texts.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_screen.h"
#include "reference/register_options.h"
#include "tests/support/program_driver.h"
#include "tests/support/shown_words.h"

namespace kestrova::test {
namespace {

constexpr UINT kCommandOptions = 3795;
constexpr UINT kCommandRecognitionTab = 10285;

// The ink of a label's row of the page: each pixel far from the page's
// cream, as one string, so that two labels compare.
std::string ink(const display::RgbFrame& f, int left, int top, int right, int bottom) {
    std::string out;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const uint32_t c = f.at(x, y);
            out += (c >> 16 & 255) + (c >> 8 & 255) + (c & 255) < 450 ? '#' : '.';
        }
    return out;
}

class OptionsVoiceLabels : public ::testing::TestWithParam<const char*> {};

TEST_P(OptionsVoiceLabels, NameTheirOwnSettings) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramOptions options;
    const std::string language = GetParam();
    options.prepare = [language](ProgramRun&) { ProgramRun::write_setting("MAIN", "StudentLang", language); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    // From home the options open on the dialogues page; its voice switch's
    // label stands at (130, 42) - (400, 60) of the 640 x 480 page, the
    // recognition page's 20 rows lower (under the page's heading).
    run.probe().post_command(kCommandOptions);
    ASSERT_EQ(run.top_screen(), "CVueOptions");
    const std::string dialogues = ink(run.probe().screenshot(), 130, 42, 400, 60);
    run.probe().post_command(kCommandRecognitionTab);
    const std::string recognition = ink(run.probe().screenshot(), 130, 62, 400, 80);
    EXPECT_NE(dialogues.find('#'), std::string::npos) << "no label on the dialogues page";
    EXPECT_NE(recognition.find('#'), std::string::npos) << "no label on the recognition page";
    EXPECT_NE(dialogues, recognition) << "both switches read alike";
    EXPECT_EQ(run.close(), 0);
}

class OptionsTabLabels : public ::testing::TestWithParam<const char*> {};

// Each tab has a text window just right of it holding its name (the text its
// tooltip gives) whole, and that name's ink is on the screen: the tabs were
// bare coloured strips.
TEST_P(OptionsTabLabels, EachTabShowsItsNameBesideIt) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramOptions options;
    const std::string language = GetParam();
    options.prepare = [language](ProgramRun&) { ProgramRun::write_setting("MAIN", "StudentLang", language); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandOptions);
    auto* screen = dynamic_cast<CVueSprite*>(run.top());
    ASSERT_NE(screen, nullptr);
    const display::RgbFrame shot = run.probe().screenshot();
    const struct {
        UINT command, name;
    } tabs[] = {{10285, 10307}, {10286, 10303}, {10287, 5004}};
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.command);
        CSprite* sprite = screen->FindSprite(tab.command);
        ASSERT_NE(sprite, nullptr);
        CRect button;
        sprite->GetRect(&button, FALSE);
        CFenTexte* label = nullptr;
        CListeFenTexte& texts = screen->GetTextWindows();
        for (INT_PTR i = 0; i < texts.GetCount(); ++i) {
            CFenTexte* w = texts.GetAt(i);
            const CRect r = w ? w->GetRectInParent() : CRect();
            if (w && r.left >= button.right && r.left - button.right <= 12 && r.top < button.bottom &&
                r.bottom > button.top)
                label = w;
        }
        ASSERT_NE(label, nullptr) << "no text beside the tab";
        CString name;
        g_TexteLangue.GetText(tab.name, &name);
        std::string want = name.GetString();
        std::erase(want, ' ');
        EXPECT_EQ(Squeezed(label), want);
        CRect r = label->GetRectInParent();
        screen->ClientToScreen(&r);
        EXPECT_NE(ink(shot, r.left, r.top, r.right, r.bottom).find('#'), std::string::npos) << "its name is not drawn";
    }
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, OptionsTabLabels, ::testing::Values("ANG", "FRA"),
                         [](const auto& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(BothLanguages, OptionsVoiceLabels, ::testing::Values("ANG", "FRA"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace kestrova::test
