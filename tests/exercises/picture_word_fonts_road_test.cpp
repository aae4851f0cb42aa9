// The picture-and-word tab's words in the running program, at 640 and at
// 1024 pixels wide: one font for every word, 22 points scaled to the
// screen, made smaller only as far as the longest word needs to fit its
// row.
#include <gtest/gtest.h>

#include <string>

#include "display/text/font_table.h"
#include "exercises/picture_word.h"
#include "platform/registry/app_profile.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

void ExpectOneScaledFont(const std::string& mode, int width) {
    ProgramOptions options;
    options.one_course = true;
    options.display_mode = mode;
    options.prepare = [](ProgramRun&) { profile_write_int("Ver40\\MAIN", "RecoEnable", 0); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_TRUE(OpenExerciseTab(run, 3806));
    auto* nine = CurrentExercise<CType9>(run);
    ASSERT_NE(nine, nullptr);
    ASSERT_GE(nine->Shown().size(), 2u);
    // The 22 points of the words, scaled to the screen's width.
    CPolice scaled;
    scaled.CreateCopy(TableFont(9), TableFont(9).GetRatio());
    scaled.SetSize(22.0 * width / 640.0, FALSE, FALSE);
    int size = -1;
    for (size_t i = 0; i < nine->Shown().size(); ++i) {
        CFenTexte* w = nine->WordWindow(static_cast<int>(i));
        ASSERT_NE(w, nullptr) << i;
        ASSERT_NE(w->GetPolice(), nullptr) << i;
        if (size < 0) size = w->GetPolice()->GetSize();
        EXPECT_EQ(w->GetPolice()->GetSize(), size) << "word " << i << " has a font of its own";
        // Every word fits its row on one line.
        EXPECT_LE(w->m_Lignes.GetSize(), 1) << i;
    }
    EXPECT_LE(size, scaled.GetSize());
    // The sample's words are short: they fit at the full scaled size.
    EXPECT_EQ(size, scaled.GetSize());
    EXPECT_EQ(run.close(), 0);
}

TEST(PictureWordFontsRoad, At640) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ExpectOneScaledFont("", 640);
}

TEST(PictureWordFontsRoad, At1024) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ExpectOneScaledFont("1024x768x32", 1024);
}

}  // namespace
}  // namespace kestrova::test
