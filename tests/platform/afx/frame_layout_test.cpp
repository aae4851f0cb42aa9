// The frame's layout and bars: a dialog bar from a template along the
// bottom, a form view on the empty template 127 filling the rest, and the
// bar's controls enabled by the frame's update rules at idle time.
#include "afx_fixture.h"
#include "platform/afx/accelerators.h"

namespace kestrova::test {
namespace {

// Each test builds a frame whose creation also makes its bar, then calls the application's OnIdle
// by hand, since no message loop runs to reach idle time. That one pass settles the layout and
// asks the frame's update handlers about the bar's buttons. The flag below is the link between a
// test and the update handler, so it has to be set before the idle call that should see it. Two
// tests derive a frame that counts commands as they are routed, before passing them on.
bool g_back_enabled = false;

class BarFrame : public CFrameWnd {
public:
    CDialogBar bar;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs) {
        // The base class goes first: it makes the view from the create context, if there is one.
        // Returning -1 here or below makes the frame's Create fail.
        if (CFrameWnd::OnCreate(cs) == -1) return -1;
        if (!bar.Create(this, 127, CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP | WS_VISIBLE, 0xE820)) return -1;
        return 0;
    }
    afx_msg void OnUpdateBack(CCmdUI* pCmdUI) { pCmdUI->Enable(g_back_enabled); }
    // Does nothing itself, but gives command 3784 a handler to end at.
    afx_msg void OnBack() {}
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BarFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_UPDATE_COMMAND_UI(3784, OnUpdateBack)
    ON_COMMAND(3784, OnBack)
END_MESSAGE_MAP()

class Screen : public CFormView {
    DECLARE_DYNCREATE(Screen)
public:
    Screen() : CFormView(127) {}
};
IMPLEMENT_DYNCREATE(Screen, CFormView)

class FrameLayout : public AfxTest {};

TEST_F(FrameLayout, TheBarTakesTheBottomAndTheFormViewTheRest) {
    // Not deleted in the tests: a CFrameWnd deletes itself once its window is destroyed.
    auto* frame = new BarFrame;
    CCreateContext context;
    // The frame creates the view from this runtime class, which is why Screen needs the DYNCREATE
    // macros.
    context.m_pNewViewClass = RUNTIME_CLASS(Screen);
    ASSERT_TRUE(frame->Create(nullptr, "Frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, nullptr, 0,
                              &context));
    app_->m_pMainWnd = frame;
    // The message loop's idle time lays out what changed.
    app_->OnIdle(0);
    CWnd* view = frame->GetDlgItem(AFX_IDW_PANE_FIRST);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsKindOf(RUNTIME_CLASS(CFormView)));
    RECT client{}, bar{}, pane{};
    frame->GetClientRect(&client);
    frame->bar.GetWindowRect(&bar);
    view->GetWindowRect(&pane);
    // GetWindowRect gives screen coordinates; both rectangles must be in the frame's client
    // coordinates before they are compared with its client area.
    frame->ScreenToClient(&bar);
    frame->ScreenToClient(&pane);
    // Template 127 is 10 by 10 dialog units of the system font: 20 pixels high.
    EXPECT_EQ(bar.bottom, client.bottom);
    EXPECT_EQ(bar.bottom - bar.top, 20);
    EXPECT_EQ(bar.right - bar.left, client.right - client.left);
    EXPECT_EQ(pane.top, client.top);
    EXPECT_EQ(pane.bottom, bar.top);
    // The form remembers its template's size, although its window has been stretched to fill the
    // pane.
    EXPECT_EQ(static_cast<Screen*>(view)->m_sizeTemplate, CSize(20, 20));
}

TEST_F(FrameLayout, IdleTimeEnablesTheBarsButtonsFromTheFramesRules) {
    auto* frame = new BarFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 240)));
    app_->m_pMainWnd = frame;
    CButton back;
    // The parent is the bar, not the frame, so the rule has to reach the button through the bar.
    ASSERT_TRUE(back.Create("Back", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 18), &frame->bar, 3784));
    CButton other;
    ASSERT_TRUE(other.Create("Other", WS_CHILD | WS_VISIBLE, CRect(50, 0, 90, 18), &frame->bar, 3999));
    g_back_enabled = false;
    app_->OnIdle(0);
    EXPECT_FALSE(back.IsWindowEnabled());
    // A button no rule and no handler knows is disabled too.
    EXPECT_FALSE(other.IsWindowEnabled());
    // The second pass must undo the first: the button follows the flag at each idle call.
    g_back_enabled = true;
    app_->OnIdle(0);
    EXPECT_TRUE(back.IsWindowEnabled());
}

TEST_F(FrameLayout, ABarButtonsClickReachesTheFrame) {
    class ClickFrame : public BarFrame {
    public:
        BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pInfo) override {
            // Routing also carries update requests, and lookups with a non-null pInfo that only
            // ask for a handler; neither is a click.
            if (nID == 3784 && nCode == CN_COMMAND && pInfo == nullptr) ++clicks;
            return BarFrame::OnCmdMsg(nID, nCode, pExtra, pInfo);
        }
        int clicks = 0;
    };
    auto* frame = new ClickFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 240)));
    app_->m_pMainWnd = frame;
    CButton back;
    ASSERT_TRUE(back.Create("Back", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 18), &frame->bar, 3784));
    g_back_enabled = true;
    // A disabled button takes no mouse input, so the rule must be applied before the click.
    app_->OnIdle(0);
    pump();
    click(back.m_hWnd);
    pump();
    EXPECT_EQ(frame->clicks, 1);
}

TEST_F(FrameLayout, AKeyInAFormViewsChildReachesTheFramesAcceleratorsFirst) {
    class KeyFrame : public BarFrame {
    public:
        BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pInfo) override {
            // Command 51 has no entry in the message map, so it is counted here, ahead of the
            // lookup.
            if (nID == 51 && nCode == CN_COMMAND && pInfo == nullptr) ++pages;
            return BarFrame::OnCmdMsg(nID, nCode, pExtra, pInfo);
        }
        int pages = 0;
    };
    auto* frame = new KeyFrame;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(Screen);
    ASSERT_TRUE(frame->Create(nullptr, "Frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, nullptr, 0,
                              &context));
    app_->m_pMainWnd = frame;
    ACCEL page{FVIRTKEY, VK_NEXT, 51};
    frame->m_hAccelTable = CreateAcceleratorTableA(&page, 1);
    CWnd* view = frame->GetDlgItem(AFX_IDW_PANE_FIRST);
    ASSERT_NE(view, nullptr);
    // A window inside the form (an exercise inside its screen) has the focus.
    CButton inner;
    ASSERT_TRUE(inner.Create("x", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 18), view, 7));
    MSG key{};
    // The message is built by hand and never queued; its window decides where the walk up through
    // the parents to the frame begins.
    key.hwnd = inner.m_hWnd;
    key.message = WM_KEYDOWN;
    key.wParam = VK_NEXT;
    EXPECT_TRUE(app_->PreTranslateMessage(&key));
    EXPECT_EQ(frame->pages, 1);
    DestroyAcceleratorTable(frame->m_hAccelTable);
    // Cleared so that the frame, which outlives the table, keeps no handle to it.
    frame->m_hAccelTable = nullptr;
}

}  // namespace
}  // namespace kestrova::test
