// Window data, the tree, display modes and popup menus.
#include <atomic>
#include <thread>

#include "ui_fixture.h"

namespace kestrova::test {
namespace {

// Filled from the return value of SetWindowLongPtrA, so no message may reach subclass_proc before
// that assignment.
WNDPROC g_previous = nullptr;
int g_subclassed = 0;
LRESULT subclass_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_USER + 7) ++g_subclassed;
    return CallWindowProcA(g_previous, hwnd, msg, wparam, lparam);
}

TEST_F(UiTest, SubclassingReplacesTheProcedureAndChainsToTheOldOne) {
    HWND w = make(WS_POPUP, 0, 0, 10, 10, nullptr, -1);
    g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass_proc)));
    EXPECT_EQ(g_previous, &UiTest::paint_proc);
    // subclass_proc counts the message and passes it on, and paint_proc logs it. The count shows
    // that the new procedure ran, the log that the old one was still reached.
    SendMessageA(w, WM_USER + 7, 0, 0);
    EXPECT_EQ(g_subclassed, 1);
    EXPECT_EQ(messages_of(w), (std::vector<UINT>{WM_USER + 7}));
}

TEST_F(UiTest, PropertiesTextAndHandlesOfDestroyedWindows) {
    // Created directly because make gives its windows an empty title, so the test has to destroy
    // this one itself.
    HWND w = CreateWindowExA(0, "KsPaint", "Kestrova", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    int marker = 5;
    EXPECT_TRUE(SetPropA(w, "Kestrova", &marker));
    EXPECT_EQ(GetPropA(w, "KESTROVA"), &marker) << "property names ignore case";
    EXPECT_EQ(FindWindowA(nullptr, "Kestrova"), w);
    EXPECT_EQ(FindWindowA("kspaint", nullptr), w);
    char text[16];
    // The returned length leaves out the terminating null: eight letters, with nine bytes of the
    // buffer used.
    EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 8);
    EXPECT_STREQ(text, "Kestrova");
    EXPECT_EQ(RemovePropA(w, "Kestrova"), &marker);
    EXPECT_EQ(GetPropA(w, "Kestrova"), nullptr);
    DestroyWindow(w);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(GetPropA(w, "Kestrova"), nullptr);
    EXPECT_EQ(SendMessageA(w, WM_USER, 0, 0), 0);
    EXPECT_EQ(FindWindowA(nullptr, "Kestrova"), nullptr);
}

TEST_F(UiTest, TreeQueriesAndCoordinates) {
    HWND top = make(WS_POPUP | WS_VISIBLE, 100, 50, 200, 200, nullptr, 1);
    // For a child window the menu argument carries the control id, here 1400, which make has no
    // way to pass.
    HWND child = CreateWindowExA(0, "KsPaint", "", WS_CHILD | WS_VISIBLE, 10, 20, 50, 50, top,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1400)), nullptr, nullptr);
    HWND popup = make(WS_POPUP, 0, 0, 10, 10, child, -1);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_EQ(GetParent(popup), top) << "a popup's owner is the top-level window";
    EXPECT_TRUE(IsChild(top, child));
    // Ownership is not parentage: GetParent reports an owner for a popup, but IsChild follows only
    // the chain of child windows.
    EXPECT_FALSE(IsChild(top, popup));
    EXPECT_EQ(GetDlgItem(top, 1400), child);
    EXPECT_EQ(GetDlgCtrlID(child), 1400);
    POINT p{0, 0};
    // The child's origin on the screen is 100 + 10 by 50 + 20, so it covers x 110 to 160 and y 70
    // to 120. The point (115, 75) falls inside that, while (105, 55) hits only the parent.
    ClientToScreen(child, &p);
    EXPECT_EQ(p.x, 110);
    EXPECT_EQ(p.y, 70);
    EXPECT_EQ(WindowFromPoint(POINT{115, 75}), child);
    EXPECT_EQ(WindowFromPoint(POINT{105, 55}), top);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 110);
    EXPECT_EQ(r.bottom, 120);
    DestroyWindow(top);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(popup)) << "owned windows go with their owner";
}

TEST_F(UiTest, RegisteredMessagesAreStablePerName) {
    UINT a = RegisterWindowMessageA("KestrovaPing");
    // Registered messages are numbered from 0xC000, clear of the WM_USER and WM_APP ranges. The
    // name is matched without regard to case.
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageA("kestrovaping"), a);
    EXPECT_NE(RegisterWindowMessageA("KestrovaPong"), a);
}

TEST_F(UiTest, DisplayModesAreTheVirtualOnesAndAChangeIsAnnounced) {
    HWND w = make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, -1);
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    // Serves as the mode index too: the loop asks for 0, 1, 2 and so on until one is refused, so
    // it ends as the number of modes.
    int count = 0;
    while (EnumDisplaySettingsA(nullptr, static_cast<DWORD>(count), &dm)) ++count;
    EXPECT_EQ(count, 6);
    dm.dmPelsWidth = 800;
    dm.dmPelsHeight = 600;
    // Only the fields flagged here count as requested, so the depth left in the structure by the
    // enumeration is not part of the request.
    dm.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    EXPECT_EQ(ChangeDisplaySettingsA(&dm, CDS_TEST), DISP_CHANGE_BADMODE);
    dm.dmPelsWidth = 1024;
    dm.dmPelsHeight = 768;
    EXPECT_EQ(ChangeDisplaySettingsA(&dm, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    // CDS_TEST only asks whether a mode would do, so the width has to be unchanged after a
    // successful test.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    clear_log();
    EXPECT_EQ(ChangeDisplaySettingsA(&dm, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(ui::screen_device_caps(VERTRES), 768);
    EXPECT_EQ(ui::screen_device_caps(RASTERCAPS) & RC_PALETTE, RC_PALETTE);
    EXPECT_EQ(ui::screen_device_caps(SIZEPALETTE), 256);
    ASSERT_FALSE(log().empty());
    EXPECT_EQ(log().back().msg, static_cast<UINT>(WM_DISPLAYCHANGE));
    // The message carries the colour depth in wparam, and the new width and height in the low and
    // high words of lparam.
    EXPECT_EQ(log().back().wparam, 8u);
    EXPECT_EQ(log().back().lparam, MAKELPARAM(1024, 768));
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL) << "back to the start mode";
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    EXPECT_EQ(ui::screen_device_caps(LOGPIXELSY), 96);
    EXPECT_EQ(GetSystemMetrics(SM_DBCSENABLED), 0);
    (void)w;
}

// The owner of a tracked menu measures and draws its owner-drawn items and
// keeps receiving its timers while the menu runs.
struct MenuDriver {
    int timer_ticks = 0;
    UINT measured = 0, drawn = 0;
    HWND owner = nullptr;
};
// menu_owner_proc uses this without a check, so it has to point at a live MenuDriver before the
// owner gets a timer or menu message.
MenuDriver* g_menu;

LRESULT menu_owner_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
            // These sizes fix where the click sent from WM_TIMER has to land; changing the height
            // moves the second item away from y 45.
            mi->itemWidth = 100;
            mi->itemHeight = 20;
            ++g_menu->measured;
            return TRUE;
        }
        case WM_DRAWITEM:
            ++g_menu->drawn;
            return TRUE;
        case WM_TIMER:
            // TrackPopupMenu keeps the test's thread until something is chosen, so the click has
            // to come from a message its loop delivers. Comparing for equality with 2 sends one
            // click, however many ticks follow.
            if (++g_menu->timer_ticks == 2) {
                // The menu opened at (10, 10): its second item spans y 30..50.
                ui::headless_display()->click(40, 45);
            }
            return 0;
        default:
            return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

TEST_F(UiTest, TrackPopupMenuRunsItsOwnLoopAndReturnsTheChosenCommand) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = menu_owner_proc;
    wc.lpszClassName = "KsMenuOwner";
    RegisterClassA(&wc);
    MenuDriver driver;
    g_menu = &driver;
    HWND owner = make(WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, -1, "KsMenuOwner");
    pump();
    HMENU menu = CreatePopupMenu();
    // With MF_OWNERDRAW the text argument is a plain number kept for the owner and is not read as
    // a string; 3789 and 3790 are the command ids.
    AppendMenuA(menu, MF_OWNERDRAW, 3789, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(184)));
    AppendMenuA(menu, MF_OWNERDRAW, 3790, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(186)));
    EXPECT_EQ(GetMenuItemCount(menu), 2);
    SetTimer(owner, 1, 100, nullptr);
    std::atomic<bool> done{false};
    // The manual clock has to be moved from outside while the menu loop holds this thread; without
    // it the 100 ms timer would never tick and no click would come.
    std::thread mover([&] {
        while (!done) {
            clock::advance_ms(50);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // TPM_RETURNCMD makes the call return the chosen item's id, where it would otherwise only
    // report success.
    BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, 10, 10, 0, owner, nullptr);
    done = true;
    mover.join();
    KillTimer(owner, 1);
    EXPECT_EQ(chosen, 3790);
    EXPECT_EQ(driver.measured, 2u);
    // A lower bound, because an item may be drawn again, for instance when its highlight changes,
    // whereas each is measured once.
    EXPECT_GE(driver.drawn, 2u);
    EXPECT_GE(driver.timer_ticks, 2);
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(menu));
}

TEST_F(UiTest, SystemMenuHoldsMoveAndClose) {
    HWND w = make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, -1);
    // FALSE asks for the window's own copy of the menu, where TRUE would reset it. That copy
    // belongs to the window and goes with it, so the test never destroys it.
    HMENU sys = GetSystemMenu(w, FALSE);
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(GetSystemMenu(w, FALSE), sys);
    EXPECT_EQ(GetMenuItemID(sys, 0), static_cast<UINT>(SC_MOVE));
    // GetMenuState returns -1 when the menu has no such item, so this checks only that the close
    // command is there.
    EXPECT_NE(GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
    DestroyWindow(w);
    EXPECT_FALSE(IsMenu(sys));
}

}  // namespace
}  // namespace kestrova::test
