// The reference corner's screens in a frame, on the kit's screen files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/config/course_config.h"
#include "display/screens/sprite_button.h"
#include "core/config/context.h"
#include "core/course/glossary.h"
#include "platform/fs/windows_path.h"
#include "reference/dictionary.h"
#include "reference/glossary_screen.h"
#include "reference/help_screen.h"
#include "reference/reference_host.h"
#include "reference/reference_screen.h"
#include "tests/display/support/screen_frame.h"
#include "tests/tools/kit/sample_build.h"

namespace {

using namespace kestrova;

// Shows the reference screens in the test frame and reads back their buttons, columns, tabs and
// selection. The fixture prepares the screen files and the help path, then a test sets the global
// state it needs (the reference host, the dictionary or g_Glossaire), shows a new screen and
// finally leaves the frame. That state outlives a single screen, so it is set before the screen is
// created and the host is reset after each test.
constexpr int kDisabled = 3;  // the button states: 0 up, 1 pressed, 2 hover, 3 disabled

class ReferenceScreens : public test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        for (const char* screen : {"Aide", "GraDi"}) kit::write_sample_screen(files, screen);
        // The joined path is a temporary that dies with this statement, so the application gets
        // its own heap copy.
        app_->m_pszHelpFilePath = strdup((files.str() + "ANG.HLP").c_str());
        g_CourseConfig.RefreshFolder();
    }
    void TearDown() override {
        ScreenTest::TearDown();
        // The host may be a local of the test that set it; resetting it here also covers a test
        // that an ASSERT ended early.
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
    // Stops the test before the next line dereferences a missing button.
    ASSERT_NE(help->FindButton(5025), nullptr);
    EXPECT_EQ(help->FindButton(5025)->GetState(), kDisabled);
    for (UINT command : {5000u, 5001u, 5002u, 5003u, 5004u, 5005u, 5006u, 5007u, 5008u, 5009u, 5029u, 5010u, 5027u,
                         5028u})
        EXPECT_NE(help->FindButton(command), nullptr) << command;

    Tutor tutor;
    reference::SetReferenceHost(&tutor);
    // The presence is checked on a second screen, created once the host is set; the first one was
    // shown without a host.
    auto* again = new CVueHelp;
    ASSERT_TRUE(frame().Show(again));
    EXPECT_NE(again->FindButton(5025)->GetState(), kDisabled);
    frame().Leave();
}

TEST_F(ReferenceScreens, WithoutADictionaryTheBandHoldsTwoTabsTheGrammarLast) {
    // Comes before the screen is created, so that its tabs are laid out with no dictionary loaded.
    UnloadDictionary();
    auto* corner = new CVueGramDico;
    ASSERT_TRUE(frame().Show(corner));
    EXPECT_EQ(corner->FindButton(2102), nullptr);
    ASSERT_NE(corner->FindButton(2101), nullptr);
    EXPECT_EQ(corner->FindButton(2101)->m_nVariant, 3);
    // Both columns are 250 wide and 300 high, with a gap of 20 between 310 and 330.
    EXPECT_EQ(corner->m_rcColumnA, CRect(60, 60, 310, 360));
    EXPECT_EQ(corner->m_rcColumnB, CRect(330, 60, 580, 360));
    frame().Leave();
}

// Opened on a word the glossary knows (a lesson word): the glossary tab at
// the word's letter and page, the word selected.
TEST_F(ReferenceScreens, OpenedOnAGlossaryWordShowsItsLetterPageAndSelection) {
    const std::filesystem::path course = std::filesystem::path(KESTROVA_BINARY_DIR) / "courses" / "ANG10001";
    const CString folder = CString(kestrova::fs::to_windows_path(course.string()).c_str()) + "\\";
    ASSERT_EQ(g_Glossaire.Load(folder, "FRA", 0), 1);
    int card = -1;
    for (int i = 0; i < static_cast<int>(g_Glossaire.m_forms.size()); ++i)
        if (g_Glossaire.GetFormeNeutreText(i) == "card") card = i;
    ASSERT_GE(card, 0);
    CContexte word;
    // The context carries the entry's word index, while card is a position in m_forms; the
    // selection below is compared with the position.
    word.SetGlossaryIndex(g_Glossaire.m_forms[static_cast<size_t>(card)].word);
    auto* corner = new CVueGramDico;
    ASSERT_TRUE(frame().Show(corner, &word));
    EXPECT_EQ(corner->GetCurrentTab(), 0);
    auto* glossary = dynamic_cast<CVueGlossaire*>(corner->GetTab(0));
    ASSERT_NE(glossary, nullptr);
    EXPECT_EQ(glossary->m_nSelected, card);
    EXPECT_EQ(glossary->m_nLetter, g_Glossaire.GetLetterOfWord(g_Glossaire.m_forms[static_cast<size_t>(card)].word));
    // The cast turns a negative page into a huge number, so this one check covers both ends before
    // m_pages is indexed.
    ASSERT_LT(static_cast<size_t>(glossary->m_nPage), glossary->m_pages.size());
    // A page holds its first and last positions, both included: a page of 10 to 19 would accept a
    // card at 10 or at 19.
    EXPECT_LE(glossary->m_pages[static_cast<size_t>(glossary->m_nPage)].first, card);
    EXPECT_GE(glossary->m_pages[static_cast<size_t>(glossary->m_nPage)].second, card);
    // Row step 25 on a 640-wide page.
    EXPECT_EQ(glossary->m_nRowStep, 25);
    frame().Leave();
    // The glossary is global, so it is emptied for later tests, and only after the screen has been
    // left.
    g_Glossaire.Clear();
}

}  // namespace
