// The reference corner's screens in a frame, on the kit's screen files.
#include <gtest/gtest.h>

#include <cstring>

#include "core/config/course_config.h"
#include "display/screens/sprite_button.h"
#include "reference/dictionary.h"
#include "reference/help_screen.h"
#include "reference/reference_host.h"
#include "reference/reference_screen.h"
#include "tests/display/support/screen_frame.h"
#include "tests/tools/kit/sample_build.h"

namespace {

using namespace kestrova;

constexpr int kDisabled = 3;  // the button states: 0 up, 1 pressed, 2 hover, 3 disabled

class ReferenceScreens : public test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        for (const char* screen : {"Aide", "GraDi"}) kit::write_sample_screen(files, screen);
        app_->m_pszHelpFilePath = strdup((files.str() + "ANG.HLP").c_str());
        g_CourseConfig.RefreshFolder();
    }
    void TearDown() override {
        ScreenTest::TearDown();
        reference::SetReferenceHost(nullptr);
    }
    test::TempFolder files;
};

class Tutor : public reference::ReferenceHost {
public:
    bool IsTutorPresent() override { return true; }
};

TEST_F(ReferenceScreens, TheTutorButtonFollowsTheTutorsPresence) {
    auto* help = new CVueHelp;
    ASSERT_TRUE(frame().Show(help));
    ASSERT_NE(help->FindButton(5025), nullptr);
    EXPECT_EQ(help->FindButton(5025)->GetState(), kDisabled);
    for (UINT command : {5000u, 5001u, 5002u, 5003u, 5004u, 5005u, 5006u, 5007u, 5008u, 5009u, 5029u, 5010u, 5027u,
                         5028u})
        EXPECT_NE(help->FindButton(command), nullptr) << command;

    Tutor tutor;
    reference::SetReferenceHost(&tutor);
    auto* again = new CVueHelp;
    ASSERT_TRUE(frame().Show(again));
    EXPECT_NE(again->FindButton(5025)->GetState(), kDisabled);
    frame().Leave();
}

TEST_F(ReferenceScreens, WithoutADictionaryTheBandHoldsTwoTabsTheGrammarLast) {
    UnloadDictionary();
    auto* corner = new CVueGramDico;
    ASSERT_TRUE(frame().Show(corner));
    EXPECT_EQ(corner->FindButton(2102), nullptr);
    ASSERT_NE(corner->FindButton(2101), nullptr);
    EXPECT_EQ(corner->FindButton(2101)->m_nVariant, 3);
    EXPECT_EQ(corner->m_rcColumnA, CRect(60, 60, 310, 360));
    EXPECT_EQ(corner->m_rcColumnB, CRect(330, 60, 580, 360));
    frame().Leave();
}

}  // namespace
