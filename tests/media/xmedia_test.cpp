// The video players of the video screens over the sample course's films:
// the engine choice, the three engines playing, sizing, speed and the AVI
// driver's option held at 0.
#include "media/xmedia.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/config/course_config.h"
#include "core/config/settings.h"
#include "core/config/video_drivers.h"
#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/base/clock.h"
#include "platform/media/audio_engine.h"
#include "platform/registry/registry.h"
#include "platform/ui/display.h"
#include "platform/ui/display_mode.h"
#include "platform/ui/ui.h"
#include "platform/video/mci_video.h"
#include "tests/platform/video/film_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using kestrova::test::read_film_number;

const fs::path kFilms = fs::path(KESTROVA_BINARY_DIR) / "courses/ANG10001/FILM";

// Puts the process-wide state the players depend on into a known form: registry, clock, screen,
// audio, display, MCI drivers and global settings. The screen is 1024 × 768, which makes pictures
// 1.6 times their natural size (1024 / 640). The clock stands still until a test advances it, so
// positions and frame numbers can be checked exactly.
class XMedia : public ::testing::Test {
protected:
    void SetUp() override {
        kestrova::registry_reset_for_tests();
        kestrova::clock::use_manual(1'000'000'000'000LL);
        kestrova::display::ScreenSurface::instance().set_format({1024, 768, 8});
        kestrova::display::SystemPalette::instance().reset();
        kestrova::media::AudioSettings audio;
        audio.backend = "headless";
        kestrova::media::configure_audio(audio);
        ASSERT_NE(kestrova::ui::start_display({"headless"}), nullptr);
        kestrova::video::register_video_mci_drivers();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "KsXMediaHost";
        RegisterClassA(&wc);
        host_ = CreateWindowExA(0, "KsXMediaHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                                nullptr, nullptr);
        g_CourseConfig.SetScreenMetrics(1024, 768, 8);
        g_Parametres.VideoType = 0;
        g_Parametres.VideoDriver = "AVIVIDEO";
        g_bActiveMovie = 0;
        // Fills the list of installed drivers that ChooseEngine depends on; without it only the
        // .avi file can be chosen.
        ASSERT_TRUE(SeedVideoDeviceKeys());
    }
    void TearDown() override {
        // Devices are closed first, while their drivers and the window they draw in still exist.
        mciSendStringA("close all", nullptr, 0, nullptr);
        kestrova::video::unregister_video_mci_drivers();
        DestroyWindow(host_);
        kestrova::media::shutdown_audio();
        kestrova::ui::stop_display();
        kestrova::clock::use_real();
        g_CourseConfig.SetScreenMetrics(640, 480, 8);
        g_bActiveMovie = 0;
        g_strMciDeviceType = "AVIVIDEO";
        kestrova::registry_reset_for_tests();
    }
    // A folder holding copies of the films named.
    CString films_with(std::initializer_list<const char*> names) {
        // Copies add to what the folder already holds, so a test that wants one kind of film alone
        // has to remove the other.
        for (const char* n : names) fs::copy_file(kFilms / n, folder_.path() / n, fs::copy_options::overwrite_existing);
        // The path has no extension: ChooseEngine adds that of the file it takes.
        return CString((folder_.str() + "001").c_str());
    }
    // Reads the number shown in the film's picture from a screenshot. The host window is a popup
    // at 0,0, so a player's rectangle is also the screen rectangle.
    int shown_at(const RECT& dest) {
        auto shot = kestrova::ui::headless_display()->screenshot();
        return read_film_number(shot.pixels.data(), shot.width, dest);
    }
    kestrova::test::TempHome home_;
    kestrova::test::TempFolder folder_;
    HWND host_ = nullptr;
};

TEST_F(XMedia, ChooseEngineTakesTheFileAndEngineTheSettingsAsk) {
    // A video_type of 0 asks for the .avi file first and 1 for the .mpg. Where only the other file
    // exists, as in the fifth and sixth rows, that one is taken, with an engine that can play it.
    const struct {
        int video_type;
        const char* driver;
        bool avi_file, mpg_file;
        const char* extension;  // nullptr: nothing chosen
        BOOL avi_flag;
        BYTE active_movie;
        const char* device_type;
    } cases[] = {
        {0, "AVIVIDEO", true, true, ".avi", TRUE, 0, "AVIVIDEO"},
        {1, "MPEGVIDEO", true, true, ".mpg", FALSE, 0, "MPEGVIDEO"},
        // MPEG preferred with the AVI driver configured: the installed
        // driver that names the ActiveMovie player.
        {1, "AVIVIDEO", true, true, ".mpg", FALSE, 1, "ActiveMovie"},
        {1, "ActiveMovie", true, true, ".mpg", FALSE, 1, "ActiveMovie"},
        {0, "ActiveMovie", false, true, ".mpg", FALSE, 1, "ActiveMovie"},
        {1, "MPEGVIDEO", true, false, ".avi", TRUE, 0, "AVIVIDEO"},
        {0, "AVIVIDEO", false, false, nullptr, FALSE, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.video_type) + " " + c.driver + (c.avi_file ? " avi" : "") +
                     (c.mpg_file ? " mpg" : ""));
        for (const char* n : {"001.avi", "001.mpg"}) fs::remove(folder_.path() / n);
        CString base = films_with({});
        if (c.avi_file) films_with({"001.avi"});
        if (c.mpg_file) films_with({"001.mpg"});
        g_Parametres.VideoType = c.video_type;
        g_Parametres.VideoDriver = c.driver;
        g_strMciDeviceType = "AVIVIDEO";
        CString path = base;
        // -1 is neither TRUE nor FALSE, so the check below fails unless ChooseEngine writes the
        // flag.
        BOOL avi = -1;
        BOOL chosen = CXMedia::ChooseEngine(path, &avi);
        if (!c.extension) {
            EXPECT_FALSE(chosen);
            EXPECT_EQ(path, base);
            continue;
        }
        ASSERT_TRUE(chosen);
        EXPECT_EQ(path, base + c.extension);
        EXPECT_EQ(avi, c.avi_flag);
        // Not reset between cases, so the row after the ActiveMovie ones also shows that a choice
        // clears the flag.
        EXPECT_EQ(g_bActiveMovie, c.active_movie);
        if (!c.active_movie) {
            EXPECT_EQ(g_strMciDeviceType, CString(c.device_type));
        }
        // Create takes no arguments: it goes by the globals ChooseEngine has just set.
        std::unique_ptr<CXMedia> player(CXMedia::Create());
        EXPECT_EQ(dynamic_cast<CXMAmovie*>(player.get()) != nullptr, c.active_movie == 1);
        player->Release();
    }
    CString empty;
    EXPECT_FALSE(CXMedia::ChooseEngine(empty, nullptr));
}

TEST_F(XMedia, WithoutInstalledDriversOnlyTheAviFileIsTaken) {
    kestrova::test::TempHome bare;  // a hive without the seeded device keys
    kestrova::registry_reset_for_tests();
    CStringArray installed;
    EnumVideoDrivers(nullptr, &installed);
    ASSERT_EQ(installed.GetSize(), 0);
    g_Parametres.VideoType = 1;
    CString path = films_with({"001.mpg"});
    EXPECT_FALSE(CXMedia::ChooseEngine(path, nullptr));
    // The folder now holds both films, and the .avi wins even though VideoType 1 prefers MPEG.
    path = films_with({"001.avi"});
    EXPECT_TRUE(CXMedia::ChooseEngine(path, nullptr));
    EXPECT_TRUE(path.Right(4) == ".avi");
}

// All three engines play the sample: a 320 × 240 (or 352 × 240) film in a
// 640 × 480 rectangle of a 1024 × 768 page is shown 1.6 times as large,
// centred.
TEST_F(XMedia, EachEnginePlaysTheSampleInItsPlace) {
    const struct {
        int video_type;
        const char* driver;
        int width, fps;
        bool com;
    } engines[] = {{0, "AVIVIDEO", 320, 15, false}, {1, "MPEGVIDEO", 352, 25, false}, {1, "ActiveMovie", 352, 25, true}};
    for (const auto& e : engines) {
        SCOPED_TRACE(e.driver);
        g_Parametres.VideoType = e.video_type;
        g_Parametres.VideoDriver = e.driver;
        CString path = films_with({"001.avi", "001.mpg"});
        ASSERT_TRUE(CXMedia::ChooseEngine(path, nullptr));
        std::unique_ptr<CXMedia> player(CXMedia::Create());
        ASSERT_EQ(dynamic_cast<CXMAmovie*>(player.get()) != nullptr, e.com);
        EXPECT_EQ(player->SetNotifyWindow(host_), 0u);
        ASSERT_EQ(player->Open(path, nullptr), 0u);
        EXPECT_TRUE(player->IsCapable());
        EXPECT_EQ(player->SetTimeFormatMs(), 0u);
        EXPECT_EQ(player->GetStart(), 0u);
        EXPECT_EQ(player->GetLength(), 12000u);
        EXPECT_EQ(player->SetRect(CRect(0, 0, 640, 480), TRUE), 0u);
        EXPECT_EQ(player->SetSpeed(2), 0u);
        // The two kinds of player count speed differently: 900 thousandths of normal speed over
        // MCI, a rate of 0.9 for the COM player.
        EXPECT_DOUBLE_EQ(player->GetSpeed(), e.com ? 0.9 : 900);
        // Back to normal speed, or 1000 ms of clock would not move the position by 1000 ms.
        EXPECT_EQ(player->SetSpeed(0), 0u);
        // For the 320-wide film w is 512 and h is 384, so dest runs from 64,48 to 576,432. At 352
        // the width is 563.2, cut to 563, and the left edge is 38.
        const int w = e.width * 1024 / 640, h = 240 * 768 / 480;
        RECT dest{(640 - w) / 2, (480 - h) / 2, (640 - w) / 2 + w, (480 - h) / 2 + h};
        EXPECT_EQ(player->Play(5), 0u);
        kestrova::clock::advance_ms(1000);
        EXPECT_EQ(player->GetPosition(), 1000u);
        EXPECT_EQ(shown_at(dest), e.fps);
        EXPECT_EQ(player->Pause(), 0u);
        // Seeking while paused must also redraw: the frame at 4 seconds is 60 at 15 fps and 100 at
        // 25.
        EXPECT_EQ(player->Seek(4000), 0u);
        EXPECT_EQ(player->GetPosition(), 4000u);
        EXPECT_EQ(shown_at(dest), 4 * e.fps);
        EXPECT_FALSE(player->IsAtEnd());
        EXPECT_EQ(player->Play(5), 0u);
        kestrova::clock::advance_ms(9000);
        EXPECT_TRUE(player->IsAtEnd());
        EXPECT_EQ(player->Stop(-1), 0u);
        EXPECT_EQ(player->Close(), 0u);
        CString text;
        player->GetErrorText(text);
        // After a run without failures the MCI players have no error text; the COM player is let
        // off this check.
        EXPECT_TRUE(text.IsEmpty() || e.com);
    }
}

TEST_F(XMedia, AMissingOrDamagedFileGivesItsErrorText) {
    for (bool com : {false, true}) {
        SCOPED_TRACE(com);
        // The globals are set by hand, as Open has to be reached even with a file that does not
        // exist.
        g_bActiveMovie = com;
        g_strMciDeviceType = "AVIVIDEO";
        folder_.write("bad.avi", std::string(20000, '\x33'));
        for (const char* name : {"none.avi", "bad.avi"}) {
            std::unique_ptr<CXMedia> player(CXMedia::Create());
            player->SetNotifyWindow(host_);
            EXPECT_NE(player->Open((folder_.str() + name).c_str(), nullptr), 0u) << name;
            CString text;
            player->GetErrorText(text);
            EXPECT_FALSE(text.IsEmpty()) << name;
            player->Release();
        }
    }
}

TEST_F(XMedia, ThePictureIsSizedAgainstTheScreenAndCentred) {
    // The using-declaration opens PlaceIn to the test. It is called as a static function, so no
    // player is made.
    struct Placer : CXMMci {
        using CXMedia::PlaceIn;
    };
    // The natural size is multiplied by the screen size over 640 × 480, then centred in the
    // rectangle: 320 becomes 512, and (640 - 512) / 2 gives 64. On a 640 × 480 screen nothing
    // grows, so the second left edge is 10 + (640 - 320) / 2 = 170. In the last case the width is
    // held to 300 while the height stays 240.
    const struct {
        int screen_w, screen_h;
        CRect rect;
        int nat_w, nat_h;
        CRect want;
    } cases[] = {
        {1024, 768, CRect(0, 0, 640, 480), 320, 240, CRect(64, 48, 576, 432)},
        {640, 480, CRect(10, 20, 650, 500), 320, 240, CRect(170, 140, 490, 380)},
        // Wider than the rectangle: the rectangle's width at its left edge.
        {640, 480, CRect(100, 0, 400, 480), 352, 240, CRect(100, 120, 400, 360)},
    };
    for (const auto& c : cases) {
        g_CourseConfig.SetScreenMetrics(c.screen_w, c.screen_h, 8);
        CRect got = Placer::PlaceIn(c.rect, c.nat_w, c.nat_h);
        EXPECT_EQ(got, c.want) << c.rect.left << "," << c.rect.top;
    }
}

// The constructor alone, without any Open, sets DefaultOptions to 0, and the destructor puts back
// the value it found.
TEST_F(XMedia, TheAviOptionIsHeldAtZeroWhileAPlayerLives) {
    const char* key_path = "Software\\Microsoft\\Multimedia\\Video For Windows\\MCIAVI";
    auto put = [&](DWORD v) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key_path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  0);
        RegSetValueExA(key, "DefaultOptions", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        RegCloseKey(key);
    };
    auto get = [&]() {
        HKEY key = nullptr;
        // Stays 0xDEAD if the value cannot be read, so a missing value is not taken for 0.
        DWORD v = 0xDEAD, size = sizeof v;
        RegOpenKeyExA(HKEY_CURRENT_USER, key_path, 0, KEY_READ, &key);
        RegQueryValueExA(key, "DefaultOptions", nullptr, nullptr, reinterpret_cast<LPBYTE>(&v), &size);
        RegCloseKey(key);
        return v;
    };
    put(0x1234);
    {
        CXMMci player;
        EXPECT_EQ(get(), 0u);
    }
    EXPECT_EQ(get(), 0x1234u);
    // A value of 0 is left alone and not restored.
    put(0);
    {
        CXMMci player;
        // Changed while the player lives: a destructor that wrote back the 0 it found would wipe
        // out the 7.
        put(7);
    }
    EXPECT_EQ(get(), 7u);
}

}  // namespace
