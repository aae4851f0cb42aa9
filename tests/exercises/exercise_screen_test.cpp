// The exercise screen on the headless page with the sample's "Exo" screen
// file: the first tab from the catalogue, tab switches, Next exercise
// (refused while answering), a tab whose file cannot be used, and time-up.
#include "exercises/exercise_screen.h"

#include <gtest/gtest.h>

#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/settings.h"
#include "core/course/exercise_catalogue.h"
#include "display/screens/sprite_button.h"
#include "exercises/association.h"
#include "exercises/ordering.h"
#include "tests/display/support/screen_frame.h"
#include "tests/tools/kit/sample_build.h"
#include "tracking/statistics.h"
#include "tracking/tracking_host.h"

namespace kestrova::test {
namespace {

class CatalogueHost : public TrackingHost {
public:
    CListeExercice* GetCatalogue() override { return catalogue; }
    CListeExercice* catalogue = nullptr;
};

class ExerciseScreen : public ScreenTest {
protected:
    PageFormat page() const override { return PageFormat{640, 480, 32}; }
    void SetUp() override {
        ScreenTest::SetUp();
        g_Parametres.RecoEnable = 0;
        kit::write_sample_screen(files_, "Exo", 640, "E06Exo.ECR");
        app_->m_pszHelpFilePath = strdup((files_.str() + "KESTROVA.HLP").c_str());
        g_CourseConfig.RefreshFolder();
        files_.write("EXERCICE/EXERCICE.INI", "[Type1]\nNb=1\n[Type2]\nNb=2\n[Type3]\nNb=1\n");
        files_.write("EXERCICE/Type1.001", "[Type1]\nSRC1=a\nSRC2=b\nDEST1=x\nDEST2=y\n");
        files_.write("EXERCICE/Type2.001", "[Type2]\nPART1=one\nPART2=two\nPART3=three\n");
        files_.write("EXERCICE/Type2.002", "[Type2]\nPART1=four\nPART2=five\n");
        files_.write("EXERCICE/Type3.001", "[Type3]\nPART1=lonely\n");  // no text
        ASSERT_TRUE(catalogue_.Load(CString((files_.str() + "EXERCICE\\EXERCICE.INI").c_str())));
        host_.catalogue = &catalogue_;
        SetTrackingHost(&host_);
        g_bResultsReset = 0;
    }
    void TearDown() override {
        ScreenTest::TearDown();
        SetTrackingHost(nullptr);
        g_Parametres.RecoEnable = 1;
    }
    CExercice* show() {
        auto* s = static_cast<CExercice*>(RUNTIME_CLASS(CExercice)->CreateObject());
        CContexte context;
        EXPECT_TRUE(frame().Show(s, &context));
        pump();
        return s;
    }
    TempFolder files_;
    CListeExercice catalogue_;
    CatalogueHost host_;
};

TEST_F(ExerciseScreen, TabsNextExerciseAndARefusedTab) {
    CExercice* s = show();
    ASSERT_NE(s->GetCurrentExercise(), nullptr);
    EXPECT_EQ(s->GetCurrentExercise()->GetTypeNumber(), 1);
    EXPECT_EQ(s->GetCurrentExercise()->GetState(), 2);
    ASSERT_NE(s->FindButton(1433), nullptr);
    EXPECT_TRUE(s->GetFlags() & CExercice::kNextWanted);

    // The ordering tab.
    s->SendMessage(WM_COMMAND, 3799, 0);
    pump();
    CTypeBase* two = s->GetCurrentExercise();
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->GetTypeNumber(), 2);
    EXPECT_EQ(s->GetCurrentTab(), 1);

    // Answering: Next exercise and Page Down are refused.
    two->SetState(3);
    EXPECT_FALSE(s->GetFlags() & CExercice::kNextWanted);
    s->SendMessage(WM_COMMAND, 1433, 0);
    s->SendMessage(WM_COMMAND, 51, 0);
    EXPECT_EQ(s->GetCurrentExercise(), two);
    // Loaded again: Next gives the following exercise of the type.
    two->SetState(2);
    const CString first = two->GetExercisePath();
    s->SendMessage(WM_COMMAND, 1433, 0);
    pump();
    ASSERT_NE(s->GetCurrentExercise(), nullptr);
    EXPECT_NE(s->GetCurrentExercise()->GetExercisePath(), first);
    EXPECT_EQ(s->GetCurrentExercise()->GetState(), 2);
    EXPECT_FALSE(s->GetFlags() & CExercice::kSwitching);

    // A tab whose file has no text: nothing is made, the screen stays.
    s->SendMessage(WM_COMMAND, 3800, 0);
    pump();
    EXPECT_EQ(s->GetTab(2), nullptr);
    EXPECT_EQ(s->GetCurrentExercise()->GetTypeNumber(), 2);

    // Time up finishes the exercise as Finish does.
    s->OnControlNotify(s->GetChrono(), 0);
    pump();
    EXPECT_EQ(s->GetCurrentExercise()->GetState(), 5);
    EXPECT_EQ(s->GetCurrentExercise()->GetChecks(), 0);
}

}  // namespace
}  // namespace kestrova::test
