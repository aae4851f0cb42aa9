// Message maps: base-class chaining, registered and user messages,
// notifications, messages a parent reflects to its control, _EX handlers
// that pass a command on, update-rule ranges, subclassing and Default.
#include <vector>

#include "afx_fixture.h"

namespace kestrova::test {
namespace {

// The number is known only at run time, so the map names this variable through
// ON_REGISTERED_MESSAGE and not a constant.
const UINT g_registered = RegisterWindowMessageA("KestrovaMapTest");

class BaseWnd : public CWnd {
public:
    std::vector<std::string> log;

protected:
    afx_msg LRESULT OnUser1(WPARAM, LPARAM) {
        log.push_back("base user1");
        return 1;
    }
    afx_msg LRESULT OnUser2(WPARAM, LPARAM) {
        log.push_back("base user2");
        return 2;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
    ON_MESSAGE(WM_USER + 1, OnUser1)
    ON_MESSAGE(WM_USER + 2, OnUser2)
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
public:
    UINT last_notify_code = 0;
    int passed_on = 0;
    std::vector<UINT> updated;

protected:
    // This hides the base function and does not override it, as neither is virtual. The derived
    // map's own entry is what makes it win.
    afx_msg LRESULT OnUser2(WPARAM, LPARAM) {
        log.push_back("derived user2");
        return 22;
    }
    // Adding 100 shows that wParam arrived and that the result travels back: 5 gives 105.
    afx_msg LRESULT OnRegistered(WPARAM w, LPARAM) { return static_cast<LRESULT>(w + 100); }
    afx_msg void OnNotifyItem(NMHDR* hdr, LRESULT* result) {
        last_notify_code = hdr->code;
        *result = 5;
    }
    afx_msg BOOL OnPassOn(UINT) {
        ++passed_on;
        return FALSE;  // let the next handler have it
    }
    afx_msg void OnTakes() { log.push_back("taken"); }
    afx_msg void OnUpdateRange(CCmdUI* ui) { updated.push_back(ui->m_nID); }
    DECLARE_MESSAGE_MAP()
};
// The order of the two entries for command 60 matters. The first match decides, so with ON_COMMAND
// in front OnTakes would run and passed_on would stay 0.
BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
    ON_MESSAGE(WM_USER + 2, OnUser2)
    ON_REGISTERED_MESSAGE(g_registered, OnRegistered)
    ON_NOTIFY(-12, 40, OnNotifyItem)
    ON_COMMAND_EX(60, OnPassOn)
    ON_COMMAND(60, OnTakes)
    ON_UPDATE_COMMAND_UI_RANGE(70, 79, OnUpdateRange)
END_MESSAGE_MAP()

// A control that answers its parent's colour and notification messages itself.
class SelfColouringStatic : public CStatic {
public:
    int colour_requests = 0, clicks = 0;

protected:
    afx_msg HBRUSH CtlColor(CDC*, UINT kind) {
        ++colour_requests;
        // The brush is a system colour index plus one cast to a handle, not a created object, so
        // nothing has to be deleted and the test can compare it as a number.
        return kind == CTLCOLOR_STATIC ? reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)) : nullptr;
    }
    afx_msg void OnClicked() { ++clicks; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SelfColouringStatic, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
    ON_CONTROL_REFLECT(STN_CLICKED, OnClicked)
END_MESSAGE_MAP()

class MessageMaps : public AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Maps", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr));
    }
    void TearDown() override {
        wnd.DestroyWindow();
        AfxTest::TearDown();
    }
    DerivedWnd wnd;
};

TEST_F(MessageMaps, TheDerivedEntryWinsAndTheBaseEntryAnswersTheRest) {
    EXPECT_EQ(wnd.SendMessage(WM_USER + 1), 1);
    EXPECT_EQ(wnd.SendMessage(WM_USER + 2), 22);
    EXPECT_EQ(wnd.log, (std::vector<std::string>{"base user1", "derived user2"}));
    // No entry anywhere: the window's default procedure.
    EXPECT_EQ(wnd.SendMessage(WM_USER + 3), 0);
}

TEST_F(MessageMaps, RegisteredMessagesAndNotificationsFindTheirHandlers) {
    EXPECT_EQ(wnd.SendMessage(g_registered, 5), 105);
    NMHDR hdr{nullptr, 40, static_cast<UINT>(-12)};
    EXPECT_EQ(wnd.SendMessage(WM_NOTIFY, 40, reinterpret_cast<LPARAM>(&hdr)), 5);
    EXPECT_EQ(wnd.last_notify_code, static_cast<UINT>(-12));
    // Only the control id differs from the first header, 41 against 40. The entry needs both code
    // and id to match, so OnNotifyItem does not run and the answer is 0, not 5.
    NMHDR other{nullptr, 41, static_cast<UINT>(-12)};
    EXPECT_EQ(wnd.SendMessage(WM_NOTIFY, 41, reinterpret_cast<LPARAM>(&other)), 0);
}

TEST_F(MessageMaps, AnExHandlerThatDeclinesPassesTheCommandToTheNextTarget) {
    // The first matching entry decides for its object: declining leaves the
    // command unhandled there (a frame then offers it to its next target).
    EXPECT_FALSE(wnd.OnCmdMsg(60, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(wnd.passed_on, 1);
    EXPECT_TRUE(wnd.log.empty());
}

TEST_F(MessageMaps, AnUpdateRuleRangeSeesEachId) {
    // The ids straddle both ends of the range 70 to 79: 69 and 80 fall just outside, while 70 and
    // 79 show that the ends are included.
    for (UINT id : {69u, 70u, 75u, 79u, 80u}) {
        CTestCmdUI ui;
        ui.m_nID = id;
        wnd.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    }
    EXPECT_EQ(wnd.updated, (std::vector<UINT>{70, 75, 79}));
}

TEST_F(MessageMaps, AControlAnswersItsParentsColourAndNotificationItself) {
    SelfColouringStatic label;
    // SS_NOTIFY is required, because a static control without it sends its parent no STN_CLICKED
    // and the click count would stay 0.
    ASSERT_TRUE(label.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 60, 30), &wnd, 30));
    // The message goes to the parent with the label's handle in lParam, as a control asking for
    // its colours would send it. DerivedWnd has no entry for it, so the answer comes from the
    // label.
    const LRESULT brush = wnd.SendMessage(WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(label.m_hWnd));
    EXPECT_EQ(brush, static_cast<LRESULT>(COLOR_WINDOW + 1));
    EXPECT_EQ(label.colour_requests, 1);
    click(label.m_hWnd);
    pump();
    EXPECT_EQ(label.clicks, 1);
}

TEST_F(MessageMaps, HandlesMapToTheirObjectsAndUnknownOnesGetTemporaryObjects) {
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);
    kestrova::afx::register_control_classes();
    // This window is made without a CWnd, so no permanent object exists for its handle.
    HWND bare = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 5, 5, wnd.m_hWnd, nullptr, nullptr, nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(bare), nullptr);
    CWnd* temp = CWnd::FromHandle(bare);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->m_hWnd, bare);
    // A second lookup finds the same temporary object and does not make another.
    EXPECT_EQ(CWnd::FromHandle(bare), temp);
    // After this call temp must not be used again; the test goes on with the handle alone.
    kestrova::afx::delete_temporary_windows();
    EXPECT_TRUE(IsWindow(bare));  // the window outlives its temporary object
    // Subclassing routes the control's messages through an object; Default
    // still reaches the control's own procedure.
    SelfColouringStatic sub;
    // SelfColouringStatic has no entry for the text messages, so setting and reading the text
    // works only if they fall through to the procedure the control had before.
    ASSERT_TRUE(sub.SubclassWindow(bare));
    SetWindowTextA(bare, "text");
    char buf[8] = {};
    GetWindowTextA(bare, buf, sizeof buf);
    EXPECT_STREQ(buf, "text");
    // The handle is given back before the window is destroyed, so sub is no longer attached to it
    // when it goes out of scope.
    EXPECT_EQ(sub.UnsubclassWindow(), bare);
    DestroyWindow(bare);
}

TEST_F(MessageMaps, TheWaitCursorCountNeverGoesBelowZero) {
    CCmdTarget target;
    // This call has no matching Begin. If it took the count to -1, the Begin below would reach 0
    // and the nested object 1, where 2 is expected.
    target.EndWaitCursor();
    EXPECT_EQ(kestrova::afx::wait_cursor_count(), 0);
    target.BeginWaitCursor();
    {
        // The constructor adds one and the destructor at the closing brace takes it off, so the
        // count runs 1, 2, 1 and the last End brings it to 0.
        CWaitCursor nested;
        EXPECT_EQ(kestrova::afx::wait_cursor_count(), 2);
        EXPECT_EQ(ui::cursor_id(GetCursor()), reinterpret_cast<ULONG_PTR>(IDC_WAIT));
    }
    target.EndWaitCursor();
    EXPECT_EQ(kestrova::afx::wait_cursor_count(), 0);
    EXPECT_NE(ui::cursor_id(GetCursor()), reinterpret_cast<ULONG_PTR>(IDC_WAIT));
}

}  // namespace
}  // namespace kestrova::test
