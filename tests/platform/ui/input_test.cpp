// Injected input through the headless screen.
#include "platform/base/thread.h"
#include "ui_fixture.h"

namespace kestrova::test {
namespace {

// Checks which window the injected mouse and keyboard input reaches, and in what form. Tests
// typically make windows, pump so that the messages of creation and first painting are out of the
// way, clear the log, inject input, pump again and then compare what the window procedures logged.
// Input only queues messages, so nothing reaches a window before a pump. This filter drops mouse
// moves and everything that is not a mouse message, which leaves presses, releases and double
// clicks in their order of arrival.
std::vector<UINT> mouse_only(const std::vector<UINT>& all) {
    std::vector<UINT> out;
    for (UINT m : all)
        if (m != WM_MOUSEMOVE && m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) out.push_back(m);
    return out;
}

TEST_F(UiTest, DoubleClickArrivesOnlyForADoubleClickClass) {
    HWND plain = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 1, "KsPaint");
    HWND dbl = make(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, 2, "KsDbl");
    pump();
    clear_log();
    screen().double_click(50, 50);
    screen().double_click(250, 50);
    pump();
    EXPECT_EQ(mouse_only(messages_of(plain)),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(mouse_only(messages_of(dbl)),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
}

TEST_F(UiTest, ClicksFurtherApartThanTheDoubleClickTimeStaySingle) {
    HWND dbl = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 2, "KsDbl");
    pump();
    clear_log();
    screen().click(10, 10);
    pump();
    // One millisecond past the limit, so the next press cannot pair with the first click.
    clock::advance_ms(GetDoubleClickTime() + 1);
    screen().click(10, 10);
    pump();
    screen().click(10, 10);  // close enough in time to the second
    screen().click(10, 10);  // a third click starts over
    pump();
    // Of the four clicks, the second comes too late for the first, the third pairs with the
    // second, and the fourth cannot pair with the third because the double click used that one up.
    EXPECT_EQ(mouse_only(messages_of(dbl)),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                 WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(UiTest, InputOverADisabledOrHiddenChildGoesToTheParent) {
    HWND parent = make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, 1);
    HWND child = make(WS_CHILD | WS_VISIBLE | WS_DISABLED, 50, 50, 50, 50, parent, 2);
    HWND hidden = make(WS_CHILD, 120, 120, 50, 50, parent, 3);
    pump();
    clear_log();
    // (60,60) lies in the disabled child, which covers 50 to 100, and (130,130) in the hidden one,
    // which covers 120 to 170. Two clicks of a press and a release each give the parent four
    // messages.
    screen().click(60, 60);
    screen().click(130, 130);
    pump();
    EXPECT_TRUE(mouse_only(messages_of(child)).empty());
    EXPECT_TRUE(mouse_only(messages_of(hidden)).empty());
    ASSERT_EQ(mouse_only(messages_of(parent)).size(), 4u);
    EnableWindow(child, TRUE);
    screen().click(60, 60);
    pump();
    EXPECT_EQ(mouse_only(messages_of(child)).size(), 2u);
    // Client coordinates of the child.
    EXPECT_EQ(GET_X_LPARAM(log().back().lparam), 10);
}

TEST_F(UiTest, CaptureTakesTheMouseWhereverItIs) {
    HWND a = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 1);
    HWND b = make(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, 2);
    pump();
    SetCapture(a);
    clear_log();
    screen().click(250, 50);
    pump();
    EXPECT_TRUE(mouse_only(messages_of(b)).empty());
    ASSERT_EQ(mouse_only(messages_of(a)).size(), 2u);
    // Captured input still comes in the client coordinates of the capturing window, so x may lie
    // beyond its width of 100.
    EXPECT_EQ(GET_X_LPARAM(log().back().lparam), 250);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
}

LRESULT eat_hook(int code, WPARAM wparam, LPARAM lparam) {
    auto* mh = reinterpret_cast<MOUSEHOOKSTRUCT*>(lparam);
    // A nonzero return discards the message. Only the press is swallowed, and only left of x 50,
    // so its release still gets through.
    if (code == HC_ACTION && wparam == WM_LBUTTONDOWN && mh->pt.x < 50) return 1;
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

TEST_F(UiTest, AThreadMouseHookSeesPressesBeforeTheWindowAndCanDiscardThem) {
    HWND w = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 1);
    pump();
    HHOOK h = SetWindowsHookExA(WH_MOUSE, eat_hook, nullptr, GetCurrentThreadId());
    ASSERT_NE(h, nullptr);
    clear_log();
    screen().click(10, 10);
    screen().click(60, 10);
    pump();
    // The click at x 10 arrives as a lone release, the one at x 60 whole.
    EXPECT_EQ(mouse_only(messages_of(w)), (std::vector<UINT>{WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_TRUE(UnhookWindowsHookEx(h));
    EXPECT_FALSE(UnhookWindowsHookEx(h));
}

TEST_F(UiTest, KeysGoToTheFocusAndTranslateIntoCharacters) {
    HWND w = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 1);
    pump();
    SetFocus(w);
    EXPECT_EQ(GetFocus(), w);
    clear_log();
    screen().type_text("aB\xE9");
    screen().key_down(VK_LEFT);
    screen().key_up(VK_LEFT);
    pump();
    std::string chars;
    int lefts = 0;
    for (const Logged& l : log()) {
        if (l.hwnd == w && l.msg == WM_CHAR) chars.push_back(static_cast<char>(l.wparam));
        // The key is checked as well, because typed text can bring key-down messages of its own.
        if (l.hwnd == w && l.msg == WM_KEYDOWN && l.wparam == VK_LEFT) ++lefts;
    }
    EXPECT_EQ(chars, "aB\xE9");
    EXPECT_EQ(lefts, 1);
    EXPECT_EQ(GetKeyState(VK_LEFT) & 0x8000, 0);
}

// A press that closes its window (Alt+F4, a click on a popup) has its
// release queued for that window: the release goes with the window, and
// the key and the button are up again all the same.
TEST_F(UiTest, AKeyOrButtonReleasedForAWindowThatWentIsUpAgain) {
    HWND w = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 1);
    pump();
    SetFocus(w);
    screen().key_down(VK_MENU);
    screen().press(display::MouseButton::left, 50, 50);
    // Taken up to the press (the mouse moves there first).
    MSG m{};
    while (m.message != WM_LBUTTONDOWN) ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    // GetKeyState follows the messages taken from the queue, not the input injected so far. A
    // negative value means the high bit is set: the key is down.
    EXPECT_LT(GetKeyState(VK_MENU), 0);
    EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
    screen().key_up(VK_MENU);
    screen().release(display::MouseButton::left, 50, 50);
    // Both releases are still queued here, so no window procedure will ever see them.
    DestroyWindow(w);
    pump();
    EXPECT_GE(GetKeyState(VK_MENU), 0);
    EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
}

TEST_F(UiTest, ActivationFollowsClicksAndShowing) {
    HWND a = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 1);
    HWND b = make(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, 2);
    pump();
    EXPECT_EQ(GetActiveWindow(), b);
    screen().click(50, 50);
    pump();
    EXPECT_EQ(GetActiveWindow(), a);
    // The desktop's first child is the topmost of the top-level windows.
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), a) << "activation brings it to the top";
    ShowWindow(a, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), b);
}

TEST_F(UiTest, ClipCursorKeepsThePointerInside) {
    RECT r{10, 10, 20, 20};
    ClipCursor(&r);
    screen().move_mouse(100, 100);
    POINT p;
    GetCursorPos(&p);
    // A rectangle's right and bottom edges are exclusive, so a limit of 20 stops the pointer at
    // 19.
    EXPECT_EQ(p.x, 19);
    EXPECT_EQ(p.y, 19);
    ClipCursor(nullptr);
    screen().move_mouse(100, 100);
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 100);
}

TEST_F(UiTest, SetCursorReachesTheScreenAndTheClassCursorShowsOverTheClient) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hCursor = LoadCursorA(nullptr, IDC_WAIT);
    wc.lpszClassName = "KsWaitCursor";
    RegisterClassA(&wc);
    made_.push_back(CreateWindowExA(0, "KsWaitCursor", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                    nullptr, nullptr));
    screen().move_mouse(10, 10);
    // The move makes the window receive WM_SETCURSOR, which DefWindowProcA answers by setting the
    // class cursor.
    pump();
    EXPECT_EQ(ui::cursor_id(GetCursor()), 32514u);
    EXPECT_EQ(screen().cursor().standard, display::CursorShape::wait);
    // The pointer stays still from here on, as another move would bring the class cursor back.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    pump();
    EXPECT_EQ(screen().cursor().standard, display::CursorShape::arrow);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), LoadCursorA(nullptr, IDC_ARROW));
}

}  // namespace
}  // namespace kestrova::test
