// The system's dialogs under the headless screen, driven by injected clicks
// and keys: the message box per type, the question dialog's button row,
// caption painting, drag and Close, and the splash put aside meanwhile.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core/config/course_config.h"
#include "core/config/settings.h"
#include "display/screens/display_host.h"
#include "display/text/font_table.h"
#include "display/widgets/info_dialog.h"
#include "display/widgets/information.h"
#include "platform/afx/afx_constants.h"
#include "platform/base/exceptions.h"
#include "platform/fs/drive_table.h"
#include "platform/media/mmsystem.h"
#include "platform/resources/resource.h"
#include "platform/ui/display_mode.h"
#include "widgets_fixture.h"

namespace kestrova::test {
namespace {

// Replaces the application's display host so the tests can count how often a dialog stops and
// restarts the splash. last_wanted begins as TRUE, so a FALSE read later must have come from a
// StartSplash call.
class SplashCounter : public DisplayHost {
public:
    void StopSplash() override { ++stops; }
    void StartSplash(BOOL wanted) override {
        ++starts;
        last_wanted = wanted;
    }
    int stops = 0, starts = 0;
    BOOL last_wanted = TRUE;
};

// Fixture that lets information requests open real boxes on the headless screen. A box blocks its
// caller in a modal loop, so each test first queues its clicks or keys with when_modal and then
// opens the box; whatever the callback learns goes into locals that are checked once the call
// returns.
class Dialogs : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        // An empty hook lets requests through to the real boxes; a hook left in place would answer
        // them before any window opened.
        kestrova::set_message_box_hook({});
        CInformation::UseInformationBoxes();
        kestrova::media::clear_beeps_heard();
        // Keeps the Help button hidden by default. The tests that need it parse ContextHelp=1
        // themselves, and TearDown parses an empty text again.
        g_CourseConfig.Parse("ContextHelp=0\r\n");
        LoadInterfaceFonts(0, 17);
        SetDisplayHost(&host_);
    }
    void TearDown() override {
        // The host is a member of this fixture, so the global pointer to it has to go before the
        // fixture is destroyed.
        SetDisplayHost(nullptr);
        kestrova::set_message_box_shower(MessageBoxRequest::Source::information, {});
        g_CourseConfig.Parse("");
        g_Parametres.TestMode = 0;
        WidgetsTest::TearDown();
    }
    // Meaningful inside a when_modal callback, while the dialog is the active window of this
    // thread.
    static HWND box() { return GetActiveWindow(); }
    // A control that does not exist and one that is hidden both count as not shown.
    static bool shown(HWND dialog, int id) {
        HWND item = GetDlgItem(dialog, id);
        return item && IsWindowVisible(item);
    }
    // GetWindowRect answers in screen coordinates. Mapping from the null window to the dialog
    // turns them into client coordinates, with the RECT passed as its two corner points, hence the
    // count of 2.
    static RECT client_rect_of(HWND dialog, int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    SplashCounter host_;
};

TEST_F(Dialogs, EachTypeShowsItsButtonsIconAndBeep) {
    // Expected outcome per type. Cancel appears for MB_OKCANCEL alone: even MB_YESNOCANCEL and
    // MB_RETRYCANCEL show just OK. The beep follows the icon bits given, or else the button kind,
    // so MB_YESNOCANCEL beeps as a question and MB_ABORTRETRYIGNORE stays silent.
    struct Case {
        UINT type;
        bool cancel;
        UINT beep;  // 0: none
        bool icon;
    };
    const Case cases[] = {
        {MB_OK, false, MB_ICONEXCLAMATION, true},
        {MB_OKCANCEL, true, MB_ICONEXCLAMATION, true},
        {MB_YESNO | MB_ICONQUESTION, false, MB_ICONQUESTION, true},
        {MB_YESNOCANCEL, false, MB_ICONQUESTION, true},
        {MB_ABORTRETRYIGNORE, false, 0, false},
        {MB_RETRYCANCEL | MB_ICONHAND, false, MB_ICONHAND, true},
    };
    for (const Case& c : cases) {
        // The record of beeps builds up across boxes, so it is emptied for each case; otherwise
        // the size check below would count earlier ones.
        kestrova::media::clear_beeps_heard();
        // ok and help start with the wrong answer, so a callback that did not run fails the checks
        // instead of passing them by default.
        bool ok = false, cancel = true, help = true;
        when_modal([&] {
            HWND b = box();
            ok = shown(b, IDOK);
            cancel = shown(b, IDCANCEL);
            help = shown(b, ID_HELP);
            click(GetDlgItem(b, IDOK));
        });
        EXPECT_EQ(CInformation::ShowMessage(4719, c.type, 1), IDOK) << c.type;
        EXPECT_TRUE(ok) << c.type;
        EXPECT_EQ(cancel, c.cancel) << c.type;
        EXPECT_FALSE(help) << c.type;  // ContextHelp=0
        const auto beeps = kestrova::media::beeps_heard();
        if (c.beep) {
            // Stops the test here if nothing was heard, because the next line reads the first
            // element.
            ASSERT_EQ(beeps.size(), 1u) << c.type;
            EXPECT_EQ(beeps[0], c.beep) << c.type;
        } else {
            EXPECT_TRUE(beeps.empty()) << c.type;
        }
    }
}

// Three ways of dismissing a box lead to the same answer. The last one uses MB_OK, which has no
// Cancel button on show, and still returns IDCANCEL.
TEST_F(Dialogs, CancelEscapeAndCaptionCloseAnswerCancel) {
    when_modal([&] { click(GetDlgItem(box(), IDCANCEL)); });
    EXPECT_EQ(CInformation::ShowMessage(4719, MB_OKCANCEL, 1), IDCANCEL);
    when_modal([&] { key(VK_ESCAPE, 27); });
    EXPECT_EQ(CInformation::ShowMessage(4719, MB_OKCANCEL, 1), IDCANCEL);
    // The caption's system menu sends its Close entry as a command.
    when_modal([&] { SendMessageA(box(), WM_COMMAND, SC_CLOSE & 0xFFFF, 0); });
    EXPECT_EQ(CInformation::ShowMessage(4719, MB_OK, 1), IDCANCEL);
}

TEST_F(Dialogs, TheButtonRowIsCentredWithFifteenPixelGapsAndHelpGreyedWithoutAHelpFile) {
    g_CourseConfig.Parse("ContextHelp=1\r\n");
    RECT ok{}, cancel{}, help{}, client{};
    // Starts as TRUE so that the FALSE expected below can only come from the callback.
    BOOL helpEnabled = TRUE;
    when_modal([&] {
        HWND b = box();
        ok = client_rect_of(b, IDOK);
        cancel = client_rect_of(b, IDCANCEL);
        help = client_rect_of(b, ID_HELP);
        helpEnabled = IsWindowEnabled(GetDlgItem(b, ID_HELP));
        GetClientRect(b, &client);
        // The rectangles must be read before this key, since the controls are gone once the box
        // has closed.
        key(VK_ESCAPE, 27);
    });
    CInformation::ShowMessage(4719, MB_OKCANCEL, 1);
    EXPECT_FALSE(helpEnabled);  // the test application has no help file
    EXPECT_EQ(cancel.left - ok.right, 15);
    EXPECT_EQ(help.left - cancel.right, 15);
    // Centred means that the margin left of OK equals the margin right of Help. One pixel of
    // difference is allowed for an odd remainder: 85 free pixels split into 42 and 43.
    EXPECT_NEAR(ok.left, client.right - help.right, 1);
    EXPECT_EQ(ok.top, cancel.top);
    EXPECT_EQ(ok.top, help.top);
}

TEST_F(Dialogs, ATitledBoxCarriesTheFormatNameAndTheSubtitle) {
    CString title;
    when_modal([&] {
        char text[256] = {};
        GetWindowTextA(box(), text, sizeof text);
        title = text;
        // Return presses the default button, which closes the box after its title has been read.
        key(VK_RETURN, '\r');
    });
    CInformation::ShowMessageTitled("Sub", "text", MB_OK, 1);
    EXPECT_EQ(title, g_CourseConfig.GetFormatName() + " - Sub");
}

// Counterpart of the titled box above: constructing CInformation directly uses the title as given,
// without the format name in front.
TEST_F(Dialogs, ABoxBuiltByItsCallerKeepsItsTitle) {
    CString title;
    when_modal([&] {
        char text[256] = {};
        GetWindowTextA(box(), text, sizeof text);
        title = text;
        click(GetDlgItem(box(), IDOK));
    });
    EXPECT_EQ(CInformation("Own title", "text", MB_OK, nullptr, 1).DoModal(), IDOK);
    EXPECT_EQ(title, "Own title");
}

TEST_F(Dialogs, ADialogPutsTheSplashAsideAndLetsItBackOnlyWhenWanted) {
    when_modal([&] {
        // Checked while the box is open: the splash has been stopped already and its restart has
        // not been asked for yet.
        EXPECT_EQ(host_.stops, 1);
        EXPECT_EQ(host_.starts, 0);
        key(VK_RETURN, '\r');
    });
    CInformation::ShowMessage(4719, MB_OK, 1);
    EXPECT_EQ(host_.starts, 1);
    // Closing the box calls StartSplash once even here, and the flag passed to it tells the host
    // that the splash is not wanted.
    EXPECT_FALSE(host_.last_wanted);
}

TEST_F(Dialogs, TheCaptionIsDarkWhenActiveAndLightGreyWhenNot) {
    // The caption's text pixels: black on top when active, (192, 192, 192)
    // once another window is active.
    auto count = [](const display::RgbFrame& f, const RECT& band, uint32_t colour) {
        int n = 0;
        // The band is clipped to the frame, so a box partly off the screen does not read pixels
        // outside the picture.
        for (int y = std::max<LONG>(band.top, 0); y < std::min<LONG>(band.bottom, f.height); ++y)
            for (int x = std::max<LONG>(band.left, 0); x < std::min<LONG>(band.right, f.width); ++x)
                if (f.at(x, y) == colour) ++n;
        return n;
    };
    int activeBlack = 0, inactiveBlack = 0, inactiveGrey = 0;
    when_modal([&] {
        HWND b = box();
        RECT w{};
        GetWindowRect(b, &w);
        // The strip is pulled in by 3 pixels on each side to leave the window's border out of the
        // count. With a caption band of 20 pixels it covers rows 3 to 16 of the window.
        const RECT band{w.left + 3, w.top + 3, w.right - 3, w.top + CDialogue256::CaptionBandHeight() - 3};
        // Sending the message straight to the box repaints its caption for each state without
        // activating another window, so the Return key below still reaches the box.
        SendMessageA(b, WM_NCACTIVATE, TRUE, 0);
        activeBlack = count(screen().screenshot(), band, 0x000000);
        SendMessageA(b, WM_NCACTIVATE, FALSE, 0);
        const display::RgbFrame inactive = screen().screenshot();
        inactiveBlack = count(inactive, band, 0x000000);
        inactiveGrey = count(inactive, band, 0xC0C0C0);
        key(VK_RETURN, '\r');
    });
    CInformation::ShowMessageText("Caption", MB_OK, FALSE, 1);
    EXPECT_GT(activeBlack, 20);
    EXPECT_GT(inactiveGrey, 20);
    // Asks for fewer black pixels rather than none, which leaves room for black in the band that
    // is not part of the text.
    EXPECT_LT(inactiveBlack, activeBlack);
}

TEST_F(Dialogs, TheBoxShowsItsTextAndEachButtonItsWordInTheInterfaceLanguage) {
    // Black ink in the text place (control 1450), whatever the box's owner
    // drew before; each button's face carries its own word, in the
    // interface language's set of faces (the neutral set for English and
    // any language without its own), so that no text of the library is
    // needed for them.
    auto is_ink = [](uint32_t c) { return c == 0x000000 || c == 0x808080; };  // ink, greyed ink
    // Turns a rectangle into one character per pixel, row after row, so that two faces can be
    // compared as strings. A strip 3 wide and 2 high with just its top middle pixel black gives
    // ".#....". Greyed ink counts too, because Help is greyed when the application has no help
    // file.
    auto ink = [&](const display::RgbFrame& f, const RECT& r) {
        std::string out;
        for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, f.height); ++y)
            for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, f.width); ++x)
                out += is_ink(f.at(x, y)) ? '#' : '.';
        return out;
    };
    g_CourseConfig.Parse("ContextHelp=1\r\n");
    struct Faces {
        std::string text, ok, cancel, help;
    };
    // Opens the same box each time and returns the ink of its text and three buttons, so a
    // difference between two runs comes from the language set in between.
    auto show = [&] {
        Faces faces;
        when_modal([&] {
            HWND b = box();
            // The text place painted again after the box: it must not cover
            // the text.
            if (HWND place = GetDlgItem(b, 1450)) {
                // Marks the place for repainting, background included; UpdateWindow then paints it
                // at once, before the screenshot is taken.
                InvalidateRect(place, nullptr, TRUE);
                UpdateWindow(place);
            }
            const display::RgbFrame f = screen().screenshot();
            // Inside the bevel, which is drawn in the greyed ink's colour.
            auto screen_rect = [&](int id, int inset) {
                RECT r{};
                GetWindowRect(GetDlgItem(b, id), &r);
                InflateRect(&r, -inset, -inset);
                return r;
            };
            // The buttons are read 3 pixels inside their edges, while the text place has no bevel
            // to leave out and is read whole.
            faces = {ink(f, screen_rect(1450, 0)), ink(f, screen_rect(IDOK, 3)), ink(f, screen_rect(IDCANCEL, 3)),
                     ink(f, screen_rect(ID_HELP, 3))};
            key(VK_ESCAPE, 27);
        });
        CInformation::ShowMessageText("A new student? Create one.", MB_OKCANCEL, FALSE, 1);
        return faces;
    };
    auto ink_of = [](const std::string& face) { return std::count(face.begin(), face.end(), '#'); };
    const Faces english = show();
    kestrova::set_resource_language(MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH));
    const Faces french = show();
    // The resource language is global, so the neutral one is put back before the checks and later
    // tests do not run in French.
    kestrova::set_resource_language(MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    for (const Faces* faces : {&english, &french}) {
        EXPECT_GT(ink_of(faces->text), 30);
        for (const std::string* face : {&faces->ok, &faces->cancel, &faces->help}) EXPECT_GT(ink_of(*face), 40);
        EXPECT_NE(faces->cancel, faces->help);
        EXPECT_NE(faces->ok, faces->cancel);
    }
    EXPECT_EQ(english.ok, french.ok);  // "OK" reads alike
    EXPECT_NE(english.cancel, french.cancel);
    EXPECT_NE(english.help, french.help);
}

// Each stage of the drag is queued from inside the one before: press, then move and release, then
// measure. The position is thus read on a later turn than the release, after the move has been
// carried out.
TEST_F(Dialogs, DraggingTheCaptionMovesTheBox) {
    RECT before{}, after{};
    int x = 0, y = 0;
    when_modal([&] {
        GetWindowRect(box(), &before);
        x = (before.left + before.right) / 2;
        // Eight pixels below the top edge, halfway across, is a point within the caption.
        y = before.top + 8;
        screen().press(display::MouseButton::left, x, y);
        // The move follows the mouse from where the press took hold.
        when_modal([&] {
            screen().move_mouse(x + 30, y + 20);
            screen().release(display::MouseButton::left, x + 30, y + 20);
            when_modal([&] {
                GetWindowRect(box(), &after);
                key(VK_RETURN, '\r');
            });
        });
    });
    CInformation::ShowMessage(4719, MB_OK, 1);
    EXPECT_EQ(after.left - before.left, 30);
    EXPECT_EQ(after.top - before.top, 20);
}

TEST_F(Dialogs, ABoxAskedForOnAWorkerThreadIsShownAndAnswered) {
    // Work asked for by a worker reaches this thread through the main window.
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    app_->m_pMainWnd = &main;
    // -5 is none of the answers a box returns, so it marks the call as still unanswered in the
    // loop below.
    std::atomic<int> result{-5};
    bool onUiThread = false;
    const std::thread::id ui = std::this_thread::get_id();
    // The box runs on this thread's modal loop, where the timer answers it.
    std::function<void()> answer = [&] {
        // The Cancel button serves as the sign that the box is up; until then the active window
        // may be another one or none. The callback queues itself again by name, which is why it is
        // held in a std::function.
        if (!GetDlgItem(box(), IDCANCEL)) {
            when_modal(answer);  // not shown yet: look again
            return;
        }
        onUiThread = std::this_thread::get_id() == ui;
        click(GetDlgItem(box(), IDCANCEL));
    };
    when_modal(answer);
    std::thread worker([&] { result = CInformation::ShowMessage(4719, MB_OKCANCEL, 1); });
    // The box comes on this thread's next turns; a loaded machine may take
    // long to bring it (a minute at most).
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // The worker stays blocked until its box is answered, and the box needs this thread's
    // messages. Joining before this loop has run would leave each thread waiting for the other.
    while (result == -5 && std::chrono::steady_clock::now() < until) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    // The application must stop pointing at the main window before that window, a local of this
    // test, is destroyed.
    app_->m_pMainWnd = nullptr;
    main.DestroyWindow();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(onUiThread);
}

TEST_F(Dialogs, TestModeReportsAFileExceptionWithTheNameAndTheSystemsText) {
    std::vector<MessageBoxRequest> asked;
    // Records the requests instead of opening boxes and answers OK, which tells an answered
    // request apart from the IDCANCEL returned outside test mode.
    kestrova::set_message_box_hook([&](const MessageBoxRequest& r) {
        asked.push_back(r);
        return IDOK;
    });
    CFileException missing(CFileException::fileNotFound, 2, "C:\\COURS\\ABSENT.BMP");
    EXPECT_EQ(CInformation::ShowTestException(&missing), IDCANCEL);  // outside test mode: nothing
    EXPECT_TRUE(asked.empty());
    g_Parametres.TestMode = 1;
    EXPECT_EQ(CInformation::ShowTestException(&missing), IDOK);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, std::string(g_CourseConfig.GetFormatName()) + " (Test)");
    // The file as the machine names it.
    const std::string prefix = kestrova::fs::find_drive('C')->root + "/COURS/ABSENT.BMP\n";
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(asked[0].text.rfind(prefix, 0), 0u) << asked[0].text;
    // Something must follow the file name and line break, namely the system's description; its
    // wording is not pinned down.
    EXPECT_GT(asked[0].text.size(), prefix.size());
    CInformation::ShowTestMessage("No context");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, "No context");
}

TEST_F(Dialogs, TheQuestionDialogPlacesItsButtonsInOneCentredRowAndAnswersTheOnePressed) {
    // The list ends at the {0, 0} entry, so it describes three buttons.
    const InfoDlgButton buttons[] = {{3001, 4719}, {3002, 4719}, {3003, 4719}, {0, 0}};
    // Three buttons of 62 with two gaps of 5 take 196 of the area's 300 pixels. Half of the
    // remaining 104 is 52, and adding the area's left edge of 10 gives 62.
    EXPECT_EQ(InfoDlg::FirstButtonX(RECT{10, 0, 310, 40}, 3, 62), 62);
    std::vector<RECT> placed;
    RECT area{};
    when_modal([&] {
        HWND d = box();
        area = client_rect_of(d, kInfoDlgButtonArea);
        for (int id : {3001, 3002, 3003}) placed.push_back(client_rect_of(d, id));
        // The dialog's own OK and Cancel stay hidden; the buttons from the list take their place.
        EXPECT_FALSE(shown(d, IDOK));
        EXPECT_FALSE(shown(d, IDCANCEL));
        click(GetDlgItem(d, 3002));
    });
    InfoDlg dialog(4719, buttons, MB_YESNO, 1, nullptr, 1);
    EXPECT_EQ(dialog.DoModal(), 3002);
    ASSERT_EQ(placed.size(), 3u);
    for (const RECT& r : placed) EXPECT_EQ(r.right - r.left, 62);
    EXPECT_EQ(placed[1].left, placed[0].right + 5);
    EXPECT_EQ(placed[2].left, placed[1].right + 5);
    EXPECT_EQ(placed[0].left, InfoDlg::FirstButtonX(area, 3, 62));
    EXPECT_NEAR((placed[0].top + placed[0].bottom) / 2, (area.top + area.bottom) / 2, 1);

    // Escape still answers IDCANCEL although no Cancel button can be seen.
    when_modal([&] { key(VK_ESCAPE, 27); });
    InfoDlg again(4719, buttons, MB_YESNO, 1, nullptr, 1);
    EXPECT_EQ(again.DoModal(), IDCANCEL);
}

}  // namespace
}  // namespace kestrova::test
