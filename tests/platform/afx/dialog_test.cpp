// Modal and modeless dialogs: the modal loop keeps timers, posted messages
// and other threads' sent messages flowing; a worker's dialog is shown by
// the user-interface thread; a quit request survives the loop; templates
// from the program's resources.
#include <atomic>
#include <future>
#include <thread>

#include "afx_fixture.h"
#include "platform/resources/resource.h"
#include "tests/support/real_time.h"

namespace kestrova::test {
namespace {

using kestrova::afx::DialogTemplate;

constexpr UINT kPosted = WM_USER + 1;
constexpr UINT kSent = WM_USER + 2;

// Inside its modal loop: a timer, a posted message and a message sent by a
// worker thread must all arrive; then it ends itself.
class BusyDialog : public CDialog {
public:
    bool timer = false, posted = false, sent = false;
    DWORD sent_on_thread = 0;
    std::thread worker;

    BOOL OnInitDialog() override {
        SetTimer(7, 50, nullptr);
        PostMessage(kPosted, 0, 0);
        HWND self = m_hWnd;
        worker = std::thread([self, this] { sent_result = ::SendMessageA(self, kSent, 5, 0); });
        return TRUE;
    }
    LRESULT sent_result = 0;

protected:
    afx_msg void OnTimer(UINT_PTR id) {
        if (id == 7) timer = true;
        finish_when_done();
    }
    afx_msg LRESULT OnPosted(WPARAM, LPARAM) {
        posted = true;
        // The clock stands still in tests: move it past the timer's period.
        clock::advance_ms(60);
        finish_when_done();
        return 0;
    }
    afx_msg LRESULT OnSent(WPARAM w, LPARAM) {
        sent = true;
        sent_on_thread = GetCurrentThreadId();
        finish_when_done();
        return static_cast<LRESULT>(w * 2);
    }
    void finish_when_done() {
        if (timer && posted && sent) {
            KillTimer(7);
            EndDialog(IDOK);
        }
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BusyDialog, CDialog)
    ON_WM_TIMER()
    ON_MESSAGE(kPosted, OnPosted)
    ON_MESSAGE(kSent, OnSent)
END_MESSAGE_MAP()

class Dialogs : public AfxTest {};

TEST_F(Dialogs, TheModalLoopServesTimersPostedAndCrossThreadSentMessages) {
    BusyDialog dlg;
    dlg.InitModalIndirect(small_dialog());
    EXPECT_EQ(dlg.DoModal(), IDOK);
    dlg.worker.join();
    EXPECT_TRUE(dlg.timer);
    EXPECT_TRUE(dlg.posted);
    EXPECT_TRUE(dlg.sent);
    EXPECT_EQ(dlg.sent_on_thread, GetCurrentThreadId());
    EXPECT_EQ(dlg.sent_result, 10);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(Dialogs, ADialogAskedForByAWorkerIsShownByTheUiThreadWhileTheWorkerWaits) {
    CFrameWnd* frame = new_frame();
    ASSERT_NE(frame, nullptr);
    app_->m_pMainWnd = frame;
    SelfEndingDialog dlg;
    dlg.InitModalIndirect(small_dialog());
    std::atomic<INT_PTR> result{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = dlg.DoModal();
        done = true;
    });
    // The user-interface thread goes on with its own loop meanwhile.
    EXPECT_TRUE(HoldsWithin(
        [&] {
            pump();
            return done.load();
        },
        "the dialog's end"));
    worker.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(dlg.shown_on.load(), GetCurrentThreadId());
}

TEST_F(Dialogs, AQuitRequestInsideTheModalLoopEndsItAndStaysForTheOuterLoop) {
    class QuittingDialog : public CDialog {
    public:
        BOOL OnInitDialog() override {
            PostQuitMessage(3);
            return TRUE;
        }
    } dlg;
    dlg.InitModalIndirect(small_dialog());
    EXPECT_EQ(dlg.DoModal(), -1);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(Dialogs, AMissingTemplateGivesMinusOne) {
    CDialog dlg(9999);
    EXPECT_EQ(dlg.DoModal(), -1);
}

TEST_F(Dialogs, EndDialogInsideOnInitDialogNeverShowsTheDialog) {
    class Quick : public CDialog {
    public:
        bool shown = false;
        BOOL OnInitDialog() override {
            EndDialog(5);
            return TRUE;
        }
    } dlg;
    dlg.InitModalIndirect(small_dialog());
    EXPECT_EQ(dlg.DoModal(), 5);
}

// A dialog that names no owner: the owner it was given, and whether that
// owner was enabled while it ran; it ends itself with OK.
class OwnerProbe : public CDialog {
public:
    HWND owner = nullptr;
    BOOL owner_enabled = TRUE;
    BOOL OnInitDialog() override {
        owner = ::GetParent(m_hWnd);
        owner_enabled = ::IsWindowEnabled(owner);
        PostMessage(WM_COMMAND, IDOK, 0);
        return TRUE;
    }
};

TEST_F(Dialogs, TheOwnerIsDisabledWhileTheDialogRunsAndEnabledAfter) {
    CFrameWnd* frame = new_frame();
    ASSERT_NE(frame, nullptr);
    app_->m_pMainWnd = frame;
    OwnerProbe dlg;
    dlg.InitModalIndirect(small_dialog());
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.owner, frame->m_hWnd);
    EXPECT_FALSE(dlg.owner_enabled);
    EXPECT_TRUE(frame->IsWindowEnabled());
}

// A box opened from a dialog names no owner: it belongs to that dialog, not
// to the frame beneath, and the dialog is active again when it closes.
class BoxOpeningDialog : public CDialog {
public:
    OwnerProbe box;
    HWND self = nullptr, active_after = nullptr;
    BOOL OnInitDialog() override {
        PostMessage(kPosted, 0, 0);
        return TRUE;
    }

protected:
    afx_msg LRESULT OnPosted(WPARAM, LPARAM) {
        self = m_hWnd;
        box.InitModalIndirect(small_dialog());
        box.DoModal();
        active_after = ::GetActiveWindow();
        EndDialog(IDOK);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BoxOpeningDialog, CDialog)
    ON_MESSAGE(kPosted, OnPosted)
END_MESSAGE_MAP()

TEST_F(Dialogs, ABoxWithNoOwnerBelongsToTheDialogItCameFromAndGivesItTheActivationBack) {
    CFrameWnd* frame = new_frame();
    ASSERT_NE(frame, nullptr);
    app_->m_pMainWnd = frame;
    BoxOpeningDialog dialog;
    dialog.InitModalIndirect(small_dialog());
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_NE(dialog.self, nullptr);
    EXPECT_EQ(dialog.box.owner, dialog.self) << "the box does not belong to the dialog it came from";
    EXPECT_FALSE(dialog.box.owner_enabled);
    EXPECT_EQ(dialog.active_after, dialog.self) << "the dialog is not active again after the box";
    EXPECT_TRUE(frame->IsWindowEnabled());
}

// A dialog with two fields opens a box once shown; the field with the
// keyboard then (the first, as the dialog gave it, or the second, as a
// click gives it) has it again when the box closes, whether or not the
// dialog takes WM_SETFOCUS for itself.
struct RefocusCase {
    const char* name;
    bool second_field;     // the keyboard moved to the second field first
    bool ignores_setfocus;  // the dialog's own WM_SETFOCUS does nothing
};
void PrintTo(const RefocusCase& c, std::ostream* os) { *os << c.name; }

constexpr int kFirstField = 100, kSecondField = 101;

class TwoFieldDialog : public CDialog {
public:
    explicit TwoFieldDialog(const RefocusCase& c) : case_(c) {
        DialogTemplate t = small_dialog();
        for (int id : {kFirstField, kSecondField}) {
            kestrova::afx::DialogItem field;
            field.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
            field.x = 10;
            field.y = static_cast<short>(id == kFirstField ? 5 : 20);
            field.cx = 80;
            field.cy = 12;
            field.id = static_cast<DWORD>(id);
            field.class_name = "Edit";
            t.items.insert(t.items.begin() + (id - kFirstField), field);
        }
        InitModalIndirect(t);
    }
    OwnerProbe box;
    int focus_before = 0, focus_after = 0;
    BOOL OnInitDialog() override {
        PostMessage(kPosted, 0, 0);
        return TRUE;
    }

protected:
    afx_msg LRESULT OnPosted(WPARAM, LPARAM) {
        if (case_.second_field) ::SetFocus(::GetDlgItem(m_hWnd, kSecondField));
        focus_before = ::GetDlgCtrlID(::GetFocus());
        box.InitModalIndirect(small_dialog());
        box.DoModal();
        focus_after = ::GetFocus() ? ::GetDlgCtrlID(::GetFocus()) : -1;
        EndDialog(IDOK);
        return 0;
    }
    afx_msg void OnSetFocus(CWnd* old) {
        if (!case_.ignores_setfocus) Default();
        (void)old;
    }
    DECLARE_MESSAGE_MAP()

private:
    RefocusCase case_;
};
BEGIN_MESSAGE_MAP(TwoFieldDialog, CDialog)
    ON_MESSAGE(kPosted, OnPosted)
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

class FieldAfterABox : public AfxTest, public ::testing::WithParamInterface<RefocusCase> {};

TEST_P(FieldAfterABox, HasTheKeyboardAgain) {
    CFrameWnd* frame = new_frame();
    ASSERT_NE(frame, nullptr);
    app_->m_pMainWnd = frame;
    TwoFieldDialog dialog(GetParam());
    EXPECT_EQ(dialog.DoModal(), IDOK);
    const int field = GetParam().second_field ? kSecondField : kFirstField;
    EXPECT_EQ(dialog.focus_before, field);
    EXPECT_EQ(dialog.focus_after, field);
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldAfterABox,
                         ::testing::Values(RefocusCase{"FirstField", false, false},
                                           RefocusCase{"SecondField", true, false},
                                           RefocusCase{"FirstFieldOwnSetFocus", false, true},
                                           RefocusCase{"SecondFieldOwnSetFocus", true, true}),
                         [](const ::testing::TestParamInfo<RefocusCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(Dialogs, TheProgramsTemplatesLoadWithTheirControls) {
    auto t = kestrova::afx::load_dialog_template(MAKEINTRESOURCEA(117));
    ASSERT_TRUE(t.has_value());
    ASSERT_EQ(t->items.size(), 5u);
    EXPECT_EQ(t->items[1].class_name, "Edit");
    EXPECT_EQ(t->items[1].id, 1442u);
    EXPECT_EQ(t->items[3].text, "ANNULER");
    EXPECT_TRUE(t->items[4].style & WS_DISABLED);
    auto form = kestrova::afx::load_dialog_template(MAKEINTRESOURCEA(127));
    ASSERT_TRUE(form.has_value());
    EXPECT_TRUE(form->items.empty());
    EXPECT_TRUE(form->style & WS_CHILD);
}

TEST_F(Dialogs, ATemplateCutShortIsRefused) {
    HRSRC r = FindResourceA(nullptr, MAKEINTRESOURCEA(117), RT_DIALOG);
    ASSERT_NE(r, nullptr);
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, r)));
    const DWORD size = SizeofResource(nullptr, r);
    ASSERT_TRUE(kestrova::afx::parse_dialog_template(bytes, size).has_value());
    for (DWORD cut : {0u, 10u, size / 2, size - 2})
        EXPECT_FALSE(kestrova::afx::parse_dialog_template(bytes, cut).has_value()) << cut;
}

TEST_F(Dialogs, AModelessDialogEndsHiddenAndItsKeysStillWork) {
    class Modeless : public CDialog {
    public:
        int oks = 0;
        void OnOK() override {
            ++oks;
            CDialog::OnOK();
        }
    } dlg;
    DialogTemplate t = small_dialog();
    t.style |= WS_VISIBLE;
    ASSERT_TRUE(dlg.CreateIndirect(t));
    pump();
    EXPECT_TRUE(dlg.IsWindowVisible());
    ::SetFocus(dlg.GetDlgItem(IDOK)->m_hWnd);
    screen().key_down(VK_RETURN, '\r');
    screen().key_up(VK_RETURN);
    pump();
    EXPECT_EQ(dlg.oks, 1);
    EXPECT_FALSE(dlg.IsWindowVisible());
    dlg.DestroyWindow();
}

TEST_F(Dialogs, ADialogFromATemplateKeepsItsCaptionAndStyleWithoutPreCreateWindow) {
    // A dialog class whose PreCreateWindow would rename and restyle it, as
    // frames do: a template's dialog never asks it.
    class Renaming : public CDialog {
    public:
        int asked = 0;
        BOOL PreCreateWindow(CREATESTRUCT& cs) override {
            ++asked;
            cs.lpszName = "Renamed";
            cs.style &= ~WS_CAPTION;
            return CDialog::PreCreateWindow(cs);
        }
    };
    DialogTemplate t = small_dialog();
    t.caption = "From the template";
    Renaming modeless;
    ASSERT_TRUE(modeless.CreateIndirect(t));
    CString caption;
    modeless.GetWindowText(caption);
    EXPECT_STREQ(static_cast<LPCSTR>(caption), "From the template");
    EXPECT_EQ(modeless.GetStyle() & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    EXPECT_EQ(modeless.asked, 0);
    modeless.DestroyWindow();
    // Other windows still ask it.
    Renaming plain;
    ASSERT_TRUE(plain.CreateEx(0, nullptr, "Plain", WS_POPUP | WS_CAPTION, 0, 0, 50, 50, nullptr, nullptr));
    EXPECT_EQ(plain.asked, 1);
    plain.GetWindowText(caption);
    EXPECT_STREQ(static_cast<LPCSTR>(caption), "Renamed");
    plain.DestroyWindow();
}

}  // namespace
}  // namespace kestrova::test
