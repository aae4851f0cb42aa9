// The tab container on the kit's "GraDi" screen file, with test tab classes
// that record what the container asks of them; one of them enters the
// file's "Grammaire" storage and draws over the container's background.
#include "display/screens/tab_screen.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/config/context.h"
#include "core/config/settings.h"
#include "display/screens/reco_screen.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/text_window_list.h"
#include "platform/afx/message_map.h"
#include "platform/base/exception_owner.h"
#include "platform/fs/mem_file.h"
#include "platform/base/message_box.h"
#include "tests/display/support/screen_frame.h"
#include "tests/tools/kit/sample_build.h"

namespace kestrova::test {
namespace {

// One log shared by the tabs, because the container makes them from their runtime classes and a
// test has no chance to hand each one a recorder. It outlives a test, so it has to be cleared
// before use.
std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}

// A tab screen that records the container's calls; the file-less tabs draw
// only their background.
class RecordingTab : public CVueSprite {
public:
    // The tag is kept as a pointer, so it must outlive the tab; the string literals passed by the
    // classes below do.
    RecordingTab(LPCTSTR name, const char* tag) : CVueSprite(name, IDD_SCREEN_FORM), m_tag(tag) {}
    BOOL Create(LPCSTR c, LPCSTR n, DWORD s, const RECT& r, CWnd* p, UINT id, CCreateContext* x) override {
        // Recorded before the base class runs, so the log shows that the container asked, even if
        // creation then fails.
        record("create");
        return CVueSprite::Create(c, n, s, r, p, id, x);
    }
    // Records whether a context came and goes no further: the base class is not called and the
    // pointer is not kept.
    void SetContext(CContexte* context) override { record(context ? "context" : "no context"); }
    BOOL Enter() override {
        record("enter");
        return CVueSprite::Enter();
    }
    BOOL Leave() override {
        record("leave");
        return CVueSprite::Leave();
    }
    BOOL Activate() override {
        record("activate");
        return TRUE;
    }
    BOOL Deactivate() override {
        record("deactivate");
        return TRUE;
    }
    CString GetTitle() override { return m_tag; }
    BOOL CanTranslate() override { return TRUE; }
    // A new object on each call, which the caller has to delete. Its code 7 differs from the 3 of
    // the fixture's `sentence`, so a test can tell which of the two it got.
    CContexte* GetContext() override { return new CContexte(static_cast<DWORD>(7)); }
    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override {
        // The window's visibility at this moment goes into the log, which is how the tests see
        // that a tab is shown before it is laid out.
        record(IsWindowVisible() ? "layout shown" : "layout hidden");
        Freeze();
        CBufferView::Layout(out, buffer, left, top, right, bottom, originX, originY);
        // A tab with an empty name has no screen file to load and keeps the plain background.
        if (*GetName()) LoadScreen(g_CourseConfig.MakeScreenFileName(GetName()));
        Unfreeze();
        // Set last, so the caller receives the view's rectangle as it stands after the load,
        // whatever the base layout wrote there. A caller may pass null.
        if (out) *out = m_rcView;
    }
    void record(const char* what) { calls().push_back(std::string(m_tag) + " " + what); }
    const char* m_tag;
};

// The reference corner's grammar tab: the container's file, its own storage.
class GrammarTab : public RecordingTab {
    // Gives the class the runtime information the container needs to create it and an archive
    // needs to restore it. Both use the constructor without arguments.
    DECLARE_SERIAL(GrammarTab)
public:
    GrammarTab() : RecordingTab("GraDi", "grammar") {}
    // Runs on the container's file and steps down into "Grammaire", so that the sprite number in
    // BuildSprites is looked up there and not at the root.
    void EnterViewStorage(StorageStack* screenFile) override { screenFile->OpenStorage("Grammaire", FALSE, TRUE); }
    void BuildSprites(StorageStack* screenFile) override { LoadSprite(screenFile, 2140); }
};
// The base named here is CVueSprite because RecordingTab declares no runtime class of its own.
IMPLEMENT_SERIAL(GrammarTab, CVueSprite, 1)

class SecondTab : public RecordingTab {
    DECLARE_SERIAL(SecondTab)
public:
    SecondTab() : RecordingTab("", "second") {}
};
IMPLEMENT_SERIAL(SecondTab, CVueSprite, 1)

class ThirdTab : public RecordingTab {
    DECLARE_SERIAL(ThirdTab)
public:
    ThirdTab() : RecordingTab("", "third") {}
};
IMPLEMENT_SERIAL(ThirdTab, CVueSprite, 1)

class GrammarCorner : public CVueAOnglet {
    DECLARE_SERIAL(GrammarCorner)
public:
    // The order of the classes is the order of the buttons: command 2100 selects the first, 2102
    // the third. The range therefore has to hold as many ids as there are classes.
    GrammarCorner() : CVueAOnglet("GraDi", 2100, 2102) {
        m_TabClasses.Add(RUNTIME_CLASS(GrammarTab));
        m_TabClasses.Add(RUNTIME_CLASS(SecondTab));
        m_TabClasses.Add(RUNTIME_CLASS(ThirdTab));
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_SERIAL(GrammarCorner, CVueAOnglet, 1)
BEGIN_MESSAGE_MAP(GrammarCorner, CVueAOnglet)
ON_COMMAND_RANGE(2100, 2102, OnTabCommand)
END_MESSAGE_MAP()

// A container whose default tab is none.
class EmptyCorner : public GrammarCorner {
public:
    // Tabs are numbered from 1 in this call, and 0 asks for the default one. Answering 0 means
    // that no tab was made; other numbers go to the normal path.
    int CreateTab(int tab) override { return tab == 0 ? 0 : GrammarCorner::CreateTab(tab); }
};

// A fourth tab whose button the file lacks.
class FourTabs : public CVueAOnglet {
public:
    // Ids 2100 to 2103 for four classes, while the sample file has buttons for the first three. A
    // class may fill several slots.
    FourTabs() : CVueAOnglet("GraDi", 2100, 2103) {
        m_TabClasses.Add(RUNTIME_CLASS(SecondTab));
        m_TabClasses.Add(RUNTIME_CLASS(SecondTab));
        m_TabClasses.Add(RUNTIME_CLASS(SecondTab));
        m_TabClasses.Add(RUNTIME_CLASS(ThirdTab));
    }
};

class TabScreen : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        kit::write_sample_screen(files, "GraDi");
        // The program folder is the help file's.
        app_->m_pszHelpFilePath = strdup((files.str() + "KESTROVA.HLP").c_str());
        // Has to follow the change of the help file path, from which the folder is taken;
        // otherwise the tabs would look for "GraDi" in the former folder.
        g_CourseConfig.RefreshFolder();
        calls().clear();
    }
    void TearDown() override {
        ScreenTest::TearDown();
        // A global setting that one test switches on; left at 1 it would carry over into the tests
        // that follow.
        g_Parametres.TestMode = 0;
    }
    void command(CWnd* screen, UINT id) {
        // SendMessage returns after the handler has run; the pump then delivers whatever the
        // handler left in the queue.
        screen->SendMessage(WM_COMMAND, id, 0);
        pump();
    }
    // A button's look as (variant, depth): (2, 48) for the current tab, (1, 50) for the others.
    // (-1, -1) means no such button, and a depth of -1 a button without a sprite.
    static std::pair<int, int> look(CVueSprite* s, UINT command) {
        CBoutonDeSprite* b = s->FindButton(command);
        if (!b) return {-1, -1};
        return {b->m_nVariant, b->GetSprite() ? b->GetSprite()->GetDepth() : -1};
    }
    TempFolder files;
    CContexte sentence{3};
};

TEST_F(TabScreen, TabButtonsSelectTheirTabsOnce) {
    auto* corner = new GrammarCorner;
    EXPECT_EQ(corner->GetTabCount(), 3);
    ASSERT_TRUE(frame().Show(corner, &sentence));
    // Showing the container with a context is enough to bring up the default tab. No "deactivate"
    // appears, since no tab was current before.
    EXPECT_EQ(calls(), (std::vector<std::string>{"grammar create", "grammar context", "grammar enter",
                                                 "grammar layout shown", "grammar activate"}));
    EXPECT_EQ(corner->GetCurrentTab(), 0);
    // The tab area leaves the title strip above it and the page buttons
    // below it to the container.
    EXPECT_EQ(corner->m_rcTabArea, CRect(40, 40, 640, 400));
    EXPECT_EQ(corner->m_rcButtonBand, CRect(0, 0, 40, 440));

    // A first selection creates, enters, shows, lays out and activates.
    calls().clear();
    command(corner, 2101);
    EXPECT_EQ(corner->GetCurrentTab(), 1);
    // The new tab is created, given its context and entered while the old one is still current;
    // the old one is deactivated just before the new one is laid out.
    EXPECT_EQ(calls(), (std::vector<std::string>{"second create", "second context", "second enter",
                                                 "grammar deactivate", "second layout shown", "second activate"}));
    // The tab left behind is hidden, not destroyed, so coming back to it needs no second create or
    // enter.
    EXPECT_FALSE(corner->GetTab(0)->IsWindowVisible());
    calls().clear();
    command(corner, 2101);  // the current tab: nothing
    EXPECT_TRUE(calls().empty());
    // A later one only shows, lays out and activates.
    command(corner, 2100);
    EXPECT_EQ(calls(), (std::vector<std::string>{"second deactivate", "grammar layout shown", "grammar activate"}));
    EXPECT_EQ(std::string(corner->GetTitle()), "grammar");
    EXPECT_TRUE(corner->CanTranslate());
    // GetContext hands over a new object, so the test takes ownership. Its code 7 shows that the
    // call was passed on to the current tab.
    std::unique_ptr<CContexte> context(corner->GetContext());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetCode(), 7u);

    // Leaving reaches the current tab's Deactivate and every tab's Leave.
    calls().clear();
    frame().Leave();
    // The third tab was never selected, so it does not exist and has nothing to leave.
    EXPECT_EQ(calls(), (std::vector<std::string>{"grammar deactivate", "grammar leave", "second leave"}));
}

// Selecting a tab changes two buttons: the new one takes its second variant and the depth 48, the
// old one returns to variant 1 and depth 50. The smaller depth lies in front.
TEST_F(TabScreen, TheCurrentTabsButtonShowsItsSecondLookInFront) {
    auto* corner = new GrammarCorner;
    ASSERT_TRUE(frame().Show(corner, &sentence));
    EXPECT_EQ(look(corner, 2100), std::make_pair(2, 48));
    EXPECT_EQ(look(corner, 2102), std::make_pair(1, 50));
    command(corner, 2102);
    EXPECT_EQ(look(corner, 2100), std::make_pair(1, 50));
    EXPECT_EQ(look(corner, 2102), std::make_pair(2, 48));
    EXPECT_EQ(look(corner, 2101), std::make_pair(1, 50));
    // A new layout reloads the buttons and marks the current one again.
    CRect out;
    // Reloaded buttons come back in their first look, so the mark survives only because the
    // container sets it again after the load.
    corner->Layout(&out, &frame().buffer, 0, 0, 640, 480, 0, 0);
    EXPECT_EQ(look(corner, 2102), std::make_pair(2, 48));
    EXPECT_EQ(look(corner, 2100), std::make_pair(1, 50));
}

TEST_F(TabScreen, TheGrammarTabDrawsOverTheContainersBackground) {
    auto* corner = new GrammarCorner;
    ASSERT_TRUE(frame().Show(corner, &sentence));
    pump();
    auto* tab = static_cast<CVueSprite*>(corner->GetTab(0));
    // Compares pointers: the tab borrows the container's bitmap, which is why page coordinates can
    // be used to read the background below.
    EXPECT_EQ(tab->GetBackground(), corner->GetBackground());  // shared, not its own
    EXPECT_EQ(tab->GetTextWindows().GetCount(), 2);
    ASSERT_NE(tab->FindSprite(2140), nullptr);
    CDib* background = corner->GetBackground();
    ASSERT_NE(background, nullptr);
    // Page points of the tab area that no text or sprite of the tab covers.
    for (POINT p : {POINT{300, 200}, POINT{45, 45}, POINT{630, 430}, POINT{100, 420}}) {
        SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(buffer_index(p.x, p.y), *background->GetPixelAddress(p.x, p.y));
    }
    // The tab's sprite lands at its place in the page: the tab area starts
    // below the title strip, so tab (520, 12) is page (560, 52).
    CSprite* sprite = tab->FindSprite(2140);
    // The sprite keeps its coordinates within the tab; the 40 of the tab area's left edge is added
    // when it is drawn.
    EXPECT_EQ(sprite->GetX(), 520);
    // Its brown frame (its centre is the page's cream).
    EXPECT_NE(buffer_index(560 + 7, 52 + 20), *background->GetPixelAddress(567, 72));
}

// With no tab to ask, the container answers for itself: an empty title, no context, no
// translation.
TEST_F(TabScreen, WithoutACurrentTabTheContainerAsksToGoBack) {
    auto* corner = new EmptyCorner;
    ASSERT_TRUE(frame().Show(corner, &sentence));
    EXPECT_EQ(corner->GetCurrentTab(), -1);
    EXPECT_EQ(std::string(corner->GetTitle()), "");
    EXPECT_EQ(corner->GetContext(), nullptr);
    EXPECT_FALSE(corner->CanTranslate());
    // The request to go back is read from the frame after the queue has been emptied, and it must
    // have come exactly once.
    pump();
    EXPECT_EQ(frame().commands, (std::vector<UINT>{3784}));
    EXPECT_EQ(look(corner, 2100), std::make_pair(1, 50));
}

// Shown without a context, the container makes no tab until SetContext is called. That call
// creates the default tab and passes the null on, but does not enter, lay out or activate it.
TEST_F(TabScreen, SetContextWithoutAContextStillCreatesTheDefaultTab) {
    auto* corner = new GrammarCorner;
    ASSERT_TRUE(frame().Show(corner));
    ASSERT_EQ(corner->GetCurrentTab(), -1);
    calls().clear();
    corner->SetContext(nullptr);
    EXPECT_EQ(corner->GetCurrentTab(), 0);
    EXPECT_EQ(corner->m_pContext, nullptr);
    EXPECT_EQ(calls(), (std::vector<std::string>{"grammar create", "grammar no context"}));
}

TEST_F(TabScreen, ATabWithoutAButtonIsStillSelectedAndTheLackReported) {
    g_Parametres.TestMode = 1;
    std::vector<std::string> reports;
    // Answers in place of the dialog and keeps its text. The hook refers to the local `reports`.
    set_message_box_hook([&](const MessageBoxRequest& r) {
        reports.push_back(r.text);
        return IDOK;
    });
    auto* corner = new FourTabs;
    ASSERT_TRUE(frame().Show(corner, &sentence));
    // SelectTab counts from 1 and GetCurrentTab from 0, so tab 4 becomes index 3. The first button
    // still loses its mark although no button can take it over.
    EXPECT_TRUE(corner->SelectTab(4));
    EXPECT_EQ(corner->GetCurrentTab(), 3);
    EXPECT_EQ(look(corner, 2100), std::make_pair(1, 50));
    // Taken out before the next ASSERT, which could leave the test while the hook still refers to
    // a vector about to be destroyed.
    set_message_box_hook({});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("2103"), std::string::npos);
}

TEST_F(TabScreen, AnArchivedContainerComesBackWithHiddenTabsAndNoContext) {
    auto* corner = new GrammarCorner;
    ASSERT_TRUE(frame().Show(corner, &sentence));
    // Fills slots 0 and 2 and leaves slot 1 empty, so the archive has to keep a gap as well as
    // tabs.
    command(corner, 2102);
    CMemFile history;
    {
        // The inner block closes the archive, which writes its buffer out to `history` before the
        // file is read back.
        CArchive ar(&history, CArchive::store);
        corner->Deactivate();
        corner->Leave();
        ar.WriteObject(corner);
    }
    frame().Leave();
    history.SeekToBegin();
    CObject* back = nullptr;
    {
        CArchive ar(&history, CArchive::load);
        // The class is found by the name stored in the archive and may be any descendant of the
        // one given here. The checks below confirm that it is the corner itself.
        back = ar.ReadObject(RUNTIME_CLASS(CVueBase));
    }
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->IsKindOf(RUNTIME_CLASS(GrammarCorner)));
    auto* restored = static_cast<GrammarCorner*>(back);
    EXPECT_EQ(restored->GetCurrentTab(), 2);
    EXPECT_EQ(restored->m_pContext, nullptr);
    ASSERT_NE(restored->GetTab(0), nullptr);
    EXPECT_EQ(restored->GetTab(1), nullptr);
    ASSERT_NE(restored->GetTab(2), nullptr);
    EXPECT_TRUE(restored->GetTab(0)->IsKindOf(RUNTIME_CLASS(GrammarTab)));
    ASSERT_TRUE(restored->Create(nullptr, nullptr, 0, CRect(0, 0, 0, 0), &frame(), 0, nullptr));
    // Creating the window brings the restored tabs back hidden, even the one that is current;
    // showing it is left to a later step.
    EXPECT_FALSE(restored->GetTab(0)->IsWindowVisible());
    EXPECT_FALSE(restored->GetTab(2)->IsWindowVisible());
    // A tab created later gets no context.
    calls().clear();
    // Numbered from 1, so this fills the empty slot 1. The context was not archived, so the new
    // tab is told that there is none.
    restored->CreateTab(2);
    EXPECT_EQ(calls(), (std::vector<std::string>{"second create", "second no context"}));
    restored->DestroyWindow();
}

TEST_F(TabScreen, AnArchiveWithAnotherSlotCountIsRefused) {
    CMemFile history;
    {
        GrammarCorner two;
        // Shortens the slots but not the class list, so the archive holds a count of 2 where the
        // reader has 3.
        two.m_Tabs.SetSize(2);
        CArchive ar(&history, CArchive::store);
        two.Serialize(ar);
    }
    history.SeekToBegin();
    GrammarCorner three;
    bool refused = false;
    try {
        CArchive ar(&history, CArchive::load);
        three.Serialize(ar);
    } catch (CArchiveException* e) {
        // An MFC exception caught by pointer has to be deleted by its catcher; the owner takes
        // that over.
        CaughtException<CArchiveException> owner(e);
        refused = true;
    }
    EXPECT_TRUE(refused);
    // The refused archive has not changed the reader's own number of slots.
    EXPECT_EQ(three.GetTabCount(), 3);
}

TEST_F(TabScreen, DestroyingATabEmptiesItsSlot) {
    auto* corner = new GrammarCorner;
    ASSERT_TRUE(frame().Show(corner, &sentence));
    command(corner, 2101);
    calls().clear();
    // Numbered from 1: tab 2 is slot 1. Being current, it is deactivated before it leaves, and no
    // other tab is selected in its place, so the current index falls to -1.
    corner->DestroyTab(2);
    EXPECT_EQ(corner->GetTab(1), nullptr);
    EXPECT_EQ(corner->GetCurrentTab(), -1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"second deactivate", "second leave"}));
    corner->DestroyTab(2);  // empty: nothing
    command(corner, 2101);  // made again on the next selection
    EXPECT_NE(corner->GetTab(1), nullptr);
}

TEST_F(TabScreen, TheRecognitionScreenBaseIgnoresResults) {
    auto* screen = new CVueAvecReco("GraDi", IDD_SCREEN_FORM);
    ASSERT_TRUE(frame().Show(screen));
    // No result is expected to show; the calls just have to return, for zero as for another value.
    screen->OnRecognition(0);
    screen->OnRecognition(5);
    // Made through the runtime class, which passes no arguments, so the name is an empty string
    // and not null.
    CObject* made = RUNTIME_CLASS(CVueAvecReco)->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(static_cast<CVueAvecReco*>(made)->GetName(), "");
    delete made;
}

}  // namespace
}  // namespace kestrova::test
