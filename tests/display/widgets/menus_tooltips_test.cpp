// The owner-drawn menu's texts and sizes, the tooltip's timing on the
// program clock, the grammar chapter list, and the kit's grammar pages
// through the stream-in callback into the rich-edit control.
#include <filesystem>
#include <utility>

#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/context.h"
#include "display/screens/display_host.h"
#include "display/screens/screen_base.h"
#include "display/text/font_table.h"
#include "display/text/owner_menu.h"
#include "display/text/tooltip.h"
#include "display/widgets/grammar_list.h"
#include "platform/afx/rich_edit.h"
#include "platform/fs/mem_file.h"
#include "platform/fs/windows_path.h"
#include "platform/gdi/afx_dc.h"
#include "platform/backend/screen_surface.h"
#include "platform/ui/gdi_seam.h"
#include "platform/ui/menu.h"
#include "tools/kit/dialog_assets.h"
#include "widgets_fixture.h"

namespace kestrova::test {
namespace {

// Fixture for the menu tests. Measuring and drawing read text in the loaded font tables, so both
// sets are loaded before a menu is made. The tests call MeasureItem and DrawItem directly with
// hand-filled structures, so no popup has to open.
class Menus : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        LoadInterfaceFonts(0, 17);
        LoadCourseFonts(0);
        CMonMenu::ForgetBackground();
    }
    // Measures one item as Windows would ask for it. itemData carries the item's index, the same
    // convention the drawing test uses in DRAWITEMSTRUCT.
    static MEASUREITEMSTRUCT measure(CMonMenu& m, int index) {
        MEASUREITEMSTRUCT mis{};
        mis.CtlType = ODT_MENU;
        mis.itemData = static_cast<ULONG_PTR>(index);
        m.MeasureItem(&mis);
        return mis;
    }
};

TEST_F(Menus, InsertedTextsShowTheirAmpersandsAndLandAtThePlace) {
    struct Case {
        const char* inserted;
        const char* stored;
    };
    // A lone ampersand in a menu text would underline the next letter, so each one is doubled
    // before it is stored. Text that already holds a pair gets no exception: the two in "A&&B"
    // become four. The byte 0x92, a curly apostrophe in the Western code page, becomes a plain
    // one.
    for (const Case& c : {Case{"R&D", "R&&D"}, Case{"A&&B", "A&&&&B"}, Case{"l\x92\xE9t\xE9", "l'\xE9t\xE9"}, Case{"", ""}}) {
        CMonMenu m;
        m.AppendText("Chercher %s dans le glossaire", 0, 5000, c.inserted);
        EXPECT_EQ(m.GetInsertedText(0), c.stored) << c.inserted;
    }
    // A course in another charset keeps its 0x92 bytes.
    class Charset : public DisplayHost {
        // 204 is the Windows RUSSIAN_CHARSET value.
        BYTE GetCourseCharset() override { return 204; }
    } cyrillic;
    SetDisplayHost(&cyrillic);
    CMonMenu m;
    m.AppendText("%s", 0, 5000, "\x92");
    EXPECT_EQ(m.GetInsertedText(0), "\x92");
    // The host is a local of this test, so it is taken out before it goes out of scope.
    SetDisplayHost(nullptr);
}

TEST_F(Menus, ItemsShareOneSizeAtLeastTwentyOnePixelsHigh) {
    CMonMenu m;
    m.AppendText("A", 0, 1, "");
    const MEASUREITEMSTRUCT one = measure(m, 0);
    EXPECT_GE(one.itemHeight, 21u);

    CMonMenu wide;
    wide.AppendText("Short", 182, 1, "");
    wide.AppendText("", 0, 0, "");  // a separator
    wide.AppendText("A much longer entry of the menu", 0, 2, "");
    // Once filled in, this entry is still shorter than the one above it, so it does not decide the
    // width.
    wide.AppendText("Chercher %s", 0, 3, "R&D");
    // The first entry is short and the second has no text at all, yet both must report the width
    // of the longest one: the size belongs to the whole menu, not to the item asked about.
    const MEASUREITEMSTRUCT first = measure(wide, 0);
    const MEASUREITEMSTRUCT separator = measure(wide, 1);
    EXPECT_EQ(first.itemWidth, separator.itemWidth);
    EXPECT_EQ(first.itemHeight, separator.itemHeight);
    // The widest text plus 50 pixels for the icon column and margins.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    // Text extents depend on the selected font, so the expected width has to be taken with the
    // table font the menu measures in.
    CFont* old = dc.SelectObject(&TableFont(0));
    const CSize longest = dc.GetTextExtent("A much longer entry of the menu");
    // The table font is shared, so it must not stay selected in a DC that is about to be
    // destroyed.
    dc.SelectObject(old);
    EXPECT_EQ(static_cast<int>(first.itemWidth), longest.cx + 50);
}

TEST_F(Menus, DrawingAnItemPutsItsTextBesideTheIcon) {
    CMonMenu m;
    m.AppendText("Chercher %s", 182, 1, "R&D");
    const MEASUREITEMSTRUCT mis = measure(m, 0);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    // A new memory DC holds only a one-pixel monochrome bitmap, so a real one is needed. With 32
    // bits a pixel, the black looked for below reads back exactly.
    bitmap.CreateBitmap(static_cast<int>(mis.itemWidth), static_cast<int>(mis.itemHeight), 1, 32, nullptr);
    CBitmap* oldBitmap = dc.SelectObject(&bitmap);
    const RECT r{0, 0, static_cast<LONG>(mis.itemWidth), static_cast<LONG>(mis.itemHeight)};
    // The bitmap was made without initial bits, so its content is undefined until this fill. White
    // also keeps the background out of the search for black.
    dc.FillSolidRect(&r, RGB(255, 255, 255));
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.hDC = dc.m_hDC;
    dis.rcItem = r;
    dis.itemData = 0;
    dc.SetTextColor(RGB(0, 0, 0));
    m.DrawItem(&dis);
    // The bounds start inverted. If no black pixel is found, inkLeft stays at the right edge and
    // passes its check, but inkRight stays 0 and fails the one against 40.
    int inkLeft = r.right, inkRight = 0;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            if (dc.GetPixel(x, y) == RGB(0, 0, 0)) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
    // The bitmap is declared after the DC and so destroyed first; GDI does not delete a bitmap
    // that is still selected.
    dc.SelectObject(oldBitmap);
    EXPECT_GE(inkLeft, 10);             // the icon at 10, the text from 40
    EXPECT_GT(inkRight, 40);
}

TEST_F(Menus, NoExerciseSubmenuWithoutACatalogueOrAContext) {
    CMonMenu m, sub;
    // With a null screen the parent menu must stay untouched, without even an empty submenu entry.
    m.AppendExerciseMenu(sub, nullptr);
    EXPECT_EQ(m.GetItemCount(), 0);
}

class Catalogue : public DisplayHost {
public:
    BOOL IsCatalogueLoaded() override { return TRUE; }
    // Types 2 and 10 have exercises left; type 5 has them all done.
    int CountExercises(int state, int type, const CContexte*, BOOL) override {
        // The gap between the counts is what matters: types 2 and 10 answer 1 for state 6 and 3
        // for the others, leaving two, while type 5 answers 2 for every state and leaves none.
        if (type == 2 || type == 10) return state == 6 ? 1 : 3;
        if (type == 5) return 2;
        return 0;
    }
    int GetGlossaryWordCount() override { return words; }
    // Read afresh at each call, so the test can raise it between two menus without changing the
    // host.
    int words = 0;
};

class PlacedScreen : public CVueBase {
public:
    PlacedScreen() : CVueBase("Test", 127) {}
    CContexte* GetContext() override { return new CContexte(5); }
};

TEST_F(Menus, TheExerciseSubmenuListsTypesWithExercisesLeft) {
    Catalogue host;
    SetDisplayHost(&host);
    PlacedScreen screen;
    {
        CMonMenu m, sub;
        m.AppendExerciseMenu(sub, &screen);
        ASSERT_EQ(sub.GetItemCount(), 1);  // type 10 needs glossary words
        // Commands are offset by the type less one, so type 2 gives +1 and type 10 gives +9. The
        // icon of type 2 is offset by 2, so the two offsets must not be mixed up.
        EXPECT_EQ(sub.GetMenuItemID(0), kCommandFirstExerciseType + 1);
        EXPECT_EQ(sub.GetItemIcon(0), kIconFirstExerciseType + 2);
        ASSERT_EQ(m.GetItemCount(), 1);
        EXPECT_EQ(m.GetItemIcon(0), kIconExercisesMenu);
        EXPECT_EQ(sub.GetParentMenu(), &m);
    }
    host.words = 40;
    {
        // New menus, since the submenu is filled by appending and the first pair already holds its
        // entries.
        CMonMenu m, sub;
        m.AppendExerciseMenu(sub, &screen);
        ASSERT_EQ(sub.GetItemCount(), 2);
        EXPECT_EQ(sub.GetMenuItemID(1), kCommandFirstExerciseType + 9);
    }
    SetDisplayHost(nullptr);
}

// ---- Tooltip

class Tips : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        LoadInterfaceFonts(0, 17);
        ASSERT_TRUE(owner_.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                    nullptr));
        // The buttons cover x 20 to 100 and 120 to 200, y 20 to 50. So (40, 30) is on the first,
        // (140, 30) on the second and (300, 200) on neither.
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(buttons_[i].CreateEx(0, AfxRegisterWndClass(0), "b", WS_CHILD | WS_VISIBLE, 20 + 100 * i, 20, 80,
                                             30, owner_.m_hWnd, nullptr));
        ASSERT_TRUE(tip_.Create(&owner_, 0));
        tip_.AddTool(&buttons_[0], "First");
        tip_.AddTool(&buttons_[1], "Second");
    }
    void TearDown() override {
        tip_.DestroyWindow();
        owner_.DestroyWindow();
        WidgetsTest::TearDown();
    }
    // The cursor at (x, y) of the owner, as the owner relays it.
    void move(int x, int y) {
        // Both the simulated mouse and MSG::pt take screen coordinates. The message names the
        // owner, not a button, so only the position tells which tool is meant.
        POINT p{x, y};
        ::ClientToScreen(owner_.m_hWnd, &p);
        screen().move_mouse(p.x, p.y);
        MSG m{};
        m.hwnd = owner_.m_hWnd;
        m.message = WM_MOUSEMOVE;
        m.pt = p;
        tip_.RelayEvent(&m);
    }
    void wait(int ms) {
        // The clock goes on in steps of 10 ms with the messages pumped after each, so timers fire
        // near their due time instead of all after one jump. A wait that is no multiple of 10 is
        // rounded up.
        for (int t = 0; t < ms; t += 10) {
            clock::advance_ms(10);
            pump();
        }
    }
    CString text() const {
        CString s;
        tip_.GetWindowText(s);
        return s;
    }
    bool visible() const { return ::IsWindowVisible(tip_.m_hWnd) != FALSE; }
    CWnd owner_;
    CWnd buttons_[2];
    ToolTip tip_{0, 1};
};

TEST_F(Tips, RestingShowsAfterTheDelayAndTheNextToolSooner) {
    move(40, 30);
    // These two waits bracket the first delay: still hidden after 250 ms, shown by 350.
    wait(250);
    EXPECT_FALSE(visible());
    wait(100);
    EXPECT_TRUE(visible());
    EXPECT_EQ(text(), "First");
    move(140, 30);
    EXPECT_FALSE(visible());
    // The delay for the next tool is bracketed between 150 and 220 ms, below the 250 that was too
    // short for the first.
    wait(150);
    EXPECT_FALSE(visible());
    wait(70);
    EXPECT_TRUE(visible());
    EXPECT_EQ(text(), "Second");
}

// The tip is made empty: its first text is sized with the border too, as
// every later one is (a tip 2 pixels short wrapped its last word out of
// sight).
TEST_F(Tips, ATextGetsTheSameSizeOnTheFirstShowingAsLater) {
    auto shown_size = [&](int x) {
        move(x, 30);
        wait(320);
        RECT r{};
        tip_.GetWindowRect(&r);
        return std::make_pair(r.right - r.left, r.bottom - r.top);
    };
    const auto first = shown_size(40);
    // Showing the other text in between makes the tip size itself again for the first one.
    shown_size(140);
    move(300, 200);  // off every tool
    wait(50);
    EXPECT_EQ(shown_size(40), first);
    RECT client{};
    tip_.GetClientRect(&client);
    EXPECT_EQ(client.right, first.first - 2) << "a border of one pixel";
}

// The window system paints no frame: the tip draws its one-pixel border,
// which stood unpainted (the screen behind showing through) before.
TEST_F(Tips, AShownTipIsFramedByItsBorder) {
    {
        CClientDC page(&owner_);
        // On a white page, a border pixel left unpainted shows up as a difference from the frame
        // colour.
        page.FillSolidRect(0, 0, 400, 300, RGB(255, 255, 255));
    }
    move(40, 30);
    wait(320);
    ASSERT_TRUE(visible());
    RECT r{};
    tip_.GetWindowRect(&r);
    // Surface pixels are compared raw, so the system colour is first turned into the value the
    // surface stores for it.
    const uint32_t frame = ui::surface_value_for(GetSysColor(COLOR_WINDOWFRAME));
    display::SurfaceLock lock;
    int unframed = 0;
    // right and bottom lie just outside the window, hence the -1. Corners are counted by both
    // loops, which does not matter when the expected total is 0.
    for (LONG x = r.left; x < r.right; ++x)
        unframed += (lock.pixel(x, r.top) != frame) + (lock.pixel(x, r.bottom - 1) != frame);
    for (LONG y = r.top; y < r.bottom; ++y)
        unframed += (lock.pixel(r.left, y) != frame) + (lock.pixel(r.right - 1, y) != frame);
    EXPECT_EQ(unframed, 0);
}

TEST_F(Tips, AClickOrAKeyHidesAtOnce) {
    for (UINT message : {static_cast<UINT>(WM_LBUTTONDOWN), static_cast<UINT>(WM_KEYDOWN)}) {
        move(40, 30);
        wait(320);
        ASSERT_TRUE(visible());
        MSG m{};
        m.message = message;
        // The point is still over the tool, so it is the click or the key that hides the tip, not
        // a move away.
        GetCursorPos(&m.pt);
        tip_.RelayEvent(&m);
        EXPECT_FALSE(visible()) << message;
        move(300, 200);  // off every tool
        wait(50);
    }
}

class Asking : public CWnd {
public:
    CString answer;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The tip passes a CString to fill through wParam, so the answer can differ at each
        // request.
        if (message == WM_GETTOOLTIPTEXT) {
            *reinterpret_cast<CString*>(wParam) = answer;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(Tips, AnAskingToolShowsItsNewAnswerAndAnEmptyOneNothing) {
    Asking asking;
    ASSERT_TRUE(asking.CreateEx(0, AfxRegisterWndClass(0), "a", WS_CHILD | WS_VISIBLE, 20, 100, 80, 30, owner_.m_hWnd,
                                nullptr));
    // The value -1 is the Win32 LPSTR_TEXTCALLBACK marker: the text is to be asked from the tool's
    // window, and the pointer is never read as a string.
    tip_.AddTool(&asking, reinterpret_cast<LPCSTR>(-1));
    asking.answer = "";
    move(40, 110);
    wait(320);
    EXPECT_FALSE(visible());
    asking.answer = "Now";
    // A move of one pixel within the same tool asks again, and the full delay is not waited for a
    // second time.
    move(41, 110);
    wait(10);
    EXPECT_TRUE(visible());
    EXPECT_EQ(text(), "Now");
    asking.answer = "Later";
    wait(210);  // the 200 ms poll asks again
    EXPECT_EQ(text(), "Later");
    tip_.Activate(FALSE);
    EXPECT_FALSE(visible());
    asking.DestroyWindow();
}

TEST_F(Tips, ATipNearTheBottomRightStaysOnScreenAboveTheCursor) {
    // The owner now fills the bottom right corner of the 640 x 480 screen. The move to (110, 50)
    // puts the cursor at (630, 470), ten pixels from both edges, so a tip below or to the right
    // would not fit.
    owner_.SetWindowPos(nullptr, 640 - 120, 480 - 60, 120, 60, SWP_NOZORDER);
    buttons_[0].SetWindowPos(nullptr, 0, 0, 120, 60, SWP_NOZORDER);
    tip_.AddTool(&buttons_[0], "A rather long text\nOn two lines");
    move(110, 50);
    wait(320);
    ASSERT_TRUE(visible());
    RECT r{};
    tip_.GetWindowRect(&r);
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_LE(r.right, 640);
    EXPECT_LT(r.bottom, cursor.y);
    // As wide as its widest line, not the two lines side by side.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    EXPECT_LT(r.right - r.left, 2 * 140);
}

// ---- Grammar chapters

TEST(Grammar, ChaptersAreTheLanguagesFoldersSortedWithoutCase) {
    TempFolder course;
    for (const char* name : {"grammar/FRA2/x.ini", "grammar/fra1/x.ini", "grammar/FRA10/x.ini", "grammar/ANG001/x.ini"})
        course.write(name, "");
    // A file, not a folder, so it must not count as a chapter although its name has the prefix.
    course.write("grammar/FRA3.ini", "");
    const CString root(course.path().string().c_str());
    CGrammaire& g = GetGrammaire();
    g.LoadFileList(root, "FRA");
    ASSERT_EQ(g.GetCount(), 3);
    // The order is by text, not by number: "FRA10" comes before "FRA2", and the lower-case "fra1"
    // is neither left out nor moved to the end.
    EXPECT_EQ(g.GetFile(0), "fra1");
    EXPECT_EQ(g.GetFile(1), "FRA10");
    EXPECT_EQ(g.GetFile(2), "FRA2");
    EXPECT_EQ(g.GetPrefix(), "FRA");
    // A trailing backslash on the root is accepted, and an empty prefix lets ANG001 in beside the
    // three FRA folders.
    g.LoadFileList(root + "\\", "");
    EXPECT_EQ(g.GetCount(), 4);  // every chapter, "." and ".." left out
    TempFolder bare;
    // Each load replaces the list: a course without a grammar folder leaves no chapters from the
    // load before, and looking up a sentence then gives 0.
    g.LoadFileList(CString(bare.path().string().c_str()), "FRA");
    EXPECT_EQ(g.GetCount(), 0);
    EXPECT_EQ(g.GetChapterOfSentence("Hello"), 0);
    EXPECT_NE(g.GetLibrary(), nullptr);
}

}  // namespace
}  // namespace kestrova::test

// ---- The kit's grammar pages in the rich-edit control

namespace kestrova::test {
namespace {

class GrammarPages : public WidgetsTest {};

TEST_F(GrammarPages, AKitPageStreamsInWithItsTextAndWithoutWhatTheReaderSkips) {
    // Registers the rich-edit window class, without which the control below could not be created.
    ASSERT_TRUE(AfxInitRichEdit());
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "p", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    CRichEditCtrl edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, CRect(0, 0, 380, 280), &parent, 1));
    for (bool french : {false, true}) {
        std::string rtf = kit::grammar_page_rtf("The present simple", 1, french);
        // The memory file works on the string's own bytes, so rtf has to outlive it and stay
        // unchanged while it is read.
        CMemFile file(reinterpret_cast<BYTE*>(rtf.data()), static_cast<UINT>(rtf.size()));
        // The first field is the cookie Windows hands back to the callback at each call, here the
        // file to read from.
        EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&file), 0, RtfStreamInCallback};
        // Without the selection flag, streaming in replaces the whole content, so the French pass
        // does not find text left by the English one.
        EXPECT_GT(edit.StreamIn(SF_RTF, es), 0);
        CString text;
        edit.GetWindowText(text);
        const std::string t = static_cast<LPCSTR>(text);
        EXPECT_NE(t.find("The present simple"), std::string::npos) << t;
        EXPECT_NE(t.find(french ? "pr\xE9sent" : "habits"), std::string::npos) << t;
        EXPECT_NE(t.find(french ? "voir la page 2" : "see page 2"), std::string::npos) << t;  // a field shows its result
        EXPECT_NE(t.find("go {es}"), std::string::npos) << t;  // escaped braces
        EXPECT_EQ(t.find("Kestrova kit"), std::string::npos) << t;  // \info and \*\generator skipped
        EXPECT_EQ(t.find("HYPERLINK"), std::string::npos) << t;
    }
    edit.DestroyWindow();
    parent.DestroyWindow();
}

}  // namespace
}  // namespace kestrova::test
