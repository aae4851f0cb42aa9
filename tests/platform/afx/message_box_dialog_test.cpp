// The framework's message box as a real dialog: buttons of its type,
// answered by an injected click; a test's own hook still comes first.
#include "afx_fixture.h"

namespace kestrova::test {
namespace {

// The timer callback is a plain function with no argument for test data, so the test leaves its
// choice here before each box opens.
int g_button_to_click = IDNO;

// Clicks a button of the box once its loop runs (a thread timer).
void click_box_button(HWND, UINT, UINT_PTR id, DWORD) {
    // The box is looked up as the active window. If that window lacks the wanted button, the
    // callback returns with the timer still running, and the next tick tries again.
    HWND box = GetActiveWindow();
    HWND button = GetDlgItem(box, g_button_to_click);
    if (!button) return;
    // The timer goes before the click, so each box is clicked once only.
    KillTimer(nullptr, id);
    RECT r{};
    GetWindowRect(button, &r);
    ui::headless_display()->click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

class MessageBoxes : public AfxTest {
protected:
    void TearDown() override {
        // The hook and the shower outlive a test object, so both are emptied here or the next test
        // would inherit them.
        kestrova::set_message_box_hook({});
        kestrova::set_message_box_shower({});
        AfxTest::TearDown();
    }
};

TEST_F(MessageBoxes, TheBoxShowsTheButtonsOfItsTypeAndAnswersTheOneClicked) {
    kestrova::set_message_box_hook({});
    kestrova::afx::use_dialog_message_boxes();
    for (int button : {IDYES, IDNO, IDCANCEL}) {
        g_button_to_click = button;
        SetTimer(nullptr, 0, 10, click_box_button);
        // The test clock is moved past the 10 ms period before the blocking call, so the timer is
        // already due when the box starts its loop.
        clock::advance_ms(20);
        EXPECT_EQ(AfxMessageBox("Keep the changes?", MB_YESNOCANCEL | MB_ICONQUESTION), button);
    }
}

TEST_F(MessageBoxes, EscapeAnswersCancelAndEnterTheDefaultButton) {
    kestrova::set_message_box_hook({});
    kestrova::afx::use_dialog_message_boxes();
    struct Key {
        UINT vk;
        int ch;
        UINT type;
        int expected;
    };
    for (const Key& k : {Key{VK_ESCAPE, 27, MB_OKCANCEL, IDCANCEL}, Key{VK_RETURN, '\r', MB_YESNO | MB_DEFBUTTON2, IDNO},
                         Key{VK_ESCAPE, 27, MB_OK, IDOK}}) {
        // A lambda that captures cannot serve as a timer procedure. A static is reachable without
        // a capture, and it is reassigned on each pass.
        static Key current;
        current = k;
        SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            ui::headless_display()->key_down(current.vk, current.ch);
            ui::headless_display()->key_up(current.vk);
        });
        clock::advance_ms(20);
        EXPECT_EQ(AfxMessageBox("Text", k.type), k.expected) << k.vk << " " << k.type;
    }
}

TEST_F(MessageBoxes, ATestsOwnHookIsKeptAndComesFirst) {
    int asked = 0;
    kestrova::set_message_box_hook([&](const kestrova::MessageBoxRequest&) {
        ++asked;
        return IDRETRY;
    });
    kestrova::afx::use_dialog_message_boxes();
    // No timer is set here, so nothing would answer a real box; the answer has to come from the
    // hook.
    EXPECT_EQ(AfxMessageBox("Again?", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace kestrova::test
