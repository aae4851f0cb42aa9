// The waiting dialog on the program clock with the sample's "Att" screen
// file (and damaged copies of it), and the splash on a thread of its own.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "core/config/course_config.h"
#include "display/text/font_table.h"
#include "display/widgets/splash.h"
#include "display/widgets/wait_dialog.h"
#include "platform/fs/drive_table.h"
#include "platform/fs/windows_path.h"
#include "platform/ui/modal_loop.h"
#include "tests/support/real_time.h"
#include "tests/tools/kit/sample_build.h"
#include "tools/kit/bmp_writer.h"
#include "tools/kit/palette.h"
#include "tools/kit/screen_file_writer.h"
#include "widgets_fixture.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

class Waiting : public WidgetsTest {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        folder_ = std::make_unique<TempFolder>();
        folder_->write("Configur.cfg", "FormatName=Test\r\n");
        // The configuration folder is the program folder, which the help
        // file's path gives.
        help_ = (folder_->path() / "KESTROVA.HLP").string();
        own_help_ = app_->m_pszHelpFilePath;
        app_->m_pszHelpFilePath = help_.c_str();
        g_CourseConfig.RefreshFolder();
        ASSERT_TRUE(g_CourseConfig.Load(g_CourseConfig.GetFolder()));
    }
    void TearDown() override {
        app_->m_pszHelpFilePath = own_help_;
        g_CourseConfig.Parse("");
        WidgetsTest::TearDown();
    }
    fs::path write_att() { return kit::write_sample_screen(*folder_, "Att"); }
    std::unique_ptr<TempFolder> folder_;
    std::string help_;
    LPCSTR own_help_ = nullptr;
};

struct Shared {
    std::atomic<DialogueAttente*> dialog{nullptr};
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    std::atomic<int> runningInside{-1};
};

UINT wait_for_release(LPVOID p, CDialog* d) {
    auto* s = static_cast<Shared*>(p);
    s->dialog = static_cast<DialogueAttente*>(d);
    while (!s->release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++s->ran;
    return 0;
}

UINT at_once(LPVOID p, CDialog*) {
    static_cast<Shared*>(p)->runningInside = WaitDialogsRunning();
    ++static_cast<Shared*>(p)->ran;
    return 0;
}

TEST_F(Waiting, FramesCycleAndTheUserCannotCloseTheDialog) {
    write_att();
    Shared shared;
    std::vector<int> frames;
    int count = 0;
    UINT period = 0;
    bool loaded = false, openAfterKeys = false;
    std::function<void()> watch = [&] {
        DialogueAttente* d = shared.dialog;
        if (!d || !d->m_hWnd) {
            when_modal(watch);
            return;
        }
        loaded = d->IsScreenLoaded();
        count = d->GetFrameCount();
        period = d->GetPeriod();
        frames.push_back(d->GetCurrentFrame());
        if (frames.size() < 10) {
            when_modal(watch, 100);  // one frame period
            return;
        }
        key(VK_ESCAPE, 27);
        key(VK_RETURN, '\r');
        when_modal([&] {
            openAfterKeys = shared.dialog.load()->m_hWnd && IsWindowVisible(shared.dialog.load()->m_hWnd);
            shared.release = true;
        });
    };
    when_modal(watch);
    EXPECT_TRUE(RunWithWaitDialog(wait_for_release, &shared, THREAD_PRIORITY_NORMAL, nullptr));
    EXPECT_EQ(shared.ran, 1);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(period, 100u);
    EXPECT_TRUE(openAfterKeys);
    // One frame on at every period, round to the start after the eighth.
    ASSERT_EQ(frames.size(), 10u);
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i], (frames[i - 1] + 1) % 8) << i;
}

TEST_F(Waiting, AnInstantFunctionStillGoesThroughTheDialog) {
    write_att();
    Shared shared;
    EXPECT_EQ(WaitDialogsRunning(), 0);
    EXPECT_TRUE(RunWithWaitDialog(at_once, &shared, THREAD_PRIORITY_NORMAL, nullptr));
    EXPECT_EQ(shared.ran, 1);
    // Counted as running while its worker works, no more once it returned.
    EXPECT_EQ(shared.runningInside, 1);
    EXPECT_EQ(WaitDialogsRunning(), 0);
}

TEST_F(Waiting, ADamagedOrMissingScreenFileGivesAPlainDialogThatStillCloses) {
    const fs::path att = folder_->path() / kit::screen_file_name("Att", 640);
    using Damage = std::function<void(kit::ScreenFile&)>;
    const std::vector<std::pair<const char*, Damage>> damages = {
        {"no FOCUS", [](kit::ScreenFile& f) { f = kit::ScreenFile(); f.stream("IMAGE", {1, 2, 3}); }},
        {"type without fields", [](kit::ScreenFile& f) { f.stream("1751/FOCUS/TYPE", {'F', 'I', 'C', '-'}); }},
        {"no frames per second",
         [](kit::ScreenFile& f) { const std::string t = "FIC-8-0-1-0-"; f.stream("1751/FOCUS/TYPE", kit::Bytes(t.begin(), t.end())); }},
        {"more frames than stored",
         [](kit::ScreenFile& f) { const std::string t = "FIC-900-50-1-0-"; f.stream("1751/FOCUS/TYPE", kit::Bytes(t.begin(), t.end())); }},
        {"huge frame",
         [](kit::ScreenFile& f) { f.stream("1751/FOCUS/IMAGE000/POSITION", kit::rect_stream({-5, -5, 2000000000, 7})); }},
        {"short rows", [](kit::ScreenFile& f) { f.stream("1751/FOCUS/IMAGE001/DONNEES", {0xFF, 0x01}); }},
        {"short INFO", [](kit::ScreenFile& f) { f.stream("1751/INFO", {1, 2}); }},
        {"garbage image", [](kit::ScreenFile& f) { f.stream("IMAGE", kit::Bytes(64, 0xEE)); }},
    };
    for (const auto& [name, damage] : damages) {
        kit::ScreenFile file = kit::build_screen_file(kit::sample_screen_source("Att"), 640);
        damage(file);
        kit::write_output(att, file.bytes());
        Shared shared;
        std::function<void()> look = [&] {
            if (!shared.dialog.load()) {
                when_modal(look);
                return;
            }
            when_modal([&] { shared.release = true; }, 250);
        };
        when_modal(look);
        EXPECT_TRUE(RunWithWaitDialog(wait_for_release, &shared, THREAD_PRIORITY_NORMAL, nullptr)) << name;
        EXPECT_EQ(shared.ran, 1) << name;
    }
    fs::remove(att);
    Shared shared;
    EXPECT_TRUE(RunWithWaitDialog(at_once, &shared, THREAD_PRIORITY_NORMAL, nullptr));
    EXPECT_EQ(shared.ran, 1);
}

// The worker asks for a box once the close has come; it waits for nothing.
struct Closing {
    std::atomic<bool> closeAsked{false};
    std::atomic<INT_PTR> boxAnswer{0};
    std::atomic<int> boxShown{0};
    std::atomic<int> ran{0};
};

class CountedBox : public CDialog {
public:
    explicit CountedBox(Closing& c) : CDialog(kWaitDialogTemplate), closing(c) {}
    Closing& closing;
    BOOL OnInitDialog() override {
        ++closing.boxShown;
        return TRUE;
    }
};

UINT ask_after_close(LPVOID p, CDialog*) {
    auto* c = static_cast<Closing*>(p);
    while (!c->closeAsked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CountedBox box(*c);
    c->boxAnswer = box.DoModal();
    ++c->ran;
    return 0;
}

TEST_F(Waiting, ACloseLetsTheWorkerFinishAndAnswersItsBoxesAtOnce) {
    write_att();
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480)));
    app_->m_pMainWnd = frame;
    Closing closing;
    when_modal([&] {
        ui::end_modal_loops();
        closing.closeAsked = true;
    });
    // The dialog stays until its worker has returned: the worker's box, sent
    // to this thread, is answered inside its loop.
    EXPECT_TRUE(RunWithWaitDialog(ask_after_close, &closing, THREAD_PRIORITY_NORMAL, frame));
    ui::resume_modal_loops();
    EXPECT_EQ(closing.ran, 1);
    EXPECT_EQ(closing.boxAnswer, IDCANCEL);
    EXPECT_EQ(closing.boxShown, 0);
    frame->DestroyWindow();
    app_->m_pMainWnd = nullptr;
}

class Splash : public Waiting {};

TEST_F(Splash, IgnoresClicksAndForeignClosesAndClosesOnRequest) {
    auto* thread = static_cast<SplashThread*>(AfxBeginThread(RUNTIME_CLASS(SplashThread)));
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(::WaitForSingleObject(thread->m_settled.m_hObject, 5000), WAIT_OBJECT_0);
    HWND w = thread->m_wnd.m_hWnd;
    ASSERT_TRUE(w && IsWindow(w));
    click(w);
    ::SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(w));
    thread->SetStatus(0);
    EXPECT_TRUE(thread->m_wnd.GetMessageText().IsEmpty());
    thread->Close();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(::WaitForSingleObject(thread->m_hThread, 5000), WAIT_OBJECT_0);
    // Once the thread has ended Close returns at once.
    thread->Close();
    delete thread;
}

// The splash as the screen shows it: the intro picture in its own colours
// (its palette realised on the 8-bit display), centred; the version text in
// its blue, the intro text and the status line in black, each centred in
// its rectangle; a status set before the window existed is on it.
TEST_F(Splash, ShowsThePictureInItsPaletteWithTheVersionIntroAndStatusTexts) {
    constexpr int kWidth = 480, kHeight = 280;
    kit::Palette palette = kit::display_palette();
    palette[20] = {10, 200, 130};  // a colour the display's own palette lacks
    palette[21] = {57, 66, 107};   // the version text's
    kit::IndexedPicture picture;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.pixels.assign(static_cast<size_t>(kWidth) * kHeight, 20);
    const std::vector<uint8_t> bmp = kit::write_bmp8(picture, palette);
    folder_->write("SPLASH.BMP", std::string(bmp.begin(), bmp.end()));
    // The configuration folder on a drive of its own, as the program sees it.
    kestrova::fs::set_drive('S', folder_->path().string());
    app_->m_pszHelpFilePath = "S:\\KESTROVA.HLP";
    g_CourseConfig.RefreshFolder();
    g_CourseConfig.Parse(
        "FormatName=Test\nIntroPicture=SPLASH.BMP\nFormatVersion=Version 4\nPostVersion=.2\n"
        "IntroText=Welcome\nPosXVersionIntro=40\nPosYVersionIntro=20\nPosWVersionIntro=200\n"
        "PosHVersionIntro=40\nPosXIntroText=40\nPosYIntroText=120\nPosWIntroText=200\n"
        "PosHIntroText=40\nPosXIntroMsg=40\nPosYIntroMsg=220\nPosWIntroMsg=200\nPosHIntroMsg=30\n");

    ASSERT_TRUE(LoadInterfaceFonts(0, 17));  // as start-up does before the splash
    // The status comes before the thread has made its window.
    auto* thread = static_cast<SplashThread*>(
        AfxBeginThread(RUNTIME_CLASS(SplashThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    ASSERT_NE(thread, nullptr);
    thread->SetStatus(11181);
    thread->ResumeThread();
    ASSERT_EQ(::WaitForSingleObject(thread->m_settled.m_hObject, 5000), WAIT_OBJECT_0);
    HWND w = thread->m_wnd.m_hWnd;
    ASSERT_TRUE(w && IsWindow(w));
    EXPECT_EQ(thread->m_wnd.GetPictureWidth(), kWidth);
    EXPECT_EQ(thread->m_wnd.GetPictureHeight(), kHeight);
    EXPECT_EQ(thread->m_wnd.GetVersionText(), "Version 4.2");
    EXPECT_FALSE(thread->m_wnd.GetMessageText().IsEmpty()) << "the status set before the window was lost";
    // Painted whole: UpdateWindow returns at once while the splash thread is
    // in a paint of its own, and that paint may take a sent message midway
    // (realising its palette sends messages); a paint under way has already
    // emptied the update region, and until it draws the screen still shows
    // the paint before. So the screen is looked at until one screenshot
    // shows what `done` asks, and that screenshot is the one looked at.
    const auto painted = [&](const std::function<bool(const display::RgbFrame&)>& done,
                             display::RgbFrame& shown) {
        return HoldsWithin(
            [&] {
                UpdateWindow(w);
                ::SendMessageA(w, WM_NULL, 0, 0);
                RECT dirty{};
                if (GetUpdateRect(w, &dirty, FALSE)) return false;
                shown = screen().screenshot();
                return done(shown);
            },
            "the splash painted");
    };
    RECT at{};
    GetWindowRect(w, &at);
    const auto ink_at = [&at](const display::RgbFrame& frame, int x, int y, int width, int height, uint32_t colour) {
        int n = 0;
        for (int yy = at.top + y; yy < at.top + y + height; ++yy)
            for (int xx = at.left + x; xx < at.left + x + width; ++xx)
                if (frame.at(xx, yy) == colour) ++n;
        return n;
    };
    InvalidateRect(w, nullptr, TRUE);
    // The picture is drawn first, then the status, the version and the
    // intro: a screenshot holding all three texts shows one whole paint.
    display::RgbFrame f;
    EXPECT_TRUE(painted(
        [&](const display::RgbFrame& frame) {
            return ink_at(frame, 40, 220, 200, 30, 0) > 0 && ink_at(frame, 40, 20, 200, 40, 0x39426B) > 0 &&
                   ink_at(frame, 40, 120, 200, 40, 0) > 0;
        },
        f))
        << "the splash was never painted whole";

    // Centred on the 640 x 480 screen.
    EXPECT_EQ(at.left, (640 - kWidth) / 2);
    EXPECT_EQ(at.top, (480 - kHeight) / 2);
    const auto count = [&](int x, int y, int width, int height, uint32_t colour) {
        return ink_at(f, x, y, width, height, colour);
    };
    const uint32_t green = 0x0AC882, blue = 0x39426B, black = 0x000000;
    // The picture in its own colour, corner to corner, outside the texts.
    EXPECT_EQ(f.at(at.left, at.top), green);
    EXPECT_EQ(f.at(at.right - 1, at.bottom - 1), green);
    EXPECT_EQ(count(300, 0, 180, kHeight, green), 180 * kHeight);
    // Each text inside its rectangle only, in its colour.
    const int version = count(40, 20, 200, 40, blue);
    EXPECT_GT(version, 20);
    EXPECT_EQ(count(0, 0, kWidth, kHeight, blue), version);
    const int intro = count(40, 120, 200, 40, black);
    const int status = count(40, 220, 200, 30, black);
    EXPECT_GT(intro, 20);
    EXPECT_GT(status, 3);
    EXPECT_EQ(count(0, 0, kWidth, kHeight, black), intro + status);
    // Centred: as much ink left of the rectangle's middle as right of it,
    // within a glyph, and none in its outer quarters for a short text.
    EXPECT_EQ(count(40, 120, 40, 40, black), 0);
    EXPECT_EQ(count(200, 120, 40, 40, black), 0);
    EXPECT_EQ(count(40, 120, 200, 8, black), 0);   // vertically centred: clear above
    EXPECT_EQ(count(40, 152, 200, 8, black), 0);   // and below

    // A status of 0 clears the line.
    thread->SetStatus(0);
    display::RgbFrame cleared;
    EXPECT_TRUE(painted([&](const display::RgbFrame& frame) { return ink_at(frame, 40, 220, 200, 30, 0) == 0; },
                        cleared))
        << "the status line was never cleared";
    int left = 0;
    for (int yy = at.top + 220; yy < at.top + 250; ++yy)
        for (int xx = at.left + 40; xx < at.left + 240; ++xx)
            if (cleared.at(xx, yy) == black) ++left;
    EXPECT_EQ(left, 0);
    EXPECT_EQ(cleared.at(at.left + 140, at.top + 235), green);
    thread->Close();
    delete thread;
}

}  // namespace
}  // namespace kestrova::test
