// The video lesson, the video exercise and the slide show through the
// running program on the sample course: home -> 3792 plays the film with
// its subtitles (frames read from the blocks of the screenshot), pause,
// next and previous, the end -> 3902; the questions answered by clicks up
// to the results page; the slide show opened from a dialogue, a strip
// clicked opening its lesson.
#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "app/app.h"
#include "app/main_frame.h"
#include "core/course/course_file.h"
#include "core/session/cursor_mode.h"
#include "core/storage/storage_stack.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/text_window.h"
#include "lessons/dialogue.h"
#include "lessons/register_lessons.h"
#include "lessons/slide_show.h"
#include "lessons/video_exercise.h"
#include "lessons/video_screen.h"
#include "media/xmedia.h"
#include "platform/afx/wnd.h"
#include "platform/backend/headless_backend.h"
#include "platform/fs/archive.h"
#include "platform/fs/mem_file.h"
#include "platform/media/audio_engine.h"
#include "platform/registry/app_profile.h"
#include "platform/ui/display.h"
#include "tests/support/program_driver.h"
#include "tests/support/real_time.h"
#include "tracking/tracking_events.h"

namespace kestrova::test {
namespace {

// Frame commands of the sample course: 3792 opens the film, 3902 the questions that follow it,
// 3787 a lesson's dialogue. Posting 3787 again from the dialogue opens the slide show.
constexpr UINT kCommandVideo = 3792, kCommandVideoExercise = 3902, kCommandLesson = 3787;
// Compared whole with Subtitle(), so these must match the sample's subtitles word for word once
// blanks are collapsed. Segment 1 starts at 0 ms and segment 2 at 4000 ms; segment 3 is already
// showing at 9500 ms.
const char kSegment1[] = "Good morning. Welcome to the station.";
const char kSegment2[] = "The train to London leaves at nine.";
const char kSegment3[] = "Have a good journey.";

// Joins the message boxes as "id:text; " for failure messages, so that a test stopped by an
// unexpected box tells which one it was. It gives an empty string when there was no box.
std::string Boxes(const ProgramRun& run) {
    std::string out;
    for (const auto& b : run.boxes()) out += std::to_string(b.text_id) + ":" + b.text + "; ";
    return out;
}

// Rebuilds a text window's content from its laid-out lines and words. A null window or one of
// another class gives "?", which keeps a missing control distinct from a text window that is empty
// ("").
std::string TextOf(CWnd* window) {
    auto* text = dynamic_cast<CFenTexte*>(window);
    if (!text) return "?";
    std::string raw;
    for (INT_PTR l = 0; l < text->m_Lignes.GetSize(); ++l) {
        for (INT_PTR w = 0; w < text->m_Lignes[l].m_Mots.GetSize(); ++w)
            raw += static_cast<LPCSTR>(text->m_Lignes[l].m_Mots[w].m_strText);
        // A blank closes each line, since the last word of one line and the first of the next
        // would otherwise run together.
        raw += ' ';
    }
    // The words as laid out, blanks collapsed.
    std::string out;
    for (char c : raw) {
        const bool blank = c == ' ' || c == '\n' || c == '\r';
        // Drops a blank at the start or after another blank, so " Good \r\n morning. " becomes
        // "Good morning. " here; the loop below takes off the blank left at the end.
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string Subtitle(CVueVideo* screen) { return TextOf(screen->GetControl(CVueVideo::kSubtitleText)); }

// The number a film frame shows as ten grey blocks across its middle.
int FrameNumber(const display::RgbFrame& shot, const CRect& dest) {
    // The film is read on a grid of 12 columns and 6 rows, with the first column left out. For a
    // film of 320 x 240 a cell is 26 x 40: block 0 is sampled at x = 39, block 9 at x = 273, both
    // at y = 100 from the film's corner.
    const int bw = dest.Width() / 12, bh = dest.Height() / 6;
    int n = 0;
    for (int b = 0; b < 10; ++b) {
        const int cx = dest.left + (b + 1) * bw + bw / 2, cy = dest.top + dest.Height() / 3 + bh / 2;
        const uint32_t p = shot.at(cx, cy);
        const int r = static_cast<int>(p >> 16 & 0xFF), g = static_cast<int>(p >> 8 & 0xFF),
                  bl = static_cast<int>(p & 0xFF);
        // A block is grey, so its three components lie close together. A difference above 60 means
        // that something else is on the display there, and -1 is returned as no frame number.
        if (std::abs(g - r) > 60 || std::abs(g - bl) > 60) return -1;
        // The leftmost block is the highest bit and a mean of 128 or more counts as 1. Frame 15 is
        // 0000001111, the last four blocks light; ten blocks can tell frames 0 to 1023 apart.
        n = n * 2 + ((r + g + bl) / 3 >= 128 ? 1 : 0);
    }
    return n;
}

// Rectangle 1805 (120, 20, 520, 320) holds the film centred at natural
// size on a 640-pixel page: 320 x 240 at (160, 50) in the screen's client
// area, 352 x 240 at (144, 50).
CRect FilmOnDisplay(CVueVideo* screen, int width, int height) {
    // The film's place is worked out in the screen's own coordinates and then moved by the
    // window's corner on the display, because the screenshot is read in display coordinates.
    CRect view;
    screen->GetWindowRect(&view);
    const CRect& r = screen->GetVideoRect();
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a CRect cannot do.
    EXPECT_EQ(r, CRect(120, 20, 520, 320));
    const int left = r.left + (r.Width() - width) / 2, top = r.top + (r.Height() - height) / 2;
    return CRect(view.left + left, view.top + top, view.left + left + width, view.top + top + height);
}

// One way of playing the film, with the settings that select it and what the test then expects of
// the player. The film's height is 240 for all of the engines listed below.
struct Engine {
    const char* name;
    int videoType;
    const char* driver;  // PRO VideoDriver, "" for the settings' own
    // The film's natural width in pixels, its frames per second, and the milliseconds into a
    // segment within which Previous still goes to the segment before.
    int width, fps, tolerance;
    // Whether the player is expected to be a CXMAmovie.
    bool com;
};

// GoogleTest finds this overload by the argument's type and prints the name in its messages
// instead of the bytes of the structure.
void PrintTo(const Engine& e, std::ostream* os) { *os << e.name; }

// Options for a run on the single sample course. The preparation step keeps the pointer and not a
// copy, so the engine has to live until the run has been prepared; without an engine the video
// settings stay as they are.
ProgramOptions Sample(const Engine* engine = nullptr) {
    ProgramOptions options;
    options.one_course = true;
    if (engine)
        options.prepare = [engine](ProgramRun&) {
            profile_write_int("Ver40\\MAIN", "VideoType", engine->videoType);
            if (*engine->driver) ProgramRun::write_setting("PRO", "VideoDriver", engine->driver);
        };
    return options;
}

// The sample without the introduction, the program's sound written to a
// wave file whose path is set in wav when the program is prepared.
ProgramOptions SampleHeardIn(std::string& wav) {
    // The step below holds wav by reference: the caller's string must outlive the preparation, and
    // it holds the path only after the program has been prepared.
    ProgramOptions options = Sample();
    options.prepare = [&wav](ProgramRun& r) {
        profile_write_int("Ver40\\MAIN", "IntroEnable", 0);
        media::AudioSettings audio;
        audio.backend = "headless";
        audio.output_file = wav = (r.root() / "out.wav").string();
        media::configure_audio(audio);
    };
    return options;
}

// Brings a fresh run to the video screen. It gives null when the program does not start or the
// name is not accepted; another screen on top is recorded as a failure with the boxes shown.
// Callers therefore assert on the pointer before they use it.
CVueVideo* OpenVideo(ProgramRun& run) {
    lessons::RegisterLessonClasses();
    if (!run.start() || !run.enter_name("Anna")) return nullptr;
    run.probe().post_command(kCommandVideo);
    EXPECT_EQ(run.top_screen(), "CVueVideo") << Boxes(run);
    return run.top<CVueVideo>();
}

// Carries no state of its own; the engine comes from GetParam().
class VideoEngines : public ::testing::TestWithParam<Engine> {};

// Plays the film on the program's clock and compares three things at chosen moments: the frame
// read from the display, the player's position and the subtitle. Pausing must freeze frame and
// position, and resuming must lead on to the questions.
TEST_P(VideoEngines, TheFilmPlaysItsSegmentsWithTheirSubtitlesThenGoesToTheQuestions) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const Engine& e = GetParam();
    ProgramRun run(Sample(&e));
    CVueVideo* screen = OpenVideo(run);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->Player(), nullptr);
    // Settings alone do not prove which player was made, so the object's class is tested in both
    // directions: present for the filter graph, absent for the two others.
    EXPECT_EQ(dynamic_cast<CXMAmovie*>(screen->Player()) != nullptr, e.com);
    EXPECT_EQ(screen->GetTolerance(), e.tolerance);
    // Tested before the clock has moved, so the subtitle cannot be waiting for a first timer tick.
    EXPECT_EQ(Subtitle(screen), kSegment1);  // at once
    const CRect film = FilmOnDisplay(screen, e.width, 240);
    struct {
        // Must not decrease from one step to the next: the loop advances by the unsigned
        // difference s.at - now, which would wrap round to a huge wait.
        unsigned at;  // program-clock ms after play
        // Null leaves the subtitle untested, as at 4000 ms, the very boundary between segments 1
        // and 2, where the frame and the position are still compared.
        const char* subtitle;
    } steps[] = {{0, kSegment1}, {1000, kSegment1}, {4000, nullptr}, {4500, kSegment2}, {9500, kSegment3}};
    unsigned now = 0;
    for (const auto& s : steps) {
        // Advances by 0, 1000, 3000, 500 and 5000 ms in turn, since the steps give times counted
        // from the start and not durations.
        ASSERT_TRUE(run.probe().advance(s.at - now));
        now = s.at;
        SCOPED_TRACE(now);
        // At 4500 ms the expected frame is 67 at 15 frames a second and 112 at 25, rounded down;
        // one frame more or less is accepted.
        EXPECT_NEAR(FrameNumber(run.probe().screenshot(), film), static_cast<int>(now * e.fps / 1000), 1);
        // 70 ms is just over one frame at 15 frames a second, which lasts about 67 ms.
        EXPECT_NEAR(static_cast<double>(screen->Player()->GetPosition()), now, 70);
        if (s.subtitle) {
            EXPECT_EQ(Subtitle(screen), s.subtitle);
        }
    }
    // Pause: the frame and the position stay.
    run.probe().post_command(CVueVideo::kPauseButton);
    // The same command pauses and resumes, so the state is asserted here: if it were wrong, the
    // second press below would do the opposite of what is meant.
    ASSERT_TRUE(screen->IsPaused());
    const DWORD paused = screen->Player()->GetPosition();
    const int frame = FrameNumber(run.probe().screenshot(), film);
    // Long enough to tell: a film still running would have moved on by 30 frames at 15 a second,
    // or by 50 at 25.
    ASSERT_TRUE(run.probe().advance(2000));
    EXPECT_EQ(screen->Player()->GetPosition(), paused);
    EXPECT_EQ(FrameNumber(run.probe().screenshot(), film), frame);
    // Resumed, the end sends the student to the questions.
    run.probe().post_command(CVueVideo::kPauseButton);
    EXPECT_FALSE(screen->IsPaused());
    // Goes on in steps of 250 ms for at most 6 seconds of program time and stops as soon as
    // another screen is on top, so the exact length of the film need not be known.
    for (int t = 0; t < 6000 && run.top_screen() == "CVueVideo"; t += 250) ASSERT_TRUE(run.probe().advance(250));
    EXPECT_EQ(run.top_screen(), "CVueVideoEx");
    EXPECT_EQ(run.close(), 0);
}

// The first two engines differ in the video type, and with it in width and frame rate. The third
// keeps type 1 and adds the driver setting, which changes the player's class and raises the
// tolerance from 300 to 500. GoogleTest accepts only letters, digits and underscores in the
// generated names, so an engine's name must keep to these.
INSTANTIATE_TEST_SUITE_P(Players, VideoEngines,
                         ::testing::Values(Engine{"AviDevice", 0, "", 320, 15, 300, false},
                                           Engine{"MpegDevice", 1, "", 352, 25, 300, false},
                                           Engine{"FilterGraph", 1, "ActiveMovie", 352, 25, 500, true}),
                         [](const ::testing::TestParamInfo<Engine>& info) { return std::string(info.param.name); });

// Pixels of a display rectangle for which `wanted` holds.
template <class Wanted>
int PixelsIn(const display::RgbFrame& shot, const CRect& r, Wanted wanted) {
    // The right and bottom edges are not counted, as usual for a CRect, so an empty rectangle
    // gives 0.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t p = shot.at(x, y);
            // Pixels are packed as 0xRRGGBB; the three components are handed over as integers from
            // 0 to 255, and a true result adds 1.
            n += wanted(static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF));
        }
    return n;
}

// Moves a rectangle from a window's client coordinates to the display's, where screenshots are
// read and clicks are made. Only the corner is converted; width and height stay as they are.
CRect OnDisplay(CWnd* window, const CRect& client) {
    POINT a{client.left, client.top};
    ::ClientToScreen(window->m_hWnd, &a);
    return CRect(a.x, a.y, a.x + client.Width(), a.y + client.Height());
}

// Judges by pixels what the state of the objects cannot show: that the subtitle can be seen
// against its band, and that the face of the pause button follows the pause both ways.
TEST(VideoRoad, TheSubtitleReadsOnItsBandAndThePauseButtonShowsThePause) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(Sample());
    CVueVideo* screen = OpenVideo(run);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(Subtitle(screen), kSegment1);
    auto* subtitle = dynamic_cast<CFenTexte*>(screen->GetControl(CVueVideo::kSubtitleText));
    ASSERT_NE(subtitle, nullptr);
    // The sample's band behind the subtitle is near black: its words are
    // light (the band's own pixels are all darker than 80).
    const CRect band = OnDisplay(screen, subtitle->GetRectInParent());
    // Light means a mean above 180, far from the band's own pixels below 80, so what is counted
    // comes from the letters and not from the background.
    const auto light = [](int r, int g, int b) { return r + g + b > 3 * 180; };
    EXPECT_GT(PixelsIn(run.probe().screenshot(), band, light), 100) << "the subtitle is readable";

    // The pause button: its picture while the film plays, the paused one
    // (a red play mark over the bars) once pressed, and back.
    CBoutonDeSprite* pause = screen->FindButton(CVueVideo::kPauseButton);
    ASSERT_NE(pause, nullptr);
    ASSERT_NE(pause->GetSprite(), nullptr);
    RECT r;
    pause->GetSprite()->GetRect(&r, FALSE);
    const CRect face = OnDisplay(screen, CRect(r));
    // Red has to be strong and the two others weak, which keeps grey and white pixels from
    // counting as the play mark.
    const auto red = [](int rr, int g, int b) { return rr > 150 && g < 90 && b < 90; };
    // The zero count before the press gives the later one its meaning: the red found afterwards
    // was brought by the pause.
    EXPECT_EQ(PixelsIn(run.probe().screenshot(), face, red), 0);
    ASSERT_TRUE(run.probe().click(face.CenterPoint().x, face.CenterPoint().y));
    ASSERT_TRUE(screen->IsPaused());
    ASSERT_TRUE(run.probe().advance(100));
    EXPECT_GT(PixelsIn(run.probe().screenshot(), face, red), 20) << "the button shows the pause";
    ASSERT_TRUE(run.probe().advance(1000));  // not a double click
    ASSERT_TRUE(run.probe().click(face.CenterPoint().x, face.CenterPoint().y));
    ASSERT_FALSE(screen->IsPaused());
    ASSERT_TRUE(run.probe().advance(100));
    EXPECT_EQ(PixelsIn(run.probe().screenshot(), face, red), 0);
    EXPECT_EQ(run.close(), 0);
}

// Previous has two results depending on the time spent in the segment. With a tolerance of 300 ms,
// 200 ms into segment 2 leads to segment 1 at 0 ms, while 400 ms leads back to the start of
// segment 2 at 4000 ms.
TEST(VideoRoad, NextAndPreviousMoveBySegmentsWithTheTolerance) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(Sample());
    CVueVideo* screen = OpenVideo(run);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->Player(), nullptr);
    EXPECT_EQ(screen->GetTolerance(), 300);
    EXPECT_FALSE(screen->CanTranslate());  // no "001ANG.txt" for the sample's student language
    // The clock is not moved before the subtitle is read, so the jump must update the text itself
    // and not leave it to a later tick.
    run.probe().post_command(CVueVideo::kNextButton);
    EXPECT_EQ(Subtitle(screen), kSegment2);
    EXPECT_NEAR(static_cast<double>(screen->Player()->GetPosition()), 4000, 70);
    // 200 ms into segment 2: back to segment 1.
    ASSERT_TRUE(run.probe().advance(200));
    // 200 ms is within the tolerance of 300, so segment 2 counts as not yet begun.
    run.probe().post_command(CVueVideo::kPreviousButton);
    EXPECT_EQ(Subtitle(screen), kSegment1);
    EXPECT_NEAR(static_cast<double>(screen->Player()->GetPosition()), 0, 70);
    // 400 ms into segment 2: segment 2 again.
    run.probe().post_command(CVueVideo::kNextButton);
    ASSERT_TRUE(run.probe().advance(400));
    // 400 ms is past the tolerance, so the segment being played starts again.
    run.probe().post_command(CVueVideo::kPreviousButton);
    EXPECT_EQ(Subtitle(screen), kSegment2);
    EXPECT_NEAR(static_cast<double>(screen->Player()->GetPosition()), 4000, 70);
    // Restart (3792 while the video is current) goes to the beginning.
    run.probe().post_command(kCommandVideo);
    EXPECT_EQ(run.top_screen(), "CVueVideo");
    EXPECT_EQ(Subtitle(screen), kSegment1);
    // The clock has not moved since the restart, so the position must be practically at the start
    // and not at the 4000 ms where the film stood.
    EXPECT_LT(screen->Player()->GetPosition(), 100u);
    // Next on the last segment: the questions at once.
    run.probe().post_command(CVueVideo::kNextButton);
    // Two steps lead from segment 1 to segment 3, the last one; the third, below, has no segment
    // to go to and leaves the film.
    run.probe().post_command(CVueVideo::kNextButton);
    EXPECT_EQ(Subtitle(screen), kSegment3);
    run.probe().post_command(CVueVideo::kNextButton);
    EXPECT_EQ(run.top_screen(), "CVueVideoEx");
    EXPECT_EQ(run.close(), 0);
}

// The same 400 ms as in the test above must give the opposite result here, because the tolerance
// is 500 and not 300; 600 ms shows that the limit is still there.
TEST(VideoRoad, WithTheFilterGraphPreviousAllowsHalfASecond) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    // Static because Sample() keeps a pointer to it for the preparation of the run.
    static const Engine graph{"FilterGraph", 1, "ActiveMovie", 352, 25, 500, true};
    ProgramRun run(Sample(&graph));
    CVueVideo* screen = OpenVideo(run);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->GetTolerance(), 500);
    run.probe().post_command(CVueVideo::kNextButton);
    ASSERT_EQ(Subtitle(screen), kSegment2);
    ASSERT_TRUE(run.probe().advance(400));
    run.probe().post_command(CVueVideo::kPreviousButton);
    EXPECT_EQ(Subtitle(screen), kSegment1);  // 400 ms counts as not yet begun
    run.probe().post_command(CVueVideo::kNextButton);
    ASSERT_TRUE(run.probe().advance(600));
    run.probe().post_command(CVueVideo::kPreviousButton);
    EXPECT_EQ(Subtitle(screen), kSegment2);
    EXPECT_NEAR(static_cast<double>(screen->Player()->GetPosition()), 4000, 70);
    EXPECT_EQ(run.close(), 0);
}

// The samples the headless output has written (only time when something
// plays is written).
std::vector<int16_t> OutputSamples(const std::string& wav) {
    // The whole file is read again at each call, so two calls can be compared to find what was
    // written between them.
    std::ifstream in(wav, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 44 bytes is the usual header of a PCM wave file and a sample takes 2 bytes: a file of 66194
    // bytes holds 33075 samples. A file that is missing or no longer than the header gives an
    // empty list.
    std::vector<int16_t> out(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    if (!out.empty()) std::memcpy(out.data(), bytes.data() + 44, out.size() * 2);
    return out;
}

// Time is measured in samples: the output grows only while something plays, so its growth tells
// how long the film was heard, and the peak tells whether that was more than silence.
TEST(VideoRoad, TheFilmIsHeardWhileItPlaysAndNothingWhilePaused) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    std::string wav;
    // wav is declared before the options and the run because the preparation step writes the
    // file's path into it.
    const ProgramOptions options = SampleHeardIn(wav);
    ProgramRun run(options);
    CVueVideo* screen = OpenVideo(run);
    ASSERT_NE(screen, nullptr);
    // Whatever was written while the program started and the film opened is left out of the
    // measurement.
    const size_t before = OutputSamples(wav).size();
    ASSERT_TRUE(run.probe().advance(1500));
    const std::vector<int16_t> playing = OutputSamples(wav);
    // About 1.5 s of the track, with the voice of the first segment in it.
    EXPECT_NEAR(static_cast<double>(playing.size() - before), 1.5 * 22050, 0.1 * 22050);
    int peak = 0;
    // Looks at the new samples alone. The right number of samples could still be silence, which a
    // peak above 1000 rules out.
    for (size_t i = before; i < playing.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(playing[i])));
    EXPECT_GT(peak, 1000);
    run.probe().post_command(CVueVideo::kPauseButton);
    // Taken straight after the pause, before the clock moves, so that a single late sample would
    // show in the comparison below.
    const size_t paused = OutputSamples(wav).size();
    ASSERT_TRUE(run.probe().advance(2000));
    EXPECT_EQ(OutputSamples(wav).size(), paused);  // nothing played
    run.probe().post_command(CVueVideo::kPauseButton);
    ASSERT_TRUE(run.probe().advance(1000));
    // Counted from the size at the pause, so one second of growth shows both that the sound
    // resumed and that the 2 seconds of pause were not made up for afterwards.
    EXPECT_NEAR(static_cast<double>(OutputSamples(wav).size() - paused), 22050, 0.1 * 22050);
    EXPECT_EQ(run.close(), 0);
    // Done once the program has closed, since it uses the audio output until then.
    media::shutdown_audio();
}

// The page grows by 1.6, from 640 to 1024 pixels, and the film must grow with it: its rectangle
// from 400 x 300 to 640 x 480, its picture from 320 x 240 to 512 x 384.
TEST(VideoRoad, OnALargerPageTheFilmIsScaledAndCentred) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options = Sample();
    options.display_mode = "1024x768x32";
    ProgramRun run(options);
    CVueVideo* screen = OpenVideo(run);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->Player(), nullptr);
    // 320 x 240 shown at 512 x 384 in a rectangle of 640 x 480: left + 64,
    // top + 48.
    const CRect& r = screen->GetVideoRect();
    ASSERT_EQ(r.Width(), 640);
    ASSERT_EQ(r.Height(), 480);
    CRect view;
    screen->GetWindowRect(&view);
    // The margins are what the picture leaves free, halved: (640 - 512) / 2 = 64 and (480 - 384) /
    // 2 = 48.
    const CRect film(view.left + r.left + 64, view.top + r.top + 48, view.left + r.left + 64 + 512,
                     view.top + r.top + 48 + 384);
    ASSERT_TRUE(run.probe().advance(2000));
    // Reading the right number, 2000 ms x 15 / 1000 = 30, also proves the place and the scale: in
    // a wrong rectangle the samples would miss their blocks.
    EXPECT_NEAR(FrameNumber(run.probe().screenshot(), film), 30, 1);
    EXPECT_EQ(run.close(), 0);
}

// Follows the film into full screen and back by its frame numbers, so it shows that the film
// neither stops nor starts again at either change.
TEST(VideoRoad, FullScreenCoversTheScreenUntilAKeyBringsItBack) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(Sample());
    CVueVideo* screen = OpenVideo(run);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(run.probe().advance(1000));
    run.probe().post_command(CVueVideo::kFullScreenButton);
    ASSERT_TRUE(screen->IsFullScreen());
    EXPECT_TRUE(session::GetCursorMode() == session::kCursorArrow);
    // The second of film in the window and this one in full screen add up to 2000 ms, hence frame
    // 30 below.
    ASSERT_TRUE(run.probe().advance(1000));
    // The whole 640 x 480 screen is the film, its aspect kept.
    const display::RgbFrame shot = run.probe().screenshot();
    // 640 x 480 is exactly twice 320 x 240, so the picture fills the display without bars and the
    // whole screenshot can be taken as the film's rectangle.
    EXPECT_NEAR(FrameNumber(shot, CRect(0, 0, shot.width, shot.height)), 30, 2);
    // A key brings it back and does nothing else: the film plays on in its
    // window, still in the same screen.
    ASSERT_TRUE(run.probe().press_key('A'));
    EXPECT_FALSE(screen->IsFullScreen());
    EXPECT_FALSE(screen->IsPaused());
    EXPECT_EQ(run.top_screen(), "CVueVideo");
    const DWORD back = screen->Player()->GetPosition();
    ASSERT_TRUE(run.probe().advance(1000));
    // Measured from the position read on return, so the test depends on the film running on and
    // not on what the change itself took.
    EXPECT_NEAR(static_cast<double>(screen->Player()->GetPosition()), back + 1000.0, 70);
    // The expected frame comes from the player's own position: the picture in the window must
    // agree with the player, whatever small difference there is from the clock.
    EXPECT_NEAR(FrameNumber(run.probe().screenshot(), FilmOnDisplay(screen, 320, 240)),
                static_cast<int>(screen->Player()->GetPosition() * 15 / 1000), 1);
    EXPECT_EQ(run.close(), 0);
}

// A frame command that comes while the film plays full screen (a step
// script's, a random walk's) opens its screen; the mouse and the keyboard
// then reach that screen and the frame: the task bar's Welcome goes home,
// Escape ends the help mode, Alt+F4 closes the program.
enum class AfterFilm { Welcome, HelpModeThenWelcome, AltF4 };
// One case: the command posted while the film fills the display, and what the student does on the
// screen it opens.
struct PostedDuringFilm {
    const char* name;
    UINT command;
    AfterFilm then;
};
// Prints the case by its name in GoogleTest's messages.
void PrintTo(const PostedDuringFilm& c, std::ostream* os) { *os << c.name; }
// Two kinds of screen are opened, a dialogue by 3787 and an exercise by 3801, since each has to
// receive mouse and keyboard. The names become part of the test names and must be unique, of
// letters and digits.
const PostedDuringFilm kPostedDuringFilm[] = {
    {"DialogueThenWelcome", kCommandLesson, AfterFilm::Welcome},
    {"DialogueThenHelpMode", kCommandLesson, AfterFilm::HelpModeThenWelcome},
    {"DialogueThenAltF4", kCommandLesson, AfterFilm::AltF4},
    {"ExerciseThenWelcome", 3801, AfterFilm::Welcome},
    {"ExerciseThenAltF4", 3801, AfterFilm::AltF4},
};
// Has no state of its own; the case comes from GetParam().
class CommandDuringFilm : public ::testing::TestWithParam<PostedDuringFilm> {};

// Leaves the full-screen film by a command instead of a key, then uses real clicks and key
// presses. Posted commands would reach the frame even if the film still held the mouse or the
// keyboard, and so would prove nothing.
TEST_P(CommandDuringFilm, TheNextScreenTakesTheMouseAndTheKeyboard) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const PostedDuringFilm& c = GetParam();
    ProgramRun run(Sample());
    CVueVideo* screen = OpenVideo(run);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(run.probe().advance(1000));
    run.probe().post_command(CVueVideo::kFullScreenButton);
    // Makes sure that the command below really arrives during full screen; otherwise the test
    // would pass on the ordinary change of screen.
    ASSERT_TRUE(screen->IsFullScreen());
    run.probe().post_command(c.command);
    ASSERT_TRUE(run.probe().advance(500));
    // Kept in a variable because the screen on top changes again below, and the messages should
    // name the one the student started from.
    const std::string opened = run.top_screen();
    ASSERT_NE(opened, "CVueVideo") << Boxes(run);
    constexpr int kWelcomeX = 96, kWelcomeY = 460;  // the task bar's Welcome on a 640 x 480 page
    switch (c.then) {
        case AfterFilm::Welcome:
            // The click lands in the task bar, outside the lesson's page, so arriving home shows
            // that the frame itself receives the mouse.
            ASSERT_TRUE(run.probe().click(kWelcomeX, kWelcomeY));
            EXPECT_EQ(run.top_screen(), "CPravettoView") << "from " << opened;
            break;
        case AfterFilm::HelpModeThenWelcome:
            // Escape is tested through its effect: if the help mode were still on, the click below
            // would ask for help and the home page would not come up.
            run.probe().post_command(ID_CONTEXT_HELP);
            ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
            // Out of the help mode, the click is a click, not a question.
            ASSERT_TRUE(run.probe().click(kWelcomeX, kWelcomeY));
            EXPECT_EQ(run.top_screen(), "CPravettoView") << "from " << opened;
            break;
        case AfterFilm::AltF4: {
            // The key's own result is not looked at; whether the program has ended is what decides
            // below.
            run.probe().press_key(VK_F4, {VK_MENU});
            // The wait runs in real time and not on the program's clock, for at most 30 seconds,
            // looking every 5 ms.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!run.ended() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!run.ended()) {
                // The threads are written out while the program still hangs, before the close
                // below changes what they are doing.
                app::ProgramProbe::dump_threads(stderr, "Alt+F4 did not close the program");
                ADD_FAILURE() << "Alt+F4 on " << opened << " did not close the program";
                break;  // closed from outside
            }
            // The program has ended by itself, so its exit code is fetched and the function
            // returns here: the close at the end is for runs that are still alive.
            EXPECT_EQ(run.wait_end(), 0);
            return;
        }
    }
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandDuringFilm, ::testing::ValuesIn(kPostedDuringFilm),
                         [](const ::testing::TestParamInfo<PostedDuringFilm>& info) {
                             return std::string(info.param.name);
                         });

// Opens a film that cannot be played, twice in a row. Both attempts must leave the student at home
// with one box each and the same text; a device still held from the first attempt would give
// another error the second time.
TEST(VideoRoad, ADamagedFilmIsRefusedWithItsErrorTextEachTime) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramOptions options = Sample();
    options.prepare = [](ProgramRun& r) {
        const auto film = r.courses() / "ANG10001" / "FILM" / "001.avi";
        // Keeps the first 3000 bytes, so the file is present under its name but its film is
        // incomplete: this tests opening a bad film, not finding a file.
        std::filesystem::resize_file(film, 3000);  // cut short
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    // Boxes may have been shown during the start, so those of the two attempts are counted from
    // here.
    const size_t before = run.boxes().size();
    for (int attempt = 0; attempt < 2; ++attempt) {
        run.probe().post_command(kCommandVideo);
        ASSERT_TRUE(run.probe().advance(100));
        EXPECT_EQ(run.top_screen(), "CPravettoView");
    }
    const auto boxes = run.boxes();
    // Fatal, because the lines below index the boxes at before and before + 1.
    ASSERT_EQ(boxes.size(), before + 2) << Boxes(run);
    // The same text both times: the device's alias was given back.
    EXPECT_FALSE(boxes[before].text.empty());
    EXPECT_EQ(boxes[before].text, boxes[before + 1].text);
    EXPECT_EQ(run.close(), 0);
}

// The film itself is in place and only the file describing it is gone. The command must then leave
// the home page on top, with or without one box.
TEST(VideoRoad, WithoutItsDescriptionFileTheVideoIsNotShown) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramOptions options = Sample();
    options.prepare = [](ProgramRun& r) { std::filesystem::remove(r.courses() / "ANG10001" / "video.ini"); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    const size_t before = run.boxes().size();
    run.probe().post_command(kCommandVideo);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_LE(run.boxes().size(), before + 1) << Boxes(run);  // at most the file's error
    EXPECT_EQ(run.close(), 0);
}

// Leaves the film in the middle of segment 2 for the statistics and comes back: the position and
// the subtitle must be restored, and the film must then play on.
TEST(VideoRoad, BackFromAnotherScreenTheFilmResumesWithItsSegment) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(Sample());
    CVueVideo* screen = OpenVideo(run);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(run.probe().advance(5000));
    ASSERT_EQ(Subtitle(screen), kSegment2);
    run.probe().post_command(ID_FRAME_STATISTICS);
    ASSERT_EQ(run.top_screen(), "CDialogueStatistiques");
    run.probe().post_command(ID_FRAME_BACK);
    ASSERT_EQ(run.top_screen(), "CVueVideo") << Boxes(run);
    // The pointer is fetched again after the return, as the screen may be another object than the
    // one left; the old one must not be used.
    screen = run.top<CVueVideo>();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->Player(), nullptr);
    EXPECT_EQ(Subtitle(screen), kSegment2);  // at once
    // 5000 ms is where the film was left. The time spent in the statistics must not count.
    EXPECT_NEAR(static_cast<double>(screen->Player()->GetPosition()), 5000, 100);
    // 5000 + 4500 = 9500 ms, a moment at which segment 3 is showing, so the film is running and
    // its subtitles follow.
    ASSERT_TRUE(run.probe().advance(4500));
    EXPECT_EQ(Subtitle(screen), kSegment3);
    EXPECT_EQ(run.close(), 0);
}

TEST(VideoRoad, TheTranslationOfTheSegmentShownComesAndGoes) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options = Sample();
    // The student's language decides whether a translation is offered: with FRA the sample has
    // one, while under the sample's own setting CanTranslate() is false.
    options.prepare = [](ProgramRun&) { ProgramRun::write_setting("MAIN", "StudentLang", "FRA"); };
    ProgramRun run(options);
    CVueVideo* screen = OpenVideo(run);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->CanTranslate());
    // Moves to segment 3 before the translation is asked for, so a translation fixed on the first
    // segment would be noticed.
    run.probe().post_command(CVueVideo::kNextButton);
    run.probe().post_command(CVueVideo::kNextButton);
    ASSERT_EQ(Subtitle(screen), kSegment3);
    CWnd* translation = screen->GetControl(CVueVideo::kTranslationText);
    // The control exists from the start and is merely empty; the same command fills it and empties
    // it again.
    EXPECT_EQ(TextOf(translation), "");
    run.probe().post_command(ID_FRAME_TRANSLATION);
    EXPECT_TRUE(screen->IsTranslationShown());
    EXPECT_EQ(TextOf(translation), "Bon voyage.");
    run.probe().post_command(ID_FRAME_TRANSLATION);
    EXPECT_EQ(TextOf(translation), "");
    EXPECT_EQ(run.close(), 0);
}

// Goes the same way as the tests above, but by a script of commands given to the real program,
// which leaves a report and pictures behind.
TEST(VideoRoad, TheRealProgramOpensTheVideoThenTheQuestions) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    std::string report;
    // Three times 1800 moves through the segments and past the last one to the questions, as Next
    // does in the tests above. The two "shot" lines name the pictures looked for at the end.
    EXPECT_EQ(run.run_real_program({"name Anna", "key 13", "screen CPravettoView", "command 3792", "advance 1000",
                                    "screen CVueVideo", "shot video.png", "command 1800", "command 1800",
                                    "command 1800", "screen CVueVideoEx", "command 1810", "shot results.png",
                                    "close"},
                                   &report),
              0)
        << report;
    // The exit code alone is not taken as proof: the report must be free of failed steps as well,
    // and is printed in full when it is not.
    EXPECT_EQ(report.find("FAILED"), std::string::npos) << report;
    for (const char* shot : {"video.png", "results.png"})
        EXPECT_TRUE(std::filesystem::exists(run.root() / "shots" / shot)) << shot;
}

// The middle of a text in display coordinates, which is what a click takes. The control must exist
// on the page shown now, so the point has to be fetched again after a change of page.
CPoint CentreOf(CVueVideoEx* screen, UINT textId) {
    CWnd* text = screen->GetControl(textId);
    CRect r;
    text->GetWindowRect(&r);
    return r.CenterPoint();
}

// Covers the life of a question: chosen, checked wrong, taken back, checked right, then another
// one solved. It ends on the results page and goes back from there to a question.
TEST(VideoExerciseRoad, QuestionsAnsweredByClicksUpToTheResultsPage) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramRun run(Sample());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandVideoExercise);
    ASSERT_EQ(run.top_screen(), "CVueVideoEx") << Boxes(run);
    auto* screen = run.top<CVueVideoEx>();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->GetQuestionCount(), 11);
    ASSERT_EQ(screen->GetCurrentQuestion(), 1);
    EXPECT_EQ(TextOf(screen->GetControl(CVueVideoEx::kQuestionText)), "Where does the conversation take place?");

    // Presses on one place a second apart, so that none is a double click.
    auto press = [&](CPoint at) {
        EXPECT_TRUE(run.probe().click(at.x, at.y));
        EXPECT_TRUE(run.probe().advance(1000));
    };
    // Finds the place on the page where an answer stands, as the places need not follow the
    // answers' numbers; -1 when it is in none. Here answer 1 is the right one.
    auto slotOf = [&](int answer) {
        // Questions are indexed by their number, starting at 1, so entry 0 is not a question of
        // the exercise.
        const auto& q = screen->Questions()[static_cast<size_t>(screen->GetCurrentQuestion())];
        for (int k = 0; k < q.AnswerCount(); ++k)
            if (q.AnswerIn(k) == answer) return k;
        return -1;
    };
    // A wrong answer clicked, checked twice (the second check changes
    // nothing without a change of choice), then the right one.
    const int bad = slotOf(2), good = slotOf(1);
    ASSERT_GE(bad, 0);
    ASSERT_GE(good, 0);
    CPoint p = CentreOf(screen, CVueVideoEx::kFirstAnswerText + static_cast<UINT>(bad));
    press(p);
    // IsChosen() takes the place on the page, as slotOf returns it, and not the number of the
    // answer.
    EXPECT_TRUE(screen->Questions()[1].IsChosen(bad));
    run.probe().post_command(CVueVideoEx::kCheckButton);
    EXPECT_EQ(screen->Questions()[1].errors, 1u);
    EXPECT_NE(screen->FindSprite(CVueVideoEx::kWrongPicture), nullptr);
    press(p);  // unchosen again: the feedback goes
    EXPECT_EQ(screen->FindSprite(CVueVideoEx::kWrongPicture), nullptr);
    // Taking the answer back and choosing it again counts as a change, so the same wrong answer
    // checked once more adds a second error.
    press(p);
    run.probe().post_command(CVueVideoEx::kCheckButton);
    EXPECT_EQ(screen->Questions()[1].errors, 2u);
    // A click toggles its answer, so the wrong one has to be taken back before the right one is
    // chosen.
    press(p);
    p = CentreOf(screen, CVueVideoEx::kFirstAnswerText + static_cast<UINT>(good));
    press(p);
    run.probe().post_command(CVueVideoEx::kCheckButton);
    EXPECT_NE(screen->FindSprite(CVueVideoEx::kRightPicture), nullptr);
    // The final answer is right, but the two errors stay with the question and give it the mark
    // for a success after errors.
    EXPECT_EQ(lessons::VideoQuestionMark(screen->Questions()[1]), lessons::kMarkAfterErrors);

    // The solution of question 2, then on to the end.
    run.probe().post_command(CVueVideoEx::kNextButton);
    EXPECT_EQ(screen->GetCurrentQuestion(), 2);
    run.probe().post_command(CVueVideoEx::kSolutionButton);
    EXPECT_TRUE(screen->Questions()[2].solved);
    // Ten presses: nine lead from question 2 to question 11, and the tenth to the results page,
    // which counts as number 12, one past the last question.
    for (int i = 2; i <= 11; ++i) run.probe().post_command(CVueVideoEx::kNextButton);
    ASSERT_TRUE(screen->IsResultsShown());
    EXPECT_EQ(screen->GetCurrentQuestion(), 12);
    // Two columns of 6 and 5: every question has its label, mark and text.
    for (int i = 1; i <= 11; ++i) {
        // A row's label and its mark share one id: the label is found among the controls and the
        // mark among the sprites.
        EXPECT_NE(screen->GetControl(CVueVideoEx::kFirstLabel + static_cast<UINT>(i)), nullptr) << i;
        EXPECT_NE(screen->FindSprite(CVueVideoEx::kFirstLabel + static_cast<UINT>(i)), nullptr) << i;
        EXPECT_NE(screen->GetControl(CVueVideoEx::ResultTextId(i)), nullptr) << i;
    }
    CRect first, seventh;
    screen->GetControl(CVueVideoEx::kFirstLabel + 1)->GetWindowRect(&first);
    screen->GetControl(CVueVideoEx::kFirstLabel + 7)->GetWindowRect(&seventh);
    // With 6 rows in a column, question 7 begins the second column, so it stands level with
    // question 1 and to its right.
    EXPECT_EQ(first.top, seventh.top);
    EXPECT_GT(seventh.left, first.left);
    // A row clicked shows its question again.
    p = first.CenterPoint();
    ASSERT_TRUE(run.probe().click(p.x, p.y));
    EXPECT_FALSE(screen->IsResultsShown());
    EXPECT_EQ(screen->GetCurrentQuestion(), 1);
    EXPECT_EQ(run.close(), 0);
}

// Goes from a lesson to the slide show and, by a click on a picture, to another lesson, checking
// on the way the number of strips, the frame round the current lesson and the mouse cursor.
TEST(SlideShowRoad, AStripCellOpensItsLesson) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramRun run(Sample());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandLesson);
    ASSERT_EQ(run.top_screen(), "CDialogue");
    run.probe().post_command(kCommandLesson);  // from a dialogue: the slide show
    ASSERT_EQ(run.top_screen(), "CDiaporama");
    auto* show = run.top<CDiaporama>();
    ASSERT_NE(show, nullptr);
    ASSERT_GE(show->Strips().size(), 1u);
    // A strip for every 8 lessons, all visible: neither Next nor Previous.
    auto* course = GetPravettoApp()->CurrentCourseFile;
    ASSERT_NE(course, nullptr);
    // Rounded up, so a last strip that is not full still counts: 8 lessons give 1 strip, 9 give 2.
    EXPECT_EQ(show->Strips().size(), static_cast<size_t>((course->GetEffectiveLessonCount() + 7) / 8));
    EXPECT_EQ(show->FindButton(CDiaporama::kPreviousButton)->GetState(), CBoutonDeSprite::kDisabled);
    EXPECT_EQ(show->FindButton(CDiaporama::kNextButton)->GetState(), CBoutonDeSprite::kDisabled);
    // The lesson chosen last is framed: the dialogue was on lesson 1.
    EXPECT_EQ(show->GetSelectedPicture(), 0);
    CBande* strip = show->Strips().back().get();
    ASSERT_FALSE(strip->Cells().empty());
    const size_t cell = strip->Cells().size() - 1;
    // The last cell of the last strip is taken so that the strips before it enter the sum: with 2
    // strips and cell index 3 the lesson is 8 x 1 + 3 + 1 = 12.
    const int lesson = static_cast<int>(8 * (show->Strips().size() - 1) + cell + 1);
    CRect r;
    strip->GetWindowRect(&r);
    // Cells are given relative to their strip, so the strip's corner on the display is added to
    // get the point to click.
    const CPoint p = r.TopLeft() + strip->Cells()[cell].CenterPoint();
    // Lesson 1's cell is framed in green: 2 pixels around the cell widened
    // by 1 left and top, 2 right and bottom.
    {
        CBande* first = show->Strips().front().get();
        ASSERT_EQ(first->GetSelectedCell(), 0);
        CRect at;
        first->GetWindowRect(&at);
        const CRect c = first->Cells().front();
        const display::RgbFrame shot = run.probe().screenshot();
        const int cy = at.top + c.CenterPoint().y;
        // Read at half the cell's height, one point left and one right of the cell, both on the
        // frame; the point 4 pixels to the left, below, is already outside it, which limits the
        // frame's thickness.
        for (const uint32_t pixel : {shot.at(at.left + c.left - 1, cy), shot.at(at.left + c.right + 1, cy)})
            EXPECT_EQ(pixel, 0x00FF00u) << std::hex << pixel;
        EXPECT_NE(shot.at(at.left + c.left - 4, cy), 0x00FF00u);
    }
    // The hand over a cell, the arrow between cells.
    display::HeadlessBackend* display = ui::headless_display();
    ASSERT_NE(display, nullptr);
    // The mouse is moved without a click, and the program must have handled the move before the
    // cursor is read, hence the wait for idle after each one.
    display->move_mouse(p.x, p.y);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(session::GetCursorMode(), session::kCursorHand);
    // The strip's own corner belongs to no cell, so the hand must give way to the arrow there.
    display->move_mouse(r.left + 1, r.top + 1);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(session::GetCursorMode(), session::kCursorArrow);
    ASSERT_TRUE(run.probe().click(p.x, p.y));
    ASSERT_EQ(run.top_screen(), "CDialogue");
    auto* dialogue = run.top<CDialogue>();
    ASSERT_NE(dialogue, nullptr);
    // The dialogue may take a while to reach the lesson chosen. The clock is moved on by 100 ms up
    // to 5 seconds, and the comparison after the loop decides.
    for (int t = 0; t < 5000 && dialogue->Flow().m_question != lesson; t += 100) ASSERT_TRUE(run.probe().advance(100));
    EXPECT_EQ(dialogue->Flow().m_question, lesson);
    EXPECT_EQ(run.close(), 0);
}

// Nothing is answered at all: the time limit alone must close the exercise, solve the questions
// and show the results.
TEST(VideoExerciseRoad, WhenTheTimeRunsOutEveryQuestionIsSolvedAndTheResultsShow) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramOptions options = Sample();
    options.prepare = [](ProgramRun&) {
        profile_write_int("Ver40\\MAIN", "TimingEnable", 1);
        // The time is counted per question: 2 seconds for each of 11 questions make the 22000 ms
        // expected below.
        profile_write_int("Ver40\\MAIN", "Timing", 2);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandVideoExercise);
    ASSERT_EQ(run.top_screen(), "CVueVideoEx");
    auto* screen = run.top<CVueVideoEx>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetTimeLimit(), 11u * 2 * 1000);
    // One second short of the limit, so results shown by now would have come too early.
    ASSERT_TRUE(run.probe().advance(21000));
    EXPECT_FALSE(screen->IsResultsShown());
    // The time-up comes from the timer's own thread, which a loaded machine
    // may run late: wait for it in real time, moving the clock on.
    ASSERT_TRUE(HoldsWithin(
        [&] {
            // The condition also moves the clock at each try: without that the program's time
            // would stay at 21000 ms and the limit would not be reached.
            if (screen->IsResultsShown()) return true;
            run.probe().advance(100);
            return false;
        },
        "the results at the time-up"));
    // Begins at 1, as entry 0 holds no question.
    for (size_t i = 1; i < screen->Questions().size(); ++i) {
        EXPECT_TRUE(screen->Questions()[i].solved) << i;
        // A question solved by the time-up counts as wrong, like one that was failed.
        EXPECT_EQ(lessons::VideoQuestionMark(screen->Questions()[i]), lessons::kMarkWrong) << i;
    }
    EXPECT_EQ(run.close(), 0);
}

// One strip loses its picture file while its neighbour keeps it: the slide show must still open,
// with the first strip as usual and the second without cells to click.
TEST(SlideShowRoad, AStripWithoutItsPictureShowsTheFrameAlone) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramOptions options = Sample();
    options.prepare = [](ProgramRun& r) { std::filesystem::remove(r.courses() / "ANG10001" / "IMAGE" / "L06B02.BMP"); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandLesson);
    run.probe().post_command(kCommandLesson);
    ASSERT_EQ(run.top_screen(), "CDiaporama");
    auto* show = run.top<CDiaporama>();
    ASSERT_NE(show, nullptr);
    ASSERT_GE(show->Strips().size(), 2u);
    EXPECT_FALSE(show->Strips()[0]->Cells().empty());
    EXPECT_TRUE(show->Strips()[1]->Cells().empty());
    EXPECT_EQ(show->Strips()[1]->GetStripPicture(), nullptr);
    // The picture itself is not looked at; asking for it makes the program draw the strip whose
    // bitmap is missing.
    run.probe().screenshot();  // drawn without its picture
    EXPECT_EQ(run.close(), 0);
}

// The tracking file's streams, "a/b" -> bytes (storages end with "/").
using Tree = std::map<std::string, std::string>;

// Reads a compound file into a flat map by calling itself for each storage inside, adding the name
// to the prefix on the way down, so a stream comes out under a path such as
// "ANG10001/Suivi/Video". A storage that cannot be listed records a fatal failure and ends that
// one call.
void Walk(StorageStack& stack, const std::string& prefix, Tree& tree) {
    std::set<CString> storages, streams;
    ASSERT_TRUE(stack.EnumElements(storages, streams));
    for (const CString& name : streams) {
        CStream stream;
        stream.OpenStream(stack.GetTop(), name, FALSE);
        // The buffer gets the stream's length first and is then filled in place; an empty stream
        // is not read but still gets its entry.
        std::string bytes(stream.GetLength(), '\0');
        if (!bytes.empty()) stream.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        tree[prefix + name.str()] = bytes;
    }
    for (const CString& name : storages) {
        // The closing slash keeps a storage apart from a stream of the same name and records it
        // even when it is empty.
        tree[prefix + name.str() + "/"] = "";
        StorageStack child;
        child.OpenStorageOf(stack, name, FALSE, TRUE);
        Walk(child, prefix + name.str() + "/", tree);
    }
}

// Checks what is left on disk after the program has closed, by reading the tracking file: the
// journal's events in their order, and the question with its answers.
TEST(VideoRoad, TheJournalAndTheVideoQuestionsAreKept) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramOptions options = Sample();
    // Set before the program starts, since the run depends on tracking being on for the file to be
    // there at all.
    options.prepare = [](ProgramRun&) { profile_write_int("Ver40\\PRO", "TrackingMode", 2); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandVideo);
    ASSERT_EQ(run.top_screen(), "CVueVideo");
    for (int i = 0; i < 3; ++i) run.probe().post_command(CVueVideo::kNextButton);
    ASSERT_EQ(run.top_screen(), "CVueVideoEx");
    auto* screen = run.top<CVueVideoEx>();
    ASSERT_NE(screen, nullptr);
    // A copy, because the test goes home and closes the program before comparing it with the file.
    const auto question = screen->Questions()[1];
    run.probe().post_command(ID_FRAME_HOME);
    ASSERT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);

    std::filesystem::path fup;
    // The folder that holds the file is not fixed here, so the file is looked for by its name
    // below Tracking; finding none is a failure.
    for (const std::string& f : ProgramRun::files_below(run.writable() / "Tracking"))
        if (f.ends_with("/course.fup")) fup = run.writable() / "Tracking" / f;
    ASSERT_FALSE(fup.empty());
    StorageStack root;
    root.OpenFile(CString(fup.string().c_str()), FALSE, TRUE, FALSE);
    Tree tree;
    Walk(root, "", tree);

    // The day's journal: the video's start and end, then the exercise's.
    std::vector<int> codes;
    for (const auto& [name, bytes] : tree) {
        // Keeps the streams named "Suivi" that hold something, apart from the one directly under
        // the course.
        if (!name.ends_with("/Suivi") || name == "ANG10001/Suivi" || bytes.empty()) continue;
        CMemFile file;
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        // The archive reads from the current position, which is the end after writing; without
        // going back no record would be found.
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        while (std::unique_ptr<EvtSuivi> e{ReadJournalRecord(ar)}) codes.push_back(e->GetType());
    }
    std::vector<int> video;
    for (int c : codes)
        if (c >= 80 && c <= 85) video.push_back(c);
    // The journal holds other events too, so only the codes 80 to 85 are kept. The comparison
    // takes in the order and the number, so a repeated or additional code in that range fails.
    EXPECT_EQ(video, (std::vector<int>{80, 81, 82, 84, 83}));  // Home ends no question

    // "Video": the question shown with its answers in stored order.
    const std::string& stream = tree["ANG10001/Suivi/Video"];
    size_t at = stream.find(static_cast<LPCSTR>(question.question));
    EXPECT_NE(at, std::string::npos);
    // Each search starts where the last text was found, so the answers must follow the question in
    // their stored order and not merely occur somewhere.
    for (const CString& answer : question.answers) {
        const size_t next = stream.find(static_cast<LPCSTR>(answer), at);
        ASSERT_NE(next, std::string::npos) << static_cast<LPCSTR>(answer);
        at = next;
    }
}

// Forty lessons make 5 strips for 4 places, the smallest case of paging: one step down and one
// step back, with the buttons disabled at either end.
TEST(SlideShowRoad, FortyLessonsPageBothWays) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramOptions options = Sample();
    options.prepare = [](ProgramRun& r) {
        // Added at the end of the existing file, whose other settings stay as they are.
        std::ofstream(r.program() / "Configur.cfg", std::ios::app) << "NbQ=40\r\n";
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandLesson);
    run.probe().post_command(kCommandLesson);
    ASSERT_EQ(run.top_screen(), "CDiaporama");
    auto* show = run.top<CDiaporama>();
    ASSERT_NE(show, nullptr);
    ASSERT_EQ(GetPravettoApp()->CurrentCourseFile->GetEffectiveLessonCount(), 40);
    // Gives the numbers of the strips shown, counted from 1, while the list itself is indexed from
    // 0.
    auto visible = [&] {
        std::vector<int> shown;
        for (size_t i = 0; i < show->Strips().size(); ++i)
            if (show->Strips()[i]->IsWindowVisible()) shown.push_back(static_cast<int>(i) + 1);
        return shown;
    };
    auto state = [&](UINT id) { return show->FindButton(id)->GetState(); };
    EXPECT_EQ(visible(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_NE(state(CDiaporama::kNextButton), CBoutonDeSprite::kDisabled);
    EXPECT_EQ(state(CDiaporama::kPreviousButton), CBoutonDeSprite::kDisabled);
    run.probe().post_command(CDiaporama::kNextButton);
    // Next moves by a single strip and not by a whole page: strip 1 goes and strip 5 comes.
    EXPECT_EQ(visible(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(state(CDiaporama::kNextButton), CBoutonDeSprite::kDisabled);
    EXPECT_NE(state(CDiaporama::kPreviousButton), CBoutonDeSprite::kDisabled);
    // The strips placed in order in the four places.
    CRect second, fifth;
    show->Strips()[1]->GetWindowRect(&second);
    show->Strips()[4]->GetWindowRect(&fifth);
    // Strip 2 now takes the top place and strip 5 the bottom one, so strips have to be moved and
    // not just shown or hidden.
    EXPECT_LT(second.top, fifth.top);
    run.probe().post_command(CDiaporama::kPreviousButton);
    EXPECT_EQ(visible(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(state(CDiaporama::kPreviousButton), CBoutonDeSprite::kDisabled);
    run.probe().screenshot();  // strips 3 to 5 have no picture: the frame alone
    EXPECT_EQ(run.close(), 0);
}

// Leaves the exercise on question 2, with question 1 solved, and compares the questions after the
// return with a copy made before.
TEST(VideoExerciseRoad, BackFromAnotherScreenTheQuestionsAreAsLeft) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramRun run(Sample());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandVideoExercise);
    auto* screen = run.top<CVueVideoEx>();
    ASSERT_NE(screen, nullptr);
    run.probe().post_command(CVueVideoEx::kSolutionButton);
    run.probe().post_command(CVueVideoEx::kNextButton);
    // auto makes a copy of the whole list here, which stays valid when the screen it came from is
    // gone.
    const auto before = screen->Questions();
    run.probe().post_command(ID_FRAME_STATISTICS);
    ASSERT_EQ(run.top_screen(), "CDialogueStatistiques");
    run.probe().post_command(ID_FRAME_BACK);
    ASSERT_EQ(run.top_screen(), "CVueVideoEx") << Boxes(run);
    // Fetched again, as the screen after the return may be another object.
    screen = run.top<CVueVideoEx>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetCurrentQuestion(), 2);
    ASSERT_EQ(screen->Questions().size(), before.size());
    for (size_t i = 1; i < before.size(); ++i) {
        EXPECT_EQ(screen->Questions()[i].question, before[i].question);
        EXPECT_EQ(screen->Questions()[i].solved, before[i].solved);
        // The places of the answers on the page must be kept too: an order drawn anew on return
        // would show the student a different question.
        EXPECT_TRUE(std::equal(std::begin(before[i].slots), std::end(before[i].slots),
                               std::begin(screen->Questions()[i].slots)));
    }
    EXPECT_NE(screen->GetControl(CVueVideoEx::kQuestionText), nullptr);
    EXPECT_EQ(run.close(), 0);
}

// Finds the feedback sound by the growth of the output file after a check, and by its loudness.
TEST(VideoExerciseRoad, ACheckIsAnsweredByTheFeedbackSound) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    std::string wav;
    const ProgramOptions options = SampleHeardIn(wav);
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandVideoExercise);
    auto* screen = run.top<CVueVideoEx>();
    ASSERT_NE(screen, nullptr);
    // Whichever answer stands in the first place will do, as the test does not depend on whether
    // it is right.
    const CPoint p = CentreOf(screen, CVueVideoEx::kFirstAnswerText);
    ASSERT_TRUE(run.probe().click(p.x, p.y));
    // Two seconds pass before the size is taken, so sound written up to then is not taken for the
    // feedback.
    ASSERT_TRUE(run.probe().advance(2000));
    const size_t before = OutputSamples(wav).size();
    run.probe().post_command(CVueVideoEx::kCheckButton);
    ASSERT_TRUE(run.probe().advance(2000));
    const std::vector<int16_t> after = OutputSamples(wav);
    // A tenth of a second, 2205 samples at 22050 a second, is the least that counts as a sound;
    // being fatal, the test also makes sure that there is something for the peak to be taken from.
    ASSERT_GT(after.size(), before + 22050 / 10);  // a sound was played
    int peak = 0;
    for (size_t i = before; i < after.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(after[i])));
    EXPECT_GT(peak, 1000);
    EXPECT_EQ(run.close(), 0);
    media::shutdown_audio();
}

}  // namespace
}  // namespace kestrova::test
