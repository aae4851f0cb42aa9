// Modal loops and a close: a close asked for inside nested loops (a menu
// inside a dialog) ends them all with their cancel answers and what was kept
// for afterwards is posted once the outermost has returned; loops started
// while closing end at once until closing is declined; the help mode ends on
// a close and survives its frame going; a dialog a worker asks for when no
// user-interface thread can show it answers IDCANCEL at once.
#include <atomic>
#include <thread>
#include <vector>

#include "afx_fixture.h"
#include "platform/ui/modal_loop.h"

namespace kestrova::test {
namespace {

// Stands for the frame: a window whose messages say "close" (inside a
// loop: end the loops and keep a message for afterwards) and "after".
constexpr UINT kClose = WM_USER + 40;
constexpr UINT kAfter = WM_USER + 41;
constexpr UINT kDestroyFrame = WM_USER + 42;

struct Record {
    std::vector<int> loops_at_after;  // modal loops running when "after" came
    HWND frame = nullptr;
};
Record* g_record = nullptr;

LRESULT closer_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kClose:
            ui::end_modal_loops();
            ui::post_after_modal_loops(hwnd, kAfter, 0, 0);
            return 0;
        case kAfter:
            g_record->loops_at_after.push_back(ui::modal_loops_running());
            return 0;
        case kDestroyFrame:
            ::DestroyWindow(g_record->frame);
            return 0;
        default:
            return ::DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

class ModalClose : public AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        g_record = &record_;
        WNDCLASSA wc{};
        wc.lpfnWndProc = closer_proc;
        wc.lpszClassName = "KsModalCloser";
        WNDCLASSA existing{};
        if (!GetClassInfoA(nullptr, wc.lpszClassName, &existing)) RegisterClassA(&wc);
        closer_ = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(closer_, nullptr);
    }
    void TearDown() override {
        ui::resume_modal_loops();
        if (IsWindow(closer_)) DestroyWindow(closer_);
        g_record = nullptr;
        AfxTest::TearDown();
    }
    HWND closer_ = nullptr;
    Record record_;
};

// A dialog whose first act is to track a menu, during which the close comes.
class MenuInDialog : public CDialog {
public:
    HWND closer = nullptr;
    BOOL menu_returned = -1;
    INT_PTR nested = 0;
    SelfEndingDialog inner;
    BOOL OnInitDialog() override {
        PostMessage(WM_USER + 1, 0, 0);
        return TRUE;
    }

protected:
    afx_msg LRESULT OnTrack(WPARAM, LPARAM) {
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, 3790, "Item");
        ::PostMessageA(closer, kClose, 0, 0);
        menu_returned = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 10, 10, 0, m_hWnd, nullptr);
        DestroyMenu(menu);
        // Still inside the dialog's loop, closing: a box asked for now is
        // answered at once, never shown.
        inner.InitModalIndirect(small_dialog());
        nested = inner.DoModal();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MenuInDialog, CDialog)
    ON_MESSAGE(WM_USER + 1, OnTrack)
END_MESSAGE_MAP()

TEST_F(ModalClose, ACloseInsideAMenuInsideADialogEndsBothAndComesBackAfterTheOutermost) {
    MenuInDialog dlg;
    dlg.closer = closer_;
    dlg.InitModalIndirect(small_dialog());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.menu_returned, 0);
    EXPECT_EQ(dlg.nested, IDCANCEL);
    EXPECT_EQ(dlg.inner.shown.load(), 0);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    // Nothing came back inside the loops; it waits in the queue now.
    EXPECT_TRUE(record_.loops_at_after.empty());
    EXPECT_EQ(ui::modal_loops_running(), 0);
    pump();
    EXPECT_EQ(record_.loops_at_after, std::vector<int>{0});
}

TEST_F(ModalClose, WhileClosingADialogEndsAtOnceAndRunsAgainOnceClosingIsDeclined) {
    ui::end_modal_loops();
    SelfEndingDialog refused;
    refused.InitModalIndirect(small_dialog());
    EXPECT_EQ(refused.DoModal(), IDCANCEL);
    EXPECT_EQ(refused.shown.load(), 0);
    // Kept with no loop running: posted at once.
    ui::post_after_modal_loops(closer_, kAfter, 0, 0);
    pump();
    EXPECT_EQ(record_.loops_at_after, std::vector<int>{0});

    ui::resume_modal_loops();
    SelfEndingDialog shown;
    shown.InitModalIndirect(small_dialog());
    EXPECT_EQ(shown.DoModal(), 42);
    EXPECT_EQ(shown.shown.load(), 1);
}

TEST_F(ModalClose, TheHelpModeEndsOnACloseAndChoosesNothing) {
    auto* frame = new_frame();
    ASSERT_NE(frame, nullptr);
    app_->m_pMainWnd = frame;
    PostMessageA(closer_, kClose, 0, 0);
    EXPECT_EQ(frame->DoHelpMode(), 0u);
    EXPECT_EQ(GetCapture(), nullptr);
    pump();
    EXPECT_EQ(record_.loops_at_after, std::vector<int>{0});
}

TEST_F(ModalClose, AFrameDestroyedInsideItsHelpModeIsNotTouchedAfterwards) {
    auto* frame = new_frame();
    ASSERT_NE(frame, nullptr);
    record_.frame = frame->m_hWnd;
    PostMessageA(closer_, kDestroyFrame, 0, 0);
    // The frame deletes itself inside the loop (a sanitiser build sees any
    // touch of it after).
    EXPECT_EQ(frame->DoHelpMode(), 0u);
    EXPECT_FALSE(IsWindow(record_.frame));
    EXPECT_EQ(GetCapture(), nullptr);
}

// A worker asks for a dialog; `make_ui` sets up (or tears down) what would
// show it. The answer must come at once, the dialog never shown.
struct NoUiCase {
    const char* name;
    void (*make_ui)(CWinApp& app);
};

void PrintTo(const NoUiCase& c, std::ostream* os) { *os << c.name; }

const NoUiCase kNoUi[] = {
    {"NoMainWindow", [](CWinApp& app) { app.m_pMainWnd = nullptr; }},
    {"MainWindowGone",
     [](CWinApp& app) {
         auto* frame = new_frame(WS_OVERLAPPEDWINDOW);
         ASSERT_NE(frame, nullptr);
         app.m_pMainWnd = frame;
         frame->DestroyWindow();
     }},
    {"InterfaceThreadEnded",
     [](CWinApp& app) {
         // The interface thread made the main window and ended (its windows
         // go with it).
         std::thread ui([&app] {
             app.m_nThreadID = GetCurrentThreadId();
             auto* frame = new_frame(WS_OVERLAPPEDWINDOW);
             ASSERT_NE(frame, nullptr);
             app.m_pMainWnd = frame;
         });
         ui.join();
     }},
};

class WorkerDialogWithoutUi : public ModalClose, public ::testing::WithParamInterface<NoUiCase> {};

TEST_P(WorkerDialogWithoutUi, AnswersCancelAtOnce) {
    const DWORD own_thread = app_->m_nThreadID;
    GetParam().make_ui(*app_);
    SelfEndingDialog dlg;
    dlg.InitModalIndirect(small_dialog());
    std::atomic<INT_PTR> result{0};
    std::thread worker([&] { result = dlg.DoModal(); });
    worker.join();
    app_->m_nThreadID = own_thread;
    app_->m_pMainWnd = nullptr;
    EXPECT_EQ(result.load(), IDCANCEL);
    EXPECT_EQ(dlg.shown.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkerDialogWithoutUi, ::testing::ValuesIn(kNoUi),
                         [](const ::testing::TestParamInfo<NoUiCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::test
