// A sprite screen on a screen file made here: what it shows, how its
// buttons follow the cursor and turn presses into commands for the main
// window, its help maps, and what a damaged file does to it.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "display/screens/sprite_animation.h"
#include "display/screens/sprite_button.h"
#include "display/text/owner_menu.h"
#include "display/text/tooltip.h"
#include "platform/afx/help.h"
#include "screen_fixture.h"

namespace kestrova::test {
namespace {

// Takes every help request, as the help viewer would, and keeps it.
struct RecordingHelp : kestrova::afx::HelpHost {
    // Kept in order of arrival, so a test can check how many requests came as well as what the
    // first one held.
    std::vector<kestrova::afx::HelpRequest> asked;
    BOOL ShowHelp(const kestrova::afx::HelpRequest& r) override {
        asked.push_back(r);
        return TRUE;
    }
};

// Googletest builds a new fixture for each test, so no test sees another's screen files.
class SpriteScreenTest : public ScreenTest {
protected:
    // Writes basic_screen() to disk and shows it. The file is loaded by FileScreen's Layout, and
    // the list {1} is what makes BuildSprites load the still sprite; the buttons need no such
    // list. The messages are pumped before returning, so callers can read pixels straight away.
    FileScreen* show_basic() {
        auto* s = new FileScreen(write_screen(files_, "basic.ECR", basic_screen()), {1});
        EXPECT_TRUE(frame().Show(s));
        pump();
        return s;
    }
    // Lives as long as the test, so a screen's file is still on disk when a test loads more from
    // it after the first layout.
    TempFolder files_;
};

TEST_F(SpriteScreenTest, ShowsTheBackgroundButtonsAtTheirOffsetAndKeyedSprites) {
    FileScreen* s = show_basic();
    ASSERT_EQ(s->m_buttons.GetSize(), 2);
    // Background blocks.
    for (POINT p : {POINT{0, 0}, POINT{639, 479}, POINT{200, 130}, POINT{64, 120}})
        EXPECT_EQ(pixel(p.x, p.y), background_index(p.x, p.y)) << p.x << "," << p.y;
    // Button 1's UP at (100, 50) + (3, -2); its pixel (0, 0) is the key.
    EXPECT_EQ(pixel(103, 48), background_index(103, 48));
    // The 20 x 10 picture starts at (103, 48), so it covers x 103 to 122 and y 48 to 57. This is
    // its first pixel after the key, the next line its last, and the two after that lie one column
    // and one row outside.
    EXPECT_EQ(pixel(104, 48), 60u);
    EXPECT_EQ(pixel(122, 57), 60u);
    EXPECT_EQ(pixel(123, 57), background_index(123, 57));
    EXPECT_EQ(pixel(104, 58), background_index(104, 58));
    // Bouton2 takes the same offset: (300, 50) + (3, -2) puts its picture at x 303 to 322, y 48 to
    // 57.
    EXPECT_EQ(pixel(304, 50), 70u);
    // The still sprite shows the background through its key pixels.
    EXPECT_EQ(pixel(401, 300), 80u);
    // Both key areas lie in the block with index 10 + 400 / 64 + 10 * (300 / 120) = 10 + 6 + 20 =
    // 36. The hole covers 405 and 406 both ways, so (407, 307) is the first pixel past it on the
    // diagonal.
    EXPECT_EQ(pixel(400, 300), background_index(400, 300));
    EXPECT_EQ(pixel(405, 305), background_index(405, 305));
    EXPECT_EQ(pixel(407, 307), 80u);
}

TEST_F(SpriteScreenTest, HoverShowsTheFocusPictureAndLeavingGivesItBack) {
    FileScreen* s = show_basic();
    CBoutonDeSprite* home = s->FindButton(3785);
    ASSERT_NE(home, nullptr);
    // This point is pixel (7, 4) of Bouton1's picture, well away from the key corner, so the index
    // read there is the state's own: 60 up, 61 down, 62 focus, 63 disabled.
    move_to(s, 110, 52);
    advance(200);
    EXPECT_EQ(home->m_nState, CBoutonDeSprite::kFocus);
    EXPECT_EQ(pixel(110, 52), 62u);
    // Outside both buttons' pictures, so nothing takes over the hover and m_pHovered must end up
    // null.
    move_to(s, 200, 200);
    advance(200);
    EXPECT_EQ(home->m_nState, CBoutonDeSprite::kUp);
    EXPECT_EQ(pixel(110, 52), 60u);
    EXPECT_EQ(s->m_pHovered, nullptr);
}

TEST_F(SpriteScreenTest, PressAndReleasePostTheCommandOnceToTheMainWindow) {
    FileScreen* s = show_basic();
    CBoutonDeSprite* home = s->FindButton(3785);
    move_to(s, 110, 52);
    press(s, 110, 52);
    EXPECT_EQ(home->m_nState, CBoutonDeSprite::kDown);
    EXPECT_EQ(pixel(110, 52), 61u);
    EXPECT_TRUE(frame().commands.empty());  // a push button waits for the release
    release(s, 110, 52);
    EXPECT_EQ(home->m_nState, CBoutonDeSprite::kFocus);
    // Comparing the whole vector checks the count too: a second post of 3785 would fail here just
    // as a wrong command would.
    EXPECT_EQ(frame().commands, std::vector<UINT>{3785});
}

TEST_F(SpriteScreenTest, MovingOffBeforeTheReleasePostsNothing) {
    FileScreen* s = show_basic();
    move_to(s, 110, 52);
    press(s, 110, 52);
    // The cursor leaves between press and release. The button must neither post nor stay in its
    // DOWN or FOCUS picture.
    move_to(s, 200, 200);
    release(s, 200, 200);
    advance(400);
    EXPECT_TRUE(frame().commands.empty());
    EXPECT_EQ(s->FindButton(3785)->m_nState, CBoutonDeSprite::kUp);
}

TEST_F(SpriteScreenTest, AButtonWithoutDownPostsOnThePress) {
    FileScreen* s = show_basic();
    CBoutonDeSprite* back = s->FindButton(3784);
    ASSERT_NE(back, nullptr);
    // put_button gave Bouton2 only UP and FOCUS; a button with no DOWN picture is not a push
    // button, so its command goes out on the press.
    EXPECT_FALSE(back->m_bPushButton);
    move_to(s, 310, 52);
    press(s, 310, 52);
    EXPECT_EQ(frame().commands, std::vector<UINT>{3784});
    release(s, 310, 52);
    // Still the single command from the press: the release must not add another.
    EXPECT_EQ(frame().commands, std::vector<UINT>{3784});
}

// The presentation pages add their picture to a screen already drawn.
TEST_F(SpriteScreenTest, ASpriteAddedToADrawnScreenShowsAtOnce) {
    FileScreen* s = show_basic();
    // The sprite is taken off and the background seen in its place first. Otherwise the 80 read at
    // the end could be left over from the first drawing.
    s->RemoveSprite(1);
    pump();
    ASSERT_EQ(pixel(401, 300), background_index(401, 300));
    // Reads from the file the screen already holds, without loading the whole screen again.
    s->LoadSprite(&s->GetScreenFile(), 1);
    pump();
    EXPECT_EQ(pixel(401, 300), 80u);
}

TEST_F(SpriteScreenTest, DisableThenEnableAllLeavesEveryButtonUp) {
    FileScreen* s = show_basic();
    // Home is put in FOCUS first, so the test covers a button that was not up when disabled. After
    // enabling it must be UP, not back in FOCUS, although the cursor has not moved.
    move_to(s, 110, 52);
    advance(200);
    ASSERT_EQ(s->FindButton(3785)->m_nState, CBoutonDeSprite::kFocus);
    s->SendMessage(WM_COMMAND, ID_DISABLE_ALL_BUTTONS, 0);
    pump();
    for (CBoutonDeSprite* b : s->m_buttons) EXPECT_EQ(b->m_nState, CBoutonDeSprite::kDisabled);
    EXPECT_EQ(pixel(110, 52), 63u);
    EXPECT_EQ(pixel(310, 52), 70u);  // no DISABLED picture: UP
    // A disabled button ignores presses.
    press(s, 110, 52);
    release(s, 110, 52);
    EXPECT_TRUE(frame().commands.empty());
    s->SendMessage(WM_COMMAND, ID_ENABLE_ALL_BUTTONS, 0);
    pump();
    for (CBoutonDeSprite* b : s->m_buttons) EXPECT_EQ(b->m_nState, CBoutonDeSprite::kUp);
    EXPECT_EQ(pixel(110, 52), 60u);
}

TEST_F(SpriteScreenTest, HelpMapsAnswerForControlsButtonsAndPoints) {
    FileScreen* s = show_basic();
    // Record 0 of MCTRL is the screen's own topic; it is also the answer for points and buttons
    // that have no topic of their own.
    EXPECT_EQ(s->GetHelpId(), 100u);
    struct Case {
        POINT at;
        LRESULT help;
        int kind;
    } cases[] = {
        {{110, 52}, 200, kHelpHitButton},   // Bouton1's command has a topic
        {{310, 52}, 100, kHelpHitPoint},    // Bouton2's has none: the screen's own
        {{20, 420}, 300, kHelpHitPoint},    // the VRECT area
        {{600, 20}, 100, kHelpHitPoint},
    };
    for (const Case& c : cases) {
        // The message answers with the topic and also leaves the kind of hit in m_nHelpHitKind, so
        // the kind has to be read before the next hit test. A button without a topic counts as a
        // point, not as a button.
        EXPECT_EQ(s->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(c.at.x, c.at.y)), c.help) << c.at.x << "," << c.at.y;
        EXPECT_EQ(s->m_nHelpHitKind, c.kind) << c.at.x << "," << c.at.y;
    }
    // The context help of the last hit: a popup unless it is the screen's own topic.
    UINT command = 0;
    // GetContextHelp takes no point: it answers for the last WM_HELPHITTEST, which must therefore
    // be sent first.
    s->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(110, 52));
    EXPECT_EQ(s->GetContextHelp(&command), 200u);
    EXPECT_EQ(command, static_cast<UINT>(HELP_CONTEXTPOPUP));
    s->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(600, 20));
    EXPECT_EQ(s->GetContextHelp(&command), 100u);
    EXPECT_EQ(command, static_cast<UINT>(HELP_CONTEXT));
}

TEST_F(SpriteScreenTest, TheTooltipTextIsTheHoveredButtonsText) {
    kit::ScreenFile f = basic_screen();
    // The same command and place as in basic_screen(), but with a tooltip of 4039 instead of 0.
    f.stream("Bouton1/INFO", kit::button_info(3785, 100, 50, 4039));
    auto* s = new FileScreen(write_screen(files_, "tips.ECR", f));
    ASSERT_TRUE(frame().Show(s));
    // Starts non-empty so that the check below shows the text is cleared when no button is
    // hovered, not merely left alone.
    CString text = "old";
    EXPECT_EQ(s->SendMessage(WM_GETTOOLTIPTEXT, reinterpret_cast<WPARAM>(&text), reinterpret_cast<LPARAM>(s->m_hWnd)), 0);
    EXPECT_EQ(text, "");
    move_to(s, 110, 52);
    EXPECT_EQ(s->SendMessage(WM_GETTOOLTIPTEXT, reinterpret_cast<WPARAM>(&text), reinterpret_cast<LPARAM>(s->m_hWnd)), 1);
    move_to(s, 310, 52);  // Bouton2 has no text
    EXPECT_EQ(s->SendMessage(WM_GETTOOLTIPTEXT, reinterpret_cast<WPARAM>(&text), reinterpret_cast<LPARAM>(s->m_hWnd)), 0);
}

// Remembers its right-click menu and plays keys into it while it runs.
class MenuScreen : public FileScreen {
public:
    using FileScreen::FileScreen;
    // Adds no items of its own, so the menu holds just what the screen offers. The handle is kept
    // because the timer callback has to count the items and read their commands.
    void AddContextMenuItems(CMonMenu* menu, CMonMenu*, CWnd*, int, int) override { s_menu = menu->m_hMenu; }
    // Static because the timer callback is a plain function pointer and can capture nothing, not
    // even the screen.
    static inline HMENU s_menu = nullptr;
};

TEST_F(SpriteScreenTest, TheRightClickMenuOffersWhatIsThisOnlyWhereThereIsAnotherTopic) {
    struct Case {
        POINT at;
        std::vector<UINT> offered;
        int downs;  // Down presses before Enter
        UINT command;
        ULONG_PTR topic;
    } cases[] = {
        {{110, 52}, {ID_HELP, ID_CONTEXT_HELP}, 2, HELP_CONTEXTPOPUP, 200},  // the button's own topic
        {{20, 420}, {ID_HELP, ID_CONTEXT_HELP}, 2, HELP_CONTEXTPOPUP, 300},  // a help area
        {{600, 20}, {ID_HELP}, 1, HELP_CONTEXT, 100},                        // only the screen: Help alone
    };
    auto* s = new MenuScreen(write_screen(files_, "basic.ECR", basic_screen()));
    ASSERT_TRUE(frame().Show(s));
    pump();
    for (const Case& c : cases) {
        RecordingHelp help;
        std::vector<kestrova::afx::HelpRequest>& asked = help.asked;
        kestrova::afx::SetHelpHost(&help);
        // These two are static for the same reason: the callback below cannot capture locals. They
        // outlive each pass of the loop, so both are set anew for every case.
        static std::vector<UINT> offered;
        static int downs;
        offered.clear();
        downs = c.downs;
        // Once the menu runs: note its items, then Down as asked and Enter.
        SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
            // The timer must fire only once; left running, it would note the items again and send
            // more keys.
            KillTimer(nullptr, id);
            const int n = GetMenuItemCount(MenuScreen::s_menu);
            for (int i = 0; i < n; ++i) offered.push_back(GetMenuItemID(MenuScreen::s_menu, i));
            // Sends `downs` Down keys and then one Enter: with downs 2 that is Down, Down, Enter,
            // which picks the second item.
            for (int i = 0; i <= downs; ++i) {
                const UINT vk = i < downs ? VK_DOWN : VK_RETURN;
                ui::headless_display()->key_down(vk);
                ui::headless_display()->key_up(vk);
            }
        });
        std::atomic<bool> done{false};
        // While the menu is open this thread is busy inside pump() and cannot move the test clock
        // itself, so a second thread moves it on in steps of 10 ms.
        std::thread mover([&] {
            while (!done) {
                clock::advance_ms(10);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        const POINT p = on_screen(s, c.at.x, c.at.y);
        screen().press(display::MouseButton::right, p.x, p.y);
        screen().release(display::MouseButton::right, p.x, p.y);
        pump();
        // The flag must be set before the join, or the mover would never end. The join and the
        // reset of the help host both come before the ASSERT below: a failed ASSERT returns at
        // once, and would otherwise destroy a running thread and leave the host pointing at a dead
        // local.
        done = true;
        mover.join();
        kestrova::afx::SetHelpHost(nullptr);
        EXPECT_EQ(offered, c.offered) << c.at.x << "," << c.at.y;
        ASSERT_EQ(asked.size(), 1u) << c.at.x << "," << c.at.y;
        EXPECT_EQ(asked[0].command, c.command) << c.at.x << "," << c.at.y;
        EXPECT_EQ(asked[0].data, c.topic) << c.at.x << "," << c.at.y;
        advance(600);
    }
    EXPECT_TRUE(frame().commands.empty());
}

TEST_F(SpriteScreenTest, WithoutHelpMapsTheScreensTopicIsOne) {
    kit::ScreenFile f;
    f.stream("IMAGE", kit::write_bmp8(background(), kit::display_palette()));
    auto* s = new FileScreen(write_screen(files_, "nomap.ECR", f));
    ASSERT_TRUE(frame().Show(s));
    // The file has no MAPID streams, so there is no record 0 to give a topic and the screen falls
    // back to 1.
    EXPECT_EQ(s->GetHelpId(), 1u);
    EXPECT_TRUE(s->m_controlHelp.empty());
    EXPECT_TRUE(s->m_rectHelp.empty());
}

// A damaged part of a screen file: the load fails or goes on as the screen
// would, without harm, and the screen still refreshes afterwards.
TEST_F(SpriteScreenTest, DamagedScreenFilesFailOrLoadWithoutHarm) {
    auto sheet = [](int fps) {
        kit::SheetSprite sh;
        sh.sheet = solid(40, 10, 66, false);
        sh.columns = 2;
        sh.fps = fps;
        return sh;
    };
    // Returns a damage function for a frame-set sprite whose POSITION is the given rectangle while
    // its pixel rows stay 8 x 8, so the stated size and the data disagree. The rectangle is
    // captured by value because the function runs after this call has returned.
    auto frames = [](kit::Rect position) {
        return [position](kit::ScreenFile& f) {
            f.stream("2/INFO", kit::sprite_info(true, 10, 10, false));
            f.stream("2/TYPE", kit::Bytes{'F', 'I', 'C', '-', '1', '-', '5', '-', '0', '-', '0', '-'});
            f.stream("2/BITMAPINFO", kit::bitmap_info(8, 8, kit::display_palette()));
            f.stream("2/IMAGE000/POSITION", kit::rect_stream(position));
            f.stream("2/IMAGE000/DONNEES", kit::raw_rows(solid(8, 8, 90, false)));
        };
    };
    // `damage` alters a good file and `sprites` lists what to load from it. The damaged sprites
    // are number 2, which basic_screen() lacks; unless listed, BuildSprites would not read them
    // and the case would test nothing.
    struct Case {
        const char* what;
        std::function<void(kit::ScreenFile&)> damage;
        std::vector<int> sprites;
        bool throws;
    } cases[] = {
        {"MCTRL count 0xFFFFFFFF",
         [](kit::ScreenFile& f) {
             kit::Bytes b = kit::mctrl_stream({{0, 100}, {5, 200}});
             // The first four bytes are the record count. All ones claims 4294967295 records where
             // the stream holds two.
             b[0] = b[1] = b[2] = b[3] = 0xFF;
             f.stream("MAPID/MCTRL", b);
         },
         {}, false},
        {"VRECT count 0xFFFFFFFF",
         [](kit::ScreenFile& f) {
             kit::Bytes b = kit::vrect_stream({{{0, 0, 5, 5}, 9}});
             b[0] = b[1] = b[2] = b[3] = 0xFF;
             f.stream("MAPID/VRECT", b);
         },
         {}, false},
        {"a 10-byte button INFO", [](kit::ScreenFile& f) { f.stream("Bouton1/INFO", kit::Bytes(10, 0)); }, {}, true},
        {"fps 0",
         [&](kit::ScreenFile& f) {
             // Writes a complete sprite first, then replaces its TYPE alone, so nothing else about
             // the sprite is wrong.
             kit::put_sheet_sprite(f, "2", sheet(5), 10, 10, kit::display_palette());
             f.stream("2/TYPE", kit::Bytes{'M', 'E', 'M', '-', '2', '-', '1', '-', '0', '-', '0', '-', '0', '-'});
         },
         {2}, false},
        {"frame size 0", frames({0, 0, 0, 0}), {2}, false},
        {"frame size negative", frames({0, 0, -8, -8}), {2}, false},
        {"frame size huge", frames({0, 0, 100000, 100000}), {2}, false},
        {"a sprite half off the page",
         [](kit::ScreenFile& f) { kit::put_still_sprite(f, "2", solid(40, 40, 81), 620, 460, true, kit::display_palette()); },
         {2}, false},
        {"no IMAGE and no parent", [](kit::ScreenFile& f) { (void)f; }, {}, true},
    };
    for (const Case& c : cases) {
        kit::ScreenFile f = basic_screen();
        // This case is picked out by its text, since its damage function does nothing. If the name
        // in the table changes, this one must change with it, or the case would load the good
        // basic screen and not throw.
        if (std::string(c.what) == "no IMAGE and no parent") {
            f = kit::ScreenFile();
            f.stream("MAPID/MCTRL", kit::mctrl_stream({}));
        }
        c.damage(f);
        // Made without a file, so Layout loads nothing and Show succeeds. The damaged file is then
        // loaded by a direct call, where the exception can be caught.
        auto* s = new FileScreen(CString(), c.sprites);
        ASSERT_TRUE(frame().Show(s)) << c.what;
        const CString path = write_screen(files_, "damaged.ECR", f);
        bool threw = false;
        try {
            s->LoadScreen(path);
        } catch (CException* e) {
            threw = true;
            // An MFC exception caught by pointer has to be released with Delete().
            e->Delete();
        }
        EXPECT_EQ(threw, c.throws) << c.what;
        // Checked after a throw as well: a freeze left behind by a failed load would keep the
        // screen from refreshing.
        EXPECT_EQ(s->GetFreezeCount(), 0u) << c.what;
        // Loads the same file again on the same screen; FALSE must come back exactly where
        // LoadScreen threw.
        EXPECT_EQ(s->TryLoadScreen(path) == FALSE, c.throws) << c.what << ": the fault answered, not thrown";
        EXPECT_EQ(s->GetFreezeCount(), 0u) << c.what;
        const CRect r(0, 0, 640, 480);
        // Marks the whole page as needing a redraw. The list is empty again only if a refresh
        // really ran, even after a failed load.
        s->AddDirtyRect(&r);
        advance(500);  // animations tick on the way
        EXPECT_TRUE(s->m_dirty.IsEmpty()) << c.what << ": the screen no longer refreshes";
        frame().Leave();
    }
}

TEST_F(SpriteScreenTest, BoundedHelpCountsKeepWhatTheStreamHolds) {
    kit::ScreenFile f = basic_screen();
    // Three records under a count of 4294967295: reading stops where the stream ends. Controls 0
    // and 5 remain, the second 5 having replaced 200 with 300.
    kit::Bytes b = kit::mctrl_stream({{0, 100}, {5, 200}, {5, 300}});
    b[0] = b[1] = b[2] = b[3] = 0xFF;
    f.stream("MAPID/MCTRL", b);
    auto* s = new FileScreen(write_screen(files_, "counts.ECR", f));
    ASSERT_TRUE(frame().Show(s));
    EXPECT_EQ(s->m_controlHelp.size(), 2u);
    EXPECT_EQ(s->m_controlHelp.at(5), 300u);  // a later record replaces an earlier one
    EXPECT_EQ(s->m_rectHelp.size(), 1u);
}

TEST_F(SpriteScreenTest, NumberingStopsAtTheFirstMissingButton) {
    kit::ScreenFile f = basic_screen();
    // There is no Bouton3, so the search ends after Bouton2 and this button is never made, though
    // its streams are in the file.
    put_button(f, "Bouton4", {3795, 500, 50, 0, {{"UP", 75}}});
    auto* s = new FileScreen(write_screen(files_, "gap.ECR", f));
    ASSERT_TRUE(frame().Show(s));
    EXPECT_EQ(s->m_buttons.GetSize(), 2);
    EXPECT_EQ(s->FindButton(3795), nullptr);
}

}  // namespace
}  // namespace kestrova::test
