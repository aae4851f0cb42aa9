// The name dialog under the headless screen: the student types a name, the
// real question box offers a new student, and both list files come out as
// the student list writes them.
#include "tracking/name_dialog.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>

#include "display/widgets/information.h"
#include "platform/afx/afx.h"
#include "platform/backend/headless_backend.h"
#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/base/clock.h"
#include "platform/ui/display.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

// Steps still to run, oldest first. It is global because the timer callback below captures
// nothing, and TearDown empties it so that steps a failed test left behind cannot run in the next
// one.
std::deque<std::function<void()>> g_steps;

// Runs the next step on this thread once a modal loop is running.
void next_step(UINT delay = 10) {
    SetTimer(nullptr, 0, delay, [](HWND, UINT, UINT_PTR id, DWORD) {
        // A timer repeats until killed, so it goes first; the step is likewise taken off the queue
        // before it runs. The next timer is set only once the step returns, so a step must not
        // wait for something a later step does.
        KillTimer(nullptr, id);
        if (g_steps.empty()) return;
        auto step = std::move(g_steps.front());
        g_steps.pop_front();
        step();
        if (!g_steps.empty()) next_step();
    });
    // The manual clock moves only when told: with the default delay it goes 20 ms on, past the 10
    // ms the timer needs, so the timer is due when the modal loop looks.
    clock::advance_ms(delay + 10);
}

class NameDialog : public ::testing::Test {
protected:
    void SetUp() override {
        clock::use_manual(1'000'000'000'000LL);
        clock::advance_ms(2000);
        display::ScreenSurface::instance().set_format({640, 480, 8});
        display::SystemPalette::instance().reset();
        ASSERT_NE(ui::start_display({"headless"}), nullptr);
        app_ = std::make_unique<CWinApp>("NameDialogTest");
        // With no hook to answer for the student, questions come up as real boxes whose buttons
        // the steps can click.
        kestrova::set_message_box_hook({});
        CInformation::UseInformationBoxes();
    }
    void TearDown() override {
        g_steps.clear();
        kestrova::set_message_box_shower(MessageBoxRequest::Source::information, {});
        app_.reset();
        kestrova::afx::delete_temporary_windows();
        ui::stop_display();
        clock::use_real();
    }
    static display::HeadlessBackend& screen() { return *ui::headless_display(); }
    static void click(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        screen().click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static void press(UINT vk, int ch) {
        screen().key_down(vk, ch);
        screen().key_up(vk);
    }
    fs::path users() const { return home_.folder().path() / "students"; }
    // Ends in a slash because the student's folder name is appended to it directly.
    CString users_folder() const { return CString((users().string() + "/").c_str()); }
    // Binary mode keeps the "\r\n" line ends for the comparison; a file that cannot be opened
    // reads as empty.
    std::string read(const char* name) const {
        std::ifstream in(users() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    TempHome home_;
    std::unique_ptr<CWinApp> app_;
};

TEST_F(NameDialog, TypingANewNameAsksAndWritesBothListsAndTheFolder) {
    bool asked = false;
    g_steps.push_back([] { screen().type_text("Tom Wade"); });
    g_steps.push_back([] { press(VK_RETURN, '\r'); });
    g_steps.push_back([&] {
        // The real question box: OK makes the new student.
        HWND box = GetActiveWindow();
        // A Cancel button tells a question from a plain notice.
        asked = GetDlgItem(box, IDCANCEL) != nullptr;
        click(GetDlgItem(box, IDOK));
    });
    // Must come before RunNameDialog, which does not return until the steps have closed the
    // dialog.
    next_step();
    CString tracking, folder;
    ASSERT_EQ(RunNameDialog(users_folder(), TRUE, tracking, folder), IDOK);
    EXPECT_TRUE(asked);
    EXPECT_EQ(folder, "TOM_WA00\\");
    EXPECT_EQ(tracking, users_folder() + "TOM_WA00\\");
    EXPECT_EQ(read("LISTE.TXT"), "[Eleve]\r\nTom Wade=TOM_WA00\r\n");
    // The explicit length 3 keeps the zero byte, where a plain C string would end. Each 08 is the
    // length of the eight-character text after it.
    const std::string ser = std::string("\x01\x00\x08", 3) + "TOM_WA00" + "\x08" + "Tom Wade";
    EXPECT_EQ(read("SUIVI.SER"), ser);
    EXPECT_TRUE(fs::is_directory(users() / "TOM_WA00"));
}

TEST_F(NameDialog, CancelIsIgnoredWhenTheNameIsObligatory) {
    bool stillOpen = false;
    HWND dialog = nullptr;
    g_steps.push_back([&] {
        dialog = GetActiveWindow();
        press(VK_ESCAPE, 27);
    });
    // The check is a step of its own so that the dialog's loop handles Escape first. Had the
    // Cancel click then closed the dialog, the IDOK expected below would fail.
    g_steps.push_back([&] {
        stillOpen = IsWindow(dialog) && IsWindowVisible(dialog);
        click(GetDlgItem(dialog, IDCANCEL));
    });
    g_steps.push_back([&] {
        // An empty name stays too; a known one is taken without a question.
        press(VK_RETURN, '\r');
    });
    g_steps.push_back([] { screen().type_text("Ann"); });
    g_steps.push_back([] { press(VK_RETURN, '\r'); });
    g_steps.push_back([] { click(GetDlgItem(GetActiveWindow(), IDOK)); });
    next_step();
    CString tracking, folder;
    EXPECT_EQ(RunNameDialog(users_folder(), TRUE, tracking, folder), IDOK);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(folder, "ANN00\\");

    // Not obligatory: Cancel ends it.
    g_steps.push_back([] { press(VK_ESCAPE, 27); });
    // The chain of timers ended when the queue ran empty, so the second dialog needs it started
    // again.
    next_step();
    EXPECT_EQ(RunNameDialog(users_folder(), FALSE, tracking, folder), IDCANCEL);
}

}  // namespace
}  // namespace kestrova::test
