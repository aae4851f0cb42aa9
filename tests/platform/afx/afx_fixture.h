#pragma once
// The framework under the headless screen on a frozen clock, with an
// application object, and helpers that drive it by injected input only.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/afx/afx.h"
#include "platform/gdi/gdi.h"
#include "platform/backend/headless_backend.h"
#include "platform/base/clock.h"
#include "platform/ui/display.h"
#include "tests/support/drawing_host.h"

namespace kestrova::test {

class AfxTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Takes and dispatches everything waiting through the thread's
    // PreTranslateMessage (as the message loop does).
    void pump();
    display::HeadlessBackend& screen() { return *ui::headless_display(); }
    // The centre of a window, in screen coordinates.
    static POINT centre(HWND hwnd);
    void click(HWND hwnd);

    // The application object of a test (one exists at a time).
    virtual std::unique_ptr<CWinApp> make_app() { return std::make_unique<CWinApp>("AfxTest"); }
    InstalledDrawingHost drawing_;
    std::unique_ptr<CWinApp> app_;
};

// A font's metrics and a text's width in it, measured on the screen.
TEXTMETRICA font_metrics(HFONT font);
int text_width(HFONT font, const std::string& text);

// A small modal dialog with one default OK button.
kestrova::afx::DialogTemplate small_dialog();

// A frame window standing for the program's main window (deletes itself
// when destroyed).
CFrameWnd* new_frame(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE);

// A dialog that presses its own OK button once shown and ends with 42; it
// says how often and on which thread it was shown.
class SelfEndingDialog : public CDialog {
public:
    std::atomic<int> shown{0};
    std::atomic<DWORD> shown_on{0};
    BOOL OnInitDialog() override {
        ++shown;
        shown_on = GetCurrentThreadId();
        PostMessage(WM_COMMAND, IDOK, 0);
        return TRUE;
    }
    void OnOK() override { EndDialog(42); }
};

}  // namespace kestrova::test
