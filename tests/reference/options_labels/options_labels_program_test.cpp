// The options' two voice switches in the running program: the dialogues
// page's (voice answers in dialogues) and the recognition page's (voice in
// exercises) are two settings, and their labels must not read alike.
#include <gtest/gtest.h>

#include <string>

#include "reference/register_options.h"
#include "tests/support/program_driver.h"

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

INSTANTIATE_TEST_SUITE_P(BothLanguages, OptionsVoiceLabels, ::testing::Values("ANG", "FRA"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace kestrova::test
