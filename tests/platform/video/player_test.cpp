/*
 * Tests VideoFile and VideoPlayer directly, without MCI. The Films tests open files, seek and
 * convert frames in memory; the Playing tests add a headless screen, sound and a clock, and read
 * the frame from screenshots. In both, the expected frame is the time times the frame rate over
 * 1000, rounded down, compared with the number drawn into the picture. Films are made once per
 * suite and shared through the static folder_.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/base/clock.h"
#include "platform/media/audio_engine.h"
#include "platform/ui/display.h"
#include "platform/ui/ui.h"
#include "platform/video/video_file.h"
#include "platform/video/video_player.h"
#include "tests/platform/video/film_fixture.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

using video::OpenResult;
using video::PlayerMode;
using video::VideoFile;
using video::VideoPlayer;

// The specification both makes the film and supplies the values the tests expect of it.
struct Film {
    const char* name;
    FilmSpec spec;
};
// Frames last 66.7 ms in the first film and 40 ms in the second, so rounding is tried with and
// without a whole number of milliseconds.
const Film kFilms[] = {
    {"001.avi", FilmSpec{320, 240, 15, 12, false}},
    {"001.mpg", FilmSpec{352, 240, 25, 12, true}},
};

// Playing derives from this class, so the suite functions run once more for that suite, each time
// with a new folder.
class Films : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempFolder;
        for (const Film& f : kFilms) ASSERT_TRUE(make_film(path(f.name), f.spec)) << f.name;
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    // The name is appended as it is, so the folder's string must end with a separator. Usable once
    // SetUpTestSuite has made the folder.
    static std::string path(const std::string& name) { return folder_->str() + name; }
    static TempFolder* folder_;
};
TempFolder* Films::folder_ = nullptr;

// The number of the frame a file shows at a time, read from its blocks.
int number_at(VideoFile& f, uint32_t ms) {
    // -2 marks a failed seek, apart from the -1 of unreadable blocks.
    if (!f.show_at(ms)) return -2;
    // Converted at the film's own size, so the image's width is also its pitch.
    auto img = f.convert(f.width(), f.height());
    return read_film_number(img->pixels.data(), img->width, RECT{0, 0, img->width, img->height});
}

TEST_F(Films, OpenReadsTheFilesValues) {
    for (const Film& film : kFilms) {
        SCOPED_TRACE(film.name);
        VideoFile f;
        ASSERT_EQ(f.open(path(film.name)), OpenResult::ok);
        EXPECT_EQ(f.width(), film.spec.width);
        EXPECT_EQ(f.height(), film.spec.height);
        EXPECT_DOUBLE_EQ(f.frame_rate(), film.spec.fps);
        // One frame of tolerance: 66 ms for the AVI, 40 ms for the MPEG.
        EXPECT_NEAR(f.length_ms(), 12000, 1000 / film.spec.fps);
        EXPECT_EQ(f.current_ms(), 0);  // positions count from the first frame
        EXPECT_EQ(f.sound_rate(), film.spec.mpeg ? 22050u : 22050u);
        // A tenth of a second either way: 264600 samples, give or take 2205, as the codec may pad
        // or trim the ends.
        EXPECT_NEAR(static_cast<double>(f.sound().size()), 12.0 * f.sound_rate(), 0.1 * f.sound_rate());
    }
}

// Every seek lands on the frame due then, forwards and backwards, across
// key frames (MPEG program streams overshoot a plain seek).
TEST_F(Films, SeekTableShowsTheFrameDue) {
    for (const Film& film : kFilms) {
        SCOPED_TRACE(film.name);
        VideoFile f;
        ASSERT_EQ(f.open(path(film.name)), OpenResult::ok);
        const uint32_t len = f.length_ms();
        // 1533 ms falls at 22.995 frames for 15 a second, so rounding to the nearest would give 23
        // where 22 is due. 8999 and 9000 lie on either side of a segment change, frames 134 and
        // 135. After the last millisecond the list goes back twice, then forward again.
        for (uint32_t t : {0u, 1533u, 4000u, 8999u, 9000u, len - 1, 1533u, 0u, 4000u}) {
            SCOPED_TRACE(t);
            EXPECT_EQ(number_at(f, t), static_cast<int>(uint64_t{t} * film.spec.fps / 1000));
        }
        // Decoding on, frame by frame, gives every frame in turn.
        for (uint32_t t = 2000; t < 2400; t += 7) EXPECT_EQ(number_at(f, t), static_cast<int>(t * film.spec.fps / 1000));
    }
}

TEST_F(Films, DamagedOrMissingFilesAreRefused) {
    std::string whole;
    {
        std::ifstream in(path("001.avi"), std::ios::binary);
        // The empty braces make the iterator that marks the end of the stream.
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The first two begin as a real AVI and are cut short, so open must notice the missing rest
    // and not just check the start; text.avi has the right first four letters and nothing else.
    const struct {
        const char* name;
        std::string bytes;
        OpenResult want;
    } cases[] = {
        {"half.avi", whole.substr(0, whole.size() / 2), OpenResult::invalid},
        {"head.avi", whole.substr(0, 4096), OpenResult::invalid},
        {"garbage.avi", std::string(50000, '\x5a'), OpenResult::invalid},
        {"empty.mpg", "", OpenResult::invalid},
        {"text.avi", "RIFF not really a film", OpenResult::invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFile f;
        EXPECT_EQ(f.open(folder_->write(c.name, c.bytes).string()), c.want);
    }
    VideoFile f;
    EXPECT_EQ(f.open(path("none.avi")), OpenResult::not_found);
    EXPECT_EQ(f.open(folder_->str()), OpenResult::not_found);  // a folder is no film
}

// Playing on a headless screen with a frozen clock.
class Playing : public Films {
protected:
    void SetUp() override {
        // Set before the display, the audio and the player exist, so that they start on the frozen
        // clock.
        clock::use_manual(1'000'000'000'000LL);
        display::ScreenSurface::instance().set_format({640, 480, 8});
        display::SystemPalette::instance().reset();
        media::AudioSettings a;
        a.backend = "headless";
        // The headless backend's sound goes to this file, which the sound test reads back.
        a.output_file = folder_->str() + "out.wav";
        media::configure_audio(a);
        ASSERT_NE(ui::start_display({"headless"}), nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "KsFilmHost";
        RegisterClassA(&wc);
        host_ = CreateWindowExA(0, "KsFilmHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(host_, nullptr);
    }
    void TearDown() override {
        // The player goes first, while the window, the audio and the display it uses are still
        // there.
        player_.reset();
        // SetUp may have stopped before the window was made, leaving host_ null.
        if (IsWindow(host_)) DestroyWindow(host_);
        media::shutdown_audio();
        ui::stop_display();
        clock::use_real();
    }
    int shown_at(const RECT& dest) {
        display::RgbFrame shot = ui::headless_display()->screenshot();
        return read_film_number(shot.pixels.data(), shot.width, dest);
    }
    // Makes a new player and ties it to the host window. EXPECT is used because ASSERT needs a
    // function returning void. The reference holds until the next open or TearDown.
    VideoPlayer& open(const char* name) {
        player_ = std::make_unique<VideoPlayer>();
        EXPECT_EQ(player_->open(path(name)), OpenResult::ok);
        player_->set_window(host_);
        return *player_;
    }
    HWND host_ = nullptr;
    std::unique_ptr<VideoPlayer> player_;
};

TEST_F(Playing, TheClockDrivesTheFrameAndThePosition) {
    VideoPlayer& p = open("001.avi");
    // Enlarges the 320 × 240 picture 1.6 times and moves it off the origin, so scaling and placing
    // are tried together.
    RECT dest{64, 48, 64 + 512, 48 + 384};
    p.set_destination(dest);
    p.play();
    EXPECT_EQ(shown_at(dest), 0);
    for (uint32_t t : {1000u, 4000u, 4500u, 9500u}) {
        // Advances by what is missing to t, so the steps are 1000, 3000, 500 and 5000 ms. This
        // works because the speed is still normal.
        clock::advance_ms(t - p.position());
        EXPECT_EQ(p.position(), t);
        EXPECT_EQ(shown_at(dest), static_cast<int>(t * 15 / 1000)) << t;
    }
    p.pause();
    clock::advance_ms(2000);
    EXPECT_EQ(p.position(), 9500u);
    // 9500 ms × 15 / 1000 is 142.5, so frame 142 stays up while paused.
    EXPECT_EQ(shown_at(dest), 142);
    EXPECT_EQ(p.mode(), PlayerMode::paused);
    // Slower: position = start + elapsed × speed.
    p.set_speed(0.9);
    p.play();
    clock::advance_ms(1000);
    // 9500 + 1000 × 0.9; the two seconds spent paused do not count.
    EXPECT_EQ(p.position(), 10400u);
    // At the end it stays exactly at the length, stopped.
    clock::advance_ms(5000);
    // The last step would reach 10400 + 5000 × 0.9 = 14900 ms, beyond the 12000 ms film.
    EXPECT_EQ(p.position(), p.length_ms());
    EXPECT_EQ(p.mode(), PlayerMode::stopped);
    // The last of 180 frames, counted from 0, stays on screen.
    EXPECT_EQ(shown_at(dest), 179);
}

TEST_F(Playing, OnlyTheVisiblePartShowsAndFullScreenKeepsTheAspect) {
    VideoPlayer& p = open("001.mpg");
    p.show();
    RECT natural{0, 0, 352, 240};
    EXPECT_EQ(shown_at(natural), 0);
    // A popup over the picture covers it (the surface below shows).
    HWND cover = CreateWindowExA(0, "KsFilmHost", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    display::RgbFrame shot = ui::headless_display()->screenshot();
    // (200, 20) is picture outside the cover and (50, 50) lies under it. Both are above the row of
    // blocks, which starts at y 80, so they would have the same background colour if nothing
    // covered them.
    uint32_t video_px = shot.at(200, 20), under = shot.at(50, 50);
    EXPECT_NE(video_px, under);
    EXPECT_EQ(under, display::pixel_to_rgb(display::SurfaceLock().pixel(50, 50), 8));
    DestroyWindow(cover);
    // With the cover gone, the picture must return at that point without the player being told to
    // draw.
    EXPECT_EQ(ui::headless_display()->screenshot().at(50, 50), video_px);

    p.set_fullscreen(true);
    // 352 × 240 in 640 × 480: 640 × 436, centred on black.
    RECT full{0, 22, 640, 458};
    // 640 × 240 / 352 is 436 rounded down, and (480 − 436) / 2 leaves bars of 22 rows above and
    // below.
    EXPECT_EQ(shown_at(full), 0);
    shot = ui::headless_display()->screenshot();
    // Row 10 is in the upper bar, row 470 in the lower one, which starts at 458.
    EXPECT_EQ(shot.at(320, 10), 0u);
    EXPECT_EQ(shot.at(320, 470), 0u);
    p.set_fullscreen(false);
    EXPECT_EQ(shown_at(natural), 0);
    p.hide();
    // under was taken at (50, 50), so this comparison relies on the surface having one colour
    // throughout.
    EXPECT_EQ(ui::headless_display()->screenshot().at(200, 20), under);
}

// On the real clock the player's thread shows each frame when it is due:
// the picture moves on while the test only looks, never ahead of the
// position (however late a loaded machine shows it).
TEST_F(Playing, OnTheRealClockTheThreadKeepsThePictureCurrent) {
    // Undoes the frozen clock from SetUp before the player is opened.
    clock::use_real();
    VideoPlayer& p = open("001.avi");
    RECT natural{0, 0, 320, 240};
    p.play();
    const int first = shown_at(natural);
    int shown = first;
    // A generous limit for a busy machine; the loop normally ends after three more frames, about
    // 200 ms.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (shown < first + 3 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        shown = shown_at(natural);
        // Read after the screenshot: the frame shown is never one not yet due
        // (give or take the frame being decoded).
        const uint32_t after = p.position();
        ASSERT_LE(shown, static_cast<int>(after * 15 / 1000) + 1) << after;
    }
    EXPECT_GE(shown, first + 3) << "the picture did not move on within a minute";
    EXPECT_EQ(p.mode(), PlayerMode::playing);
    p.pause();
    // Two readings 100 ms apart, one and a half frames, must agree: pausing has to stop the
    // position on a running clock too.
    uint32_t held = p.position();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(p.position(), held);
}

TEST_F(Playing, SoundPlaysWithThePictureAndStopsWhenPaused) {
    VideoPlayer& p = open("001.avi");
    ASSERT_TRUE(p.has_sound());
    p.play();
    clock::advance_ms(500);
    p.pause();
    clock::advance_ms(500);
    // Shut down before reading, so that the sound file is complete.
    media::shutdown_audio();
    std::ifstream in(folder_->str() + "out.wav", std::ios::binary);
    std::string wav((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(wav.size(), 44u);
    // 44 bytes is the usual header of a PCM WAV file; halving the rest assumes one channel of
    // 16-bit samples.
    size_t samples = (wav.size() - 44) / 2;
    // Half a second of tone at the mix rate; nothing written while paused.
    EXPECT_NEAR(static_cast<double>(samples), 22050 * 0.5, 600);
    int16_t peak = 0;
    for (size_t i = 0; i < samples; ++i) {
        int16_t v;
        // Copied byte by byte because a string's characters need not be aligned for int16_t.
        std::memcpy(&v, &wav[44 + i * 2], 2);
        peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
    }
    // The tone is made with a peak of 8000, so this tells it from silence or a much weakened
    // sound.
    EXPECT_GT(peak, 6000);
}

}  // namespace
}  // namespace kestrova::test
