/*
 * Checks which options tab opens first, given a null context, a dialogue, a video or an exercise
 * of various types.
 */
#include "reference/options_tabs.h"

#include <gtest/gtest.h>


#include "core/config/context.h"

namespace {

using kestrova::reference::FirstOptionsTab;

TEST(OptionsTabs, TheContextLeftChoosesTheFirstTab) {
    EXPECT_EQ(FirstOptionsTab(nullptr), 3) << "no context: dialogues";
    CContexte dialogue(12);  // a sentence of a dialogue
    EXPECT_EQ(FirstOptionsTab(&dialogue), 3);
    CContexte video;
    video.SetKind(4);
    EXPECT_EQ(FirstOptionsTab(&video), 3) << "only exercises choose another tab";

    struct Case {
        int type, tab;
    };
    // For exercises the type decides: 5 and 11 open tab 2, 10 opens tab 3, and the other types
    // listed open tab 1.
    const Case cases[] = {{5, 2}, {11, 2}, {10, 3}, {1, 1}, {4, 1}, {6, 1}, {12, 1}, {0, 1}};
    for (const auto& c : cases) {
        CContexte exercise;
        exercise.SetExercise(c.type, 3);
        EXPECT_EQ(FirstOptionsTab(&exercise), c.tab) << "exercise type " << c.type;
    }
}

}  // namespace
