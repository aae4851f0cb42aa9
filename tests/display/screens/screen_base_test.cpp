// The screen base: the navigation rule over the course's and the student's
// flags, the commands it enables from what the application reports, the
// translation byte, creation inside a container, layout, and a screen going
// through the back history and coming back.
#include <gtest/gtest.h>

#include "core/config/settings.h"
#include "platform/fs/archive.h"
#include "platform/fs/mem_file.h"
#include "screen_fixture.h"

namespace kestrova::test {
namespace {

// Runs CVueBase screens inside the fixture's frame and sets what they consult: the course's flags,
// the student's flags and what the host reports. The flag tests go through flags(), which writes
// both stores under the name "Test", the one their screens are constructed with. Other tests set
// the host's fields or show real screens in the frame, then read back parent, position or restored
// content. The course configuration is global, so TearDown parses an empty text to keep one test's
// flags out of the next.
class ScreenBaseTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        app_->SetRegistryKey("Kestrova");
        g_Parametres.UseSettings = 0;
    }
    void TearDown() override {
        g_CourseConfig.Parse("");
        ScreenTest::TearDown();
    }
    // The course's and the student's flags for the screen "Test".
    static void flags(const char* course, const char* settings) {
        CString text;
        text.Format("Test=%s\r\n", course);
        g_CourseConfig.Parse(text);
        g_Parametres.WriteProfileString("NAVIGATIONS", "Test", settings);
    }
};

constexpr const char* kAll = "1,1,1,1,1,1,1,1,1,1,1";

// A command passes when its course flag is anything but 0 and its settings flag is exactly 1. So a
// course 2 with a settings 1 allows Back, while a course 1 with a settings 2 refuses Home. Flags
// go by position: the 0 in second place that stops Home in the first row leaves Back allowed in
// the second. A command without a flag passes even when all flags are 0.
TEST_F(ScreenBaseTest, TheCourseForbidsAndOtherwiseOnlyTheSettingsOneAllows) {
    struct Case {
        const char* course;
        const char* settings;
        UINT command;
        BOOL allowed;
    } cases[] = {
        {"1,0,1,1,1,1,1,1,1,1,1", kAll, ID_FRAME_HOME, FALSE},
        {"1,0,1,1,1,1,1,1,1,1,1", "1,1,1,1,1,1,1,1,1,1,1", ID_FRAME_BACK, TRUE},
        {kAll, "1,2,1,1,1,1,1,1,1,1,1", ID_FRAME_HOME, FALSE},  // a settings 2 forbids too
        {kAll, "1,0,1,1,1,1,1,1,1,1,1", ID_FRAME_HOME, FALSE},
        {kAll, kAll, ID_FRAME_HOME, TRUE},
        {"2,1,1,1,1,1,1,1,1,1,1", kAll, ID_FRAME_BACK, TRUE},  // only the course's 0 forbids
        {"1,1,1,1,1,1,1,1,1,1,0", kAll, ID_FRAME_HELP, FALSE},  // the last flag
        {kAll, "1,1,1,1,1,1,1,1,1,1,0", ID_FRAME_HELP, FALSE},
        {"1,1,0,1,1,1,1,1,1,1,1", kAll, ID_FRAME_VIDEO, FALSE},  // third flag is video
        {"1,1,1,1,0,1,1,1,1,1,1", kAll, ID_FRAME_LESSON, FALSE},  // fifth is the lesson
        {"0,0,0,0,0,0,0,0,0,0,0", "0,0,0,0,0,0,0,0,0,0,0", 130, TRUE},  // outside the table
        {"0,0,0,0,0,0,0,0,0,0,0", kAll, ID_FRAME_COURSE_CHOICE, TRUE},   // 3786 has no flag
    };
    // Built before any flags are written and reused for each row, so the answer has to come from
    // the flags as they stand at the call.
    CVueBase screen("Test", IDD_SCREEN_FORM);
    for (const Case& c : cases) {
        flags(c.course, c.settings);
        EXPECT_EQ(screen.IsNavigationAllowed(c.command), c.allowed) << c.course << " / " << c.settings << " / " << c.command;
    }
}

TEST_F(ScreenBaseTest, CommandsFollowWhatTheApplicationReports) {
    flags(kAll, kAll);
    CVueBase screen("Test", IDD_SCREEN_FORM);
    // No course: the course's commands are off, the frame's own stay on.
    for (UINT c : {ID_FRAME_LESSON, ID_FRAME_REFERENCE, ID_FRAME_PRONUNCIATION, ID_FRAME_EXERCISES, ID_FRAME_STATISTICS,
                   ID_FRAME_COURSE_CHOICE, ID_FRAME_VIDEO})
        EXPECT_FALSE(screen.IsCommandEnabled(c)) << c;
    // The UINT{} wrappers give the braced list one element type; a range for cannot deduce it from
    // mixed types.
    for (UINT c : {UINT{ID_FRAME_BACK}, UINT{ID_FRAME_HOME}, UINT{ID_FRAME_OPTIONS}, 3788u, 130u}) EXPECT_TRUE(screen.IsCommandEnabled(c)) << c;
    host().course = TRUE;
    host().several_home_images = TRUE;
    host().video = TRUE;
    for (UINT c : {ID_FRAME_LESSON, ID_FRAME_REFERENCE, ID_FRAME_PRONUNCIATION, ID_FRAME_EXERCISES, ID_FRAME_STATISTICS,
                   ID_FRAME_COURSE_CHOICE, ID_FRAME_VIDEO})
        EXPECT_TRUE(screen.IsCommandEnabled(c)) << c;
    // Allowed by the application but forbidden by the flags.
    flags("1,1,1,1,0,1,1,1,1,1,1", kAll);
    // The host still reports a course here, so the refusal can only come from the fifth flag.
    EXPECT_FALSE(screen.IsCommandEnabled(ID_FRAME_LESSON));
}

TEST_F(ScreenBaseTest, TranslationNeedsTheSettingAndAScreenThatTranslates) {
    flags(kAll, kAll);
    struct Translating : CVueBase {
        Translating() : CVueBase("Test", IDD_SCREEN_FORM) {}
        BOOL CanTranslate() override { return TRUE; }
    } translating;
    CVueBase plain("Test", IDD_SCREEN_FORM);
    // The same setting lets the other screen translate on the next line, so this refusal comes
    // from CanTranslate alone.
    EXPECT_FALSE(plain.IsCommandEnabled(ID_FRAME_TRANSLATION));
    EXPECT_TRUE(translating.IsCommandEnabled(ID_FRAME_TRANSLATION));
    g_Parametres.WriteProfileInt("PRO", "TranslationEnable", 0);
    EXPECT_FALSE(translating.IsCommandEnabled(ID_FRAME_TRANSLATION));
    // The byte: any non-zero shows.
    EXPECT_TRUE(plain.ShowTranslation(5));
    // The 5 is stored as 1. This screen cannot translate, yet it takes the byte: ShowTranslation
    // does not depend on CanTranslate.
    EXPECT_EQ(plain.m_bTranslationShown, 1);
    EXPECT_FALSE(plain.ShowTranslation(0));
    EXPECT_FALSE(plain.IsTranslationShown());
}

TEST_F(ScreenBaseTest, CaptionIsTheCourseTitleOrEmpty) {
    CVueBase screen("Test", IDD_SCREEN_FORM);
    // Set before the course is reported, so the empty caption below is due to the missing course,
    // not to a missing title.
    host().title = "English for travel";
    EXPECT_EQ(screen.GetCaption(), "");
    host().course = TRUE;
    EXPECT_EQ(screen.GetCaption(), "English for travel");
    EXPECT_EQ(screen.GetTitle(), "");
}

TEST_F(ScreenBaseTest, CreateFindsTheContainerAndLayoutMovesTheWindow) {
    auto* container = new FileScreen();
    ASSERT_TRUE(frame().Show(container));
    EXPECT_EQ(container->GetParentScreen(), nullptr);
    EXPECT_EQ(container->GetTopScreen(), container);
    EXPECT_TRUE(container->GetStyle() & WS_VISIBLE);
    auto* tab = new FileScreen();
    ASSERT_TRUE(tab->Create(nullptr, nullptr, WS_POPUP, CRect(0, 0, 0, 0), container, 0));
    EXPECT_EQ(tab->GetParentScreen(), container);
    EXPECT_EQ(tab->GetTopScreen(), container);
    EXPECT_TRUE(tab->GetStyle() & WS_CHILD);  // whatever style was asked
    CString text;
    tab->GetWindowText(text);
    EXPECT_EQ(text, "CVueSprite");
    CRect out;
    // The qualified call runs the base's Layout alone, bypassing any override; that is why it can
    // be given no buffer.
    tab->CVueBase::Layout(&out, nullptr, 10, 20, 110, 220, 0, 0);
    EXPECT_EQ(out, CRect(10, 20, 110, 220));
    EXPECT_EQ(tab->m_rcView, CRect(10, 20, 110, 220));
    CRect placed;
    tab->GetWindowRect(&placed);
    // GetWindowRect answers in screen coordinates, while Layout placed the tab relative to the
    // container's client area.
    container->ScreenToClient(&placed);
    EXPECT_EQ(placed, CRect(10, 20, 110, 220));
    tab->DestroyWindow();
}

// A screen that keeps a value through the back history.
class HistoryScreen : public FileScreen {
    DECLARE_SERIAL(HistoryScreen)
public:
    // Needed by DECLARE_SERIAL: ReadObject default-constructs the object, then fills it through
    // Serialize.
    HistoryScreen() = default;
    void Serialize(CArchive& ar) override {
        // The base's part comes first in both directions, and the fields are read in the order
        // they were written; changing one side alone misreads the archive.
        FileScreen::Serialize(ar);
        if (ar.IsStoring())
            ar << kept << file;
        else
            ar >> kept >> file;
    }
    int32_t kept = 0;
};
// The runtime base is CVueSprite, not the C++ base FileScreen, so IsKindOf climbs from here
// straight to CVueSprite.
IMPLEMENT_SERIAL(HistoryScreen, CVueSprite, 1)

TEST_F(ScreenBaseTest, AScreenGoesIntoTheHistoryAndComesBackWhole) {
    TempFolder files;
    auto* first = new HistoryScreen;
    first->file = write_screen(files, "basic.ECR", basic_screen());
    first->kept = 42;
    ASSERT_TRUE(frame().Show(first));
    CMemFile history;
    {
        // The block matters: CArchive buffers its writes, and closing it at the brace flushes them
        // into the memory file before it is read back.
        CArchive ar(&history, CArchive::store);
        first->Deactivate();
        first->Leave();
        ar.WriteObject(first);
    }
    // The first screen is not touched after this; what follows relies only on the archived bytes.
    frame().Leave();
    history.SeekToBegin();
    CObject* back = nullptr;
    {
        CArchive ar(&history, CArchive::load);
        // ReadObject throws if the stored class does not derive from CVueBase.
        back = ar.ReadObject(RUNTIME_CLASS(CVueBase));
    }
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->IsKindOf(RUNTIME_CLASS(HistoryScreen)));
    auto* restored = static_cast<HistoryScreen*>(back);
    // Checked before the screen is shown, so the 42 can only have come from the archive.
    EXPECT_EQ(restored->kept, 42);
    ASSERT_TRUE(frame().Show(restored));
    pump();
    EXPECT_EQ(restored->m_buttons.GetSize(), 2);
    EXPECT_EQ(pixel(104, 48), 60u);
}

}  // namespace
}  // namespace kestrova::test
