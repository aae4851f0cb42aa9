/*
 * Plays a generated film through the filter graph's COM interfaces and checks the picture by
 * reading a frame number back from a screenshot. The film is made once for the suite, while each
 * test gets its own headless screen and sound, a manual clock and an owner window whose procedure
 * records a few kinds of message. Film time moves only when a test advances the clock, so
 * positions and frame numbers can be worked out exactly. The last test uses the same owner window
 * to check a hook module that replaces key and button presses with a message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/base/clock.h"
#include "platform/base/format_message.h"
#include "platform/media/audio_engine.h"
#include "platform/resources/library.h"
#include "platform/ui/cursor.h"
#include "platform/ui/display.h"
#include "platform/ui/ui.h"
#include "platform/video/filter_graph.h"
#include "platform/video/hook_module.h"
#include "tests/platform/video/film_fixture.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

// Shared by all tests through owner_proc, which has no test object to write to, so setup has to
// empty it.
std::vector<UINT>& heard() {
    static std::vector<UINT> h;
    return h;
}
LRESULT owner_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_ENDFULLSCREEN || msg == WM_KEYDOWN || msg == WM_LBUTTONDOWN || msg == WM_MOUSEMOVE)
        heard().push_back(msg);
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

class ComPlayer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        // A film of 320 by 240 at 15 frames a second for 12 seconds, so the frame shown at a given
        // second is that second times 15.
        ASSERT_TRUE(make_film(folder_->str() + "001.avi", FilmSpec{320, 240, 15, 12, false}));
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override {
        clock::use_manual(1'000'000'000'000LL);
        display::ScreenSurface::instance().set_format({1024, 768, 8});
        display::SystemPalette::instance().reset();
        media::AudioSettings audio;
        audio.backend = "headless";
        media::configure_audio(audio);
        ASSERT_NE(ui::start_display({"headless"}), nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = owner_proc;
        wc.lpszClassName = "KsComOwner";
        RegisterClassA(&wc);
        owner_ = CreateWindowExA(0, "KsComOwner", "", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                                 nullptr, nullptr);
        // Emptied after the window is created, so that nothing it received on the way up counts in
        // the test.
        heard().clear();
    }
    void TearDown() override {
        DestroyWindow(owner_);
        media::shutdown_audio();
        ui::stop_display();
        clock::use_real();
    }
    void pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    int shown_at(const RECT& dest) {
        display::RgbFrame shot = ui::headless_display()->screenshot();
        return read_film_number(shot.pixels.data(), shot.width, dest);
    }
    // Widens the path character by character, which suits plain ASCII only, and adds the
    // terminating zero that RenderFile needs to find the end.
    static void wide_path(const std::string& s, std::vector<WCHAR>& buf) {
        buf.assign(s.begin(), s.end());
        buf.push_back(0);
    }
    static TempFolder* folder_;
    HWND owner_ = nullptr;
};
TempFolder* ComPlayer::folder_ = nullptr;

std::string message_text(HRESULT hr) {
    // Starts out empty, so a code without a message text comes back as an empty string, which the
    // caller tests for.
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, static_cast<DWORD>(hr), 0, text, sizeof text, nullptr);
    return text;
}

TEST_F(ComPlayer, OnlyTheFilterGraphIsRegistered) {
    void* p = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &p),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // A repeated call on the same thread reports S_FALSE but still counts, so it needs its own
    // CoUninitialize. The one below leaves COM usable and the one at the end of the test closes
    // it.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    EXPECT_EQ(CoCreateInstance(CLSID_ModexRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IFullScreenVideo, &p),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(p, nullptr);
    // The class exists here, but its object does not offer the interface asked for, which gives a
    // different error from an unknown class.
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFullScreenVideo, &p),
              E_NOINTERFACE);
    for (HRESULT hr : {REGDB_E_CLASSNOTREG, CO_E_NOTINITIALIZED, E_NOINTERFACE, VFW_E_INVALID_FILE_FORMAT,
                       VFW_E_NOT_CONNECTED, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)})
        EXPECT_FALSE(message_text(hr).empty()) << std::hex << hr;
    CoUninitialize();
}

TEST_F(ComPlayer, RendersPlacesPlaysAndSeeksInSeconds) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    std::vector<WCHAR> missing, film;
    wide_path(folder_->str() + "none.avi", missing);
    wide_path(folder_->str() + "001.avi", film);
    // A failed load must leave the graph usable, since the same object renders the real film next.
    EXPECT_EQ(graph->RenderFile(missing.data(), nullptr), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(graph->RenderFile(film.data(), nullptr), S_OK);
    IVideoWindow* window = nullptr;
    IMediaControl* control = nullptr;
    IMediaPosition* position = nullptr;
    ASSERT_EQ(graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window)), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&position)), S_OK);
    EXPECT_EQ(graph->AddRef(), 5u);  // one object behind four interfaces
    EXPECT_EQ(graph->Release(), 4u);

    LONG w = 0, h = 0;
    EXPECT_EQ(window->put_Owner(reinterpret_cast<OAHWND>(owner_)), S_OK);
    EXPECT_EQ(window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN), S_OK);
    EXPECT_EQ(window->put_MessageDrain(reinterpret_cast<OAHWND>(owner_)), S_OK);
    // Read before the window is given a position, so these are the film's own dimensions.
    window->get_Width(&w);
    window->get_Height(&h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    // 320 × 240 in 640 × 480 on a 1024 × 768 screen: 512 × 384 at left + 64, top + 48.
    RECT dest{64, 48, 64 + 512, 48 + 384};
    EXPECT_EQ(window->SetWindowPosition(64, 48, 512, 384), S_OK);
    EXPECT_EQ(window->put_BackgroundPalette(OATRUE), S_OK);

    REFTIME length = 0, now = -1;
    position->get_Duration(&length);
    EXPECT_DOUBLE_EQ(length, 12.0);
    LONG can = 0;
    position->CanSeekBackward(&can);
    EXPECT_EQ(can, OATRUE);
    EXPECT_EQ(position->put_StopTime(length), S_OK);
    EXPECT_EQ(position->put_PrerollTime(0), S_OK);

    // Starts at a value that is no state, so the check passes only if GetState writes a result.
    OAFilterState state = -1;
    EXPECT_EQ(control->Run(), S_OK);
    control->GetState(1000, &state);
    EXPECT_EQ(state, State_Running);
    clock::advance_ms(1000);
    // One second at 15 frames a second is frame 15.
    EXPECT_EQ(shown_at(dest), 15);
    position->get_CurrentPosition(&now);
    EXPECT_DOUBLE_EQ(now, 1.0);

    EXPECT_EQ(control->Pause(), S_OK);
    control->GetState(1000, &state);
    EXPECT_EQ(state, State_Paused);
    EXPECT_EQ(position->put_CurrentPosition(4.0), S_OK);
    // The clock has not moved since the seek, so a paused graph has to show the new picture at
    // once: 4.0 × 15 is frame 60.
    EXPECT_EQ(shown_at(dest), 60);
    EXPECT_EQ(position->put_Rate(0.9), S_OK);
    double rate = 0;
    position->get_Rate(&rate);
    EXPECT_DOUBLE_EQ(rate, 0.9);
    control->Run();
    clock::advance_ms(1000);
    position->get_CurrentPosition(&now);
    // At rate 0.9, 1000 ms of clock time move the film 0.9 s on from 4.0. The comparison allows a
    // small error because 0.9 has no exact binary form.
    EXPECT_NEAR(now, 4.9, 0.001);

    EXPECT_EQ(window->put_FullScreenMode(OATRUE), S_OK);
    // Still at 4.9 s, and 4.9 × 15 = 73.5 is cut down to frame 73. Film and screen are both 4:3,
    // so the picture fills the whole screen.
    EXPECT_EQ(shown_at(RECT{0, 0, 1024, 768}), 73);
    EXPECT_EQ(window->put_FullScreenMode(OAFALSE), S_OK);
    // Run to the end, the graph still counts as running until stopped.
    clock::advance_ms(8000);
    control->GetState(1000, &state);
    EXPECT_EQ(state, State_Running);
    position->get_CurrentPosition(&now);
    // 8000 ms at rate 0.9 add 7.2 s, which would make 12.1, so the position is held at the film's
    // length.
    EXPECT_DOUBLE_EQ(now, 12.0);
    EXPECT_EQ(control->Stop(), S_OK);
    control->GetState(1000, &state);
    EXPECT_EQ(state, State_Stopped);

    EXPECT_EQ(window->put_Owner(0), S_OK);
    // Each QueryInterface added a reference to the one object, so the four releases count down to
    // 0 whichever pointer they go through.
    EXPECT_EQ(window->Release(), 3u);
    EXPECT_EQ(control->Release(), 2u);
    EXPECT_EQ(position->Release(), 1u);
    EXPECT_EQ(graph->Release(), 0u);
    CoUninitialize();
}

TEST_F(ComPlayer, TheHookModuleTurnsAPressIntoOneMessage) {
    video::register_hook_module();
    HMODULE m = LoadLibraryA("HookMsKb.dll");
    ASSERT_NE(m, nullptr);
    auto entry = [m](const char* name) { return reinterpret_cast<void (*)()>(GetProcAddress(m, name)); };
    auto start = reinterpret_cast<video::FnStartHook>(entry("StartHookMouseAndKeybord"));
    auto end = reinterpret_cast<video::FnEndHook>(entry("EndHookMouseAndKeybord"));
    auto active = reinterpret_cast<video::FnIsHookActive>(entry("IsHookActive"));
    // GetProcAddress gives null for a name the module does not export, so all three are checked
    // before any is called.
    ASSERT_TRUE(start && end && active);
    // Key messages go to the window with the focus. Without this, the missing WM_KEYDOWN below
    // would say nothing about the hook.
    SetFocus(owner_);
    EXPECT_FALSE(active());
    ASSERT_TRUE(start(owner_));
    EXPECT_TRUE(active());
    // ShowCursor returns the count after raising it, and the cursor shows from 0 up. A result
    // below 1 means the count was negative before; the next call undoes the raise.
    EXPECT_LT(ShowCursor(TRUE), 1);  // hidden while the hook runs
    ShowCursor(FALSE);
    auto& screen = *ui::headless_display();
    screen.move_mouse(100, 100);
    pump();
    screen.key_down('A', 'a');
    screen.key_up('A');
    pump();
    screen.click(200, 200);
    pump();
    // Moves pass; the press of a key and of a button each post one message,
    // and neither reaches the window itself.
    auto count = [](UINT msg) { return std::count(heard().begin(), heard().end(), msg); };
    // One for the key and one for the click; letting go of either adds nothing.
    EXPECT_EQ(count(WM_ENDFULLSCREEN), 2);
    EXPECT_GE(count(WM_MOUSEMOVE), 1);
    EXPECT_EQ(count(WM_KEYDOWN) + count(WM_LBUTTONDOWN), 0);
    end();
    EXPECT_FALSE(active());
    heard().clear();
    screen.key_down('B', 'b');
    pump();
    // With the hook ended the same kind of press reaches the window again, and an exact match also
    // rules out a further WM_ENDFULLSCREEN.
    EXPECT_EQ(heard(), std::vector<UINT>{WM_KEYDOWN});
    FreeLibrary(m);
}

}  // namespace
}  // namespace kestrova::test
