// Command routing: the active view (made so by a click), its document, the
// frame, then the application; update rules that drop a command; ranges;
// accelerators; PreTranslateMessage up the window tree; help keys.
#include <string>
#include <vector>

#include "afx_fixture.h"

namespace kestrova::test {
namespace {

// Doc, view, frame and app handlers all append here, so the order of the entries is the order in
// which the handlers ran. The static outlives a test, which is why SetUp clears it.
std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}
bool g_enable_204 = false;

// Each RouteDoc destroyed by any test of the process adds to this, so a test that reads it must
// set it to zero first.
int g_docs_deleted = 0;

class RouteDoc : public CDocument {
    DECLARE_DYNCREATE(RouteDoc)
public:
    ~RouteDoc() override { ++g_docs_deleted; }

protected:
    afx_msg void OnDocCommand() { calls().push_back("doc"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RouteDoc, CDocument)
BEGIN_MESSAGE_MAP(RouteDoc, CDocument)
    ON_COMMAND(202, OnDocCommand)
END_MESSAGE_MAP()

class RouteView : public CView {
    DECLARE_DYNCREATE(RouteView)
public:
    int pretranslated = 0;
    int keydowns = 0;
    std::string name = "view";
    // Returning TRUE marks the message as consumed, so an F5 key-down is counted here and never
    // reaches OnKeyDown. Other messages take the base class's path.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F5) {
            ++pretranslated;
            return TRUE;
        }
        return CView::PreTranslateMessage(pMsg);
    }

protected:
    afx_msg void OnCommand201() { calls().push_back(name); }
    // One handler serves the ids 300 to 310 and logs which one came, so id 305 sent to the left
    // view becomes "left:305".
    afx_msg void OnRange(UINT nID) { calls().push_back(name + ":" + std::to_string(nID)); }
    afx_msg void OnKeyDown(UINT, UINT, UINT) { ++keydowns; }
    // The value is what the Shift+F1 test expects to find as the data of the help request.
    afx_msg LRESULT OnHelpHitTest(WPARAM, LPARAM) { return 77; }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RouteView, CView)
BEGIN_MESSAGE_MAP(RouteView, CView)
    ON_COMMAND(201, OnCommand201)
    ON_COMMAND_RANGE(300, 310, OnRange)
    ON_WM_KEYDOWN()
    ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
END_MESSAGE_MAP()

class RouteFrame : public CFrameWnd {
    DECLARE_DYNCREATE(RouteFrame)
protected:
    afx_msg void OnCommand201() { calls().push_back("frame"); }
    afx_msg void OnCommand203() { calls().push_back("frame203"); }
    afx_msg void OnCommand204() { calls().push_back("frame204"); }
    // The framework consults this rule before it delivers command 204. While the flag is false,
    // OnCommand204 is not called at all.
    afx_msg void OnUpdate204(CCmdUI* pCmdUI) { pCmdUI->Enable(g_enable_204); }
    afx_msg void OnPageUp() { calls().push_back("pageup"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(RouteFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(RouteFrame, CFrameWnd)
    ON_COMMAND(201, OnCommand201)
    ON_COMMAND(203, OnCommand203)
    ON_COMMAND(204, OnCommand204)
    ON_UPDATE_COMMAND_UI(204, OnUpdate204)
    ON_COMMAND(50, OnPageUp)  // VK_PRIOR in accelerator table 2
END_MESSAGE_MAP()

class RouteApp : public CWinApp {
public:
    RouteApp() : CWinApp("RouteApp") {}

protected:
    afx_msg void OnAppCommand() { calls().push_back("app"); }
    DECLARE_MESSAGE_MAP()
};
// The help commands are only live because they are mapped here to the handlers of CWinApp; the F1
// and Shift+F1 tests depend on these entries.
BEGIN_MESSAGE_MAP(RouteApp, CWinApp)
    ON_COMMAND(205, OnAppCommand)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
    ON_COMMAND(ID_DEFAULT_HELP, CWinApp::OnHelpFinder)
    ON_COMMAND(ID_CONTEXT_HELP, CWinApp::OnContextHelp)
END_MESSAGE_MAP()

class Routing : public AfxTest {
protected:
    std::unique_ptr<CWinApp> make_app() override { return std::make_unique<RouteApp>(); }

    // The base SetUp must come first, since app_ is used right after it. The document, frame and
    // first view exist only once OnFileNew has run, so the pointers are taken after that call.
    void SetUp() override {
        AfxTest::SetUp();
        calls().clear();
        g_enable_204 = false;
        // The resource id 2 ties the frame to string 2, which gives its title, and to accelerator
        // table 2, which turns VK_PRIOR into command 50.
        app_->AddDocTemplate(new CSingleDocTemplate(2, RUNTIME_CLASS(RouteDoc), RUNTIME_CLASS(RouteFrame),
                                                    RUNTIME_CLASS(RouteView)));
        app_->OnFileNew();
        frame = dynamic_cast<RouteFrame*>(app_->m_pMainWnd);
        ASSERT_NE(frame, nullptr);
        frame->SetWindowPos(nullptr, 0, 0, 400, 300, SWP_NOZORDER);
        left = dynamic_cast<RouteView*>(frame->GetActiveView());
        ASSERT_NE(left, nullptr);
        left->name = "left";
        // A second view of the same document beside the first.
        CCreateContext context;
        // The context hands the new view the existing document; without it, the right view would
        // not share the left one's document.
        context.m_pCurrentDoc = left->GetDocument();
        right = new RouteView;
        right->name = "right";
        ASSERT_TRUE(right->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(200, 0, 380, 200), frame, 2,
                                  &context));
        // The first view ends at x = 180 and the second starts at x = 200, so they do not overlap
        // and a click on the centre of one cannot land on the other.
        left->MoveWindow(0, 0, 180, 200);
        pump();
    }

    // The command goes to the frame's window and not to a view, so whichever handler answers was
    // found by routing. With only the id in wParam and a zero lParam it looks like a menu command.
    void post(UINT id) {
        frame->PostMessage(WM_COMMAND, id, 0);
        pump();
    }

    RouteFrame* frame = nullptr;
    RouteView* left = nullptr;
    RouteView* right = nullptr;
};

TEST_F(Routing, FileNewMakesDocumentFrameAndFirstViewByClass) {
    EXPECT_TRUE(left->GetDocument()->IsKindOf(RUNTIME_CLASS(RouteDoc)));
    EXPECT_EQ(right->GetDocument(), left->GetDocument());
    EXPECT_EQ(left->GetParentFrame(), frame);
    EXPECT_EQ(left->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    // The frame's title is the first line of string 2.
    CString title;
    frame->GetWindowText(title);
    EXPECT_STREQ(title, "Kestrova");
}

TEST_F(Routing, ClosingTheMainFrameClosesItsDocumentAndEndsTheLoop) {
    g_docs_deleted = 0;
    // The handle is copied because the frame object must not be touched once its window has been
    // destroyed.
    const HWND h = frame->m_hWnd;
    frame->PostMessage(WM_CLOSE);
    MSG m;
    bool quit = false;
    // The test removes messages itself so that it can see WM_QUIT. The loop ends on that message,
    // on an empty queue or after 1000 messages, so a failure cannot hang it.
    for (int i = 0; i < 1000 && !quit && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (m.message == WM_QUIT) quit = true;
        else DispatchMessageA(&m);
    }
    EXPECT_TRUE(quit);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(g_docs_deleted, 1);
    EXPECT_EQ(app_->m_pMainWnd, nullptr);
}

TEST_F(Routing, ACommandReachesTheViewAClickMadeActiveBeforeTheFrame) {
    click(right->m_hWnd);
    pump();
    EXPECT_EQ(frame->GetActiveView(), right);
    // Views and frame all map 201. A single entry per post shows that the command stops at the
    // first handler, here the active view's.
    post(201);
    click(left->m_hWnd);
    pump();
    post(201);
    EXPECT_EQ(calls(), (std::vector<std::string>{"right", "left"}));
}

TEST_F(Routing, CommandsNoViewHandlesGoToDocumentFrameThenApplication) {
    post(202);
    post(203);
    post(205);
    post(206);  // nobody's
    EXPECT_EQ(calls(), (std::vector<std::string>{"doc", "frame203", "app"}));
}

TEST_F(Routing, ACommandItsUpdateRuleDisablesIsDropped) {
    post(204);
    EXPECT_TRUE(calls().empty());
    // The same command now gets through, so the flag read by OnUpdate204 was all that held it
    // back.
    g_enable_204 = true;
    post(204);
    EXPECT_EQ(calls(), (std::vector<std::string>{"frame204"}));
}

TEST_F(Routing, ARangeHandlerGetsTheId) {
    // The logged text starts with the view's name, so the active view is fixed before the posts.
    frame->SetActiveView(left);
    post(300);
    post(305);
    post(310);
    post(311);  // outside the range
    EXPECT_EQ(calls(), (std::vector<std::string>{"left:300", "left:305", "left:310"}));
}

TEST_F(Routing, TheFramesAcceleratorsTurnKeysIntoCommands) {
    // Focus is on the view, yet command 50 is handled by the frame: the key is translated on the
    // way up from the focused child.
    left->SetFocus();
    screen().key_down(VK_PRIOR);
    screen().key_up(VK_PRIOR);
    pump();
    EXPECT_EQ(calls(), (std::vector<std::string>{"pageup"}));
}

TEST_F(Routing, PreTranslateMessageOfTheTargetConsumesAKeyBeforeItArrives) {
    left->SetFocus();
    screen().key_down(VK_F5);
    screen().key_up(VK_F5);
    screen().key_down(VK_F6);
    screen().key_up(VK_F6);
    pump();
    EXPECT_EQ(left->pretranslated, 1);
    EXPECT_EQ(left->keydowns, 1);  // F6 only
}

// Installed for its lifetime; keeps every help request.
struct RecordedHelp : kestrova::afx::HelpHost {
    RecordedHelp() { kestrova::afx::SetHelpHost(this); }
    ~RecordedHelp() override { kestrova::afx::SetHelpHost(nullptr); }
    BOOL ShowHelp(const kestrova::afx::HelpRequest& r) override {
        asked.push_back(r);
        return TRUE;
    }
    std::vector<kestrova::afx::HelpRequest> asked;
};

TEST_F(Routing, F1AsksTheFrameThenShowsTheDefaultHelp) {
    RecordedHelp help;
    const auto& asked = help.asked;
    left->SetFocus();
    screen().key_down(VK_F1);
    screen().key_up(VK_F1);
    pump();
    // Neither view nor frame supplies a help context of its own, so F1 ends in a single request
    // for the default help, made for the frame's window.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].command, static_cast<UINT>(HELP_FINDER));
    EXPECT_EQ(asked[0].window, frame->m_hWnd);
}

TEST_F(Routing, ShiftF1ThenAClickShowsTheContextTheWindowAnswers) {
    RecordedHelp help;
    const auto& asked = help.asked;
    left->SetFocus();
    screen().key_down(VK_SHIFT);
    screen().key_down(VK_F1);
    screen().key_up(VK_F1);
    screen().key_up(VK_SHIFT);
    // With Shift+F1 pressed first, the click picks the window to ask about. Its answer to
    // WM_HELPHITTEST, 77, becomes the data of the HELP_CONTEXT request.
    const POINT p = centre(right->m_hWnd);
    screen().click(p.x, p.y);
    pump();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(asked[0].data, 77u);
    // No window may still hold the mouse, which shows that the help mode ended with the click.
    EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
}  // namespace kestrova::test
