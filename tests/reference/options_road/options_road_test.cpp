// The options screen and the course choice through the running program:
// settings changed by clicks and kept in the hive, Cancel that writes
// nothing, the noise measured from a microphone recording, and another
// course chosen and opened behind the waiting dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "app/app.h"
#include "app/main_frame.h"
#include "media/reco_front.h"
#include "core/course/course_summary.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/text_window.h"
#include "core/config/context.h"
#include "core/config/video_drivers.h"
#include "core/course/glossary.h"
#include "platform/afx/wnd.h"
#include "platform/backend/headless_backend.h"
#include "platform/ui/display.h"
#include "platform/media/software_mixer.h"
#include "platform/registry/app_profile.h"
#include "reference/course_choice_screen.h"
#include "reference/option_controls.h"
#include "reference/options_rules.h"
#include "reference/options_screen.h"
#include "reference/register_options.h"
#include "tracking/spoken_records.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

// The options screen opened from the frame, null when it did not open.
CVueOptions* OpenOptions(ProgramRun& run) {
    run.probe().post_command(ID_FRAME_OPTIONS);
    return dynamic_cast<CVueOptions*>(run.top());
}

template <class Page>
Page* CurrentTab(ProgramRun& run) {
    auto* options = dynamic_cast<CVueOptions*>(run.top());
    if (!options || options->GetCurrentTab() < 0) return nullptr;
    return dynamic_cast<Page*>(options->GetTab(options->GetCurrentTab()));
}

CPoint ToScreen(CWnd* window, CPoint client) {
    window->ClientToScreen(&client);
    return client;
}

// The centre of a sprite of a screen, in screen coordinates.
CPoint SpriteCentre(CVueSprite* screen, UINT id) {
    CSprite* sprite = screen->FindSprite(id);
    EXPECT_NE(sprite, nullptr) << "sprite " << id;
    if (!sprite) return CPoint(-1, -1);
    CRect r;
    sprite->GetRect(&r, FALSE);
    return ToScreen(screen, r.CenterPoint());
}

bool ClickSprite(ProgramRun& run, CVueSprite* screen, UINT id) {
    const CPoint p = SpriteCentre(screen, id);
    return run.probe().click(p.x, p.y);
}

// A press inside a slider's track, `dx` from its thumb's left edge.
bool ClickTrack(ProgramRun& run, COptionPage* page, UINT track, int dx) {
    CBoutonDeSprite* thumb = page->FindButton(track + 22);
    EXPECT_NE(thumb, nullptr);
    if (!thumb) return false;
    const CRect r = page->GetScreenFile().GetLayoutRect(static_cast<int>(track));
    const CPoint p = ToScreen(page, CPoint(thumb->m_position.x + dx, (r.top + r.bottom) / 2));
    return run.probe().click(p.x, p.y);
}

fs::path HiveFile(ProgramRun& run) {
    for (const std::string& f : ProgramRun::files_below(run.home()))
        if (f.ends_with("registry.hive")) return run.home() / f;
    return {};
}

// An integer of the run's hive (-1 when absent), read after the program ended.
int Stored(const char* section, const char* key) {
    ProgramRun::setting(section, key);  // names the program's key
    return static_cast<int>(profile_get_int((std::string("Ver40\\") + section).c_str(), key, -1));
}

bool Start(ProgramRun& run) { return run.start() && run.enter_name("Anna"); }

// From home the options open on the dialogue tab; a multiple-choice
// dialogue with three wrong answers is chosen there, the acceptance level
// moved from 4 to 6 and the timing switched on and shortened on the
// recognition tab (and seen on the audio tab); OK writes them all.
TEST(OptionsRoad, SettingsChangedByClicksAreKeptInTheHive) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramRun run;
    ASSERT_TRUE(Start(run));
    auto* options = OpenOptions(run);
    ASSERT_EQ(run.top_screen(), "CVueOptions");
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->GetCurrentTab(), 2) << "no exercise left: the dialogue tab";
    auto* dial = CurrentTab<CVueOptionsDial>(run);
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(dial->m_bQcm, 0);
    EXPECT_EQ(dial->FindButton(10345)->GetState(), CBoutonDeSprite::kDisabled) << "no multiple choice yet";
    ASSERT_TRUE(ClickSprite(run, dial, 10342));
    EXPECT_EQ(dial->m_bQcm, 1);
    EXPECT_NE(dial->FindButton(10345)->GetState(), CBoutonDeSprite::kDisabled);
    ASSERT_TRUE(ClickSprite(run, dial, 10347));
    EXPECT_EQ(dial->m_nWrongAnswers, 2u);
    EXPECT_EQ(dial->FindButton(10347)->m_nVariant, 2);
    EXPECT_EQ(dial->FindButton(10345)->m_nVariant, 1);

    ASSERT_TRUE(ClickSprite(run, options, 10285));
    auto* reco = CurrentTab<CVueOptionsReco>(run);
    ASSERT_NE(reco, nullptr);
    EXPECT_EQ(reco->m_values[1], 3) << "AcceptLevel 4";
    // Right of the thumb: one cell a click, never past the last.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(ClickTrack(run, reco, 10332, 40));
    EXPECT_EQ(reco->m_values[1], 6);
    ASSERT_TRUE(ClickTrack(run, reco, 10332, -5));
    ASSERT_TRUE(ClickTrack(run, reco, 10332, -5));
    EXPECT_EQ(reco->m_values[1], 4);
    ASSERT_TRUE(ClickTrack(run, reco, 10332, 40));
    EXPECT_EQ(reco->m_values[1], 5) << "level 6";
    {
        const reference::SliderTrack track{reco->GetScreenFile().GetLayoutRect(10332), 6};
        EXPECT_EQ(reco->FindButton(10354)->m_position.x, track.ThumbPosition(5).x);
    }
    EXPECT_EQ(reco->FindButton(10353)->GetState(), CBoutonDeSprite::kDisabled) << "timing off";
    ASSERT_TRUE(ClickSprite(run, reco, 10357));
    EXPECT_EQ(reco->m_bTimingEnabled, 1);
    EXPECT_NE(reco->FindButton(10353)->GetState(), CBoutonDeSprite::kDisabled);
    EXPECT_EQ(reco->m_values[0], 9) << "Timing 20";
    ASSERT_TRUE(ClickTrack(run, reco, 10331, -5));
    EXPECT_EQ(reco->m_values[0], 8);

    ASSERT_TRUE(ClickSprite(run, options, 10286));
    auto* audio = CurrentTab<CVueOptionsAudioVideo>(run);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->m_values[1], 8) << "the timing set on the recognition tab";
    EXPECT_EQ(audio->m_bTimingEnabled, 1);

    ASSERT_TRUE(ClickSprite(run, options, 10365));
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
    EXPECT_EQ(Stored("EXERCISES", "DialogQCMEnable"), 1);
    EXPECT_EQ(Stored("EXERCISES", "DialogNbFalse"), 3);
    EXPECT_EQ(Stored("MAIN", "AcceptLevel"), 6);
    EXPECT_EQ(Stored("MAIN", "Timing"), 18);
    EXPECT_EQ(Stored("MAIN", "TimingEnable"), 1);
    EXPECT_EQ(Stored("EXERCISES", "CrossWordDim"), 5);
}

// Cancel after changes leaves the hive's bytes as they were.
TEST(OptionsRoad, CancelWritesNothing) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramRun run;
    ASSERT_TRUE(Start(run));
    auto* options = OpenOptions(run);
    ASSERT_EQ(run.top_screen(), "CVueOptions");
    ASSERT_NE(options, nullptr);
    auto* dial = CurrentTab<CVueOptionsDial>(run);
    ASSERT_NE(dial, nullptr);
    ASSERT_TRUE(ClickSprite(run, dial, 10339));
    EXPECT_EQ(dial->m_bSubtitles, 0);
    const fs::path hive = HiveFile(run);
    ASSERT_FALSE(hive.empty());
    const std::string before = read_all(hive);
    ASSERT_TRUE(ClickSprite(run, options, 10366));
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(read_all(hive), before);
    EXPECT_EQ(run.close(), 0);
    EXPECT_EQ(Stored("EXERCISES", "SubTitleEnable"), -1);
}

// The microphone's room ("room.wav" of $KESTROVA_MIC): a square wave of
// amplitude 328, heard through the program's recording volume 0.9 as 295:
// -40.91 dBFS, engine level 100 x (-40.91 + 18) = -2291, read as
// 32150 x 4909 / 9000 + 150 = 17686; f = 17536 x 3.11042e-5 = 0.5454, an
// orange bar of int(230 x f) = 125 pixels on the dialogue page's bar.
TEST(OptionsRoad, TheNoiseIsMeasuredFromTheMicrophone) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramOptions settings;
    settings.display_mode = "640x480x32";
    settings.prepare = [](ProgramRun& r) {
        const uint32_t rate = 11025, frames = rate * 6;
        std::string wav = "RIFF";
        auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
        u32(36 + frames * 2);
        wav += "WAVEfmt ";
        u32(16);
        u16(1);
        u16(1);
        u32(rate);
        u32(rate * 2);
        u16(2);
        u16(16);
        wav += "data";
        u32(frames * 2);
        for (uint32_t i = 0; i < frames; ++i) u16(static_cast<uint16_t>((i / 200) % 2 ? 328 : -328));
        std::ofstream(r.root() / "mic" / "room.wav", std::ios::binary) << wav;
    };
    ProgramRun run(settings);
    ASSERT_TRUE(Start(run));
    run.probe().post_command(ID_FRAME_OPTIONS);
    ASSERT_EQ(run.top_screen(), "CVueOptions");
    auto* dial = CurrentTab<CVueOptionsDial>(run);
    ASSERT_NE(dial, nullptr);
    ASSERT_NE(dial->FindButton(10360)->GetState(), CBoutonDeSprite::kDisabled);
    ASSERT_TRUE(ClickSprite(run, dial, 10360));
    ASSERT_TRUE(dial->IsMeasuring());
    EXPECT_EQ(dial->FindButton(10360)->GetState(), CBoutonDeSprite::kDisabled);
    const CRect bar = dial->m_rcBar;
    EXPECT_EQ(bar.Width(), 230);
    ASSERT_NEAR(media::recording_gain(), 0.9, 0.001);
    int orangeTicks = 0;
    for (int tick = 1; tick <= 15; ++tick) {
        ASSERT_TRUE(run.probe().advance(200));
        ASSERT_TRUE(dial->IsMeasuring()) << "tick " << tick;
        EXPECT_EQ(dial->m_nSamples, tick);
        const DWORD level = dial->m_nLevel;
        EXPECT_EQ(level, 17686u) << "tick " << tick;
        const reference::NoiseBar shown = reference::MeasureNoiseBar(bar, level);
        EXPECT_EQ(shown.fill.right - shown.fill.left, 125) << "tick " << tick;
        EXPECT_EQ(shown.colour, RGB(255, 122, 1));
        const display::RgbFrame frame = run.probe().screenshot();
        const CPoint last = ToScreen(dial, CPoint(bar.left + 124, bar.top + bar.Height() / 2));
        const CPoint past = ToScreen(dial, CPoint(bar.left + 125, bar.top + bar.Height() / 2));
        if (frame.at(last.x, last.y) == 0xFF7A01u && frame.at(past.x, past.y) != 0xFF7A01u) ++orangeTicks;
    }
    EXPECT_EQ(orangeTicks, 15) << "the bar drawn orange to 125 pixels at each sample";
    ASSERT_TRUE(run.probe().advance(200));
    EXPECT_FALSE(dial->IsMeasuring()) << "15 samples and the stopping tick";
    EXPECT_EQ(dial->m_nLevel, 0u);
    EXPECT_NE(dial->FindButton(10360)->GetState(), CBoutonDeSprite::kDisabled);
    const display::RgbFrame after = run.probe().screenshot();
    const CPoint inside = ToScreen(dial, CPoint(bar.left + 120, bar.top + bar.Height() / 2));
    EXPECT_NE(after.at(inside.x, inside.y), 0xFF7A01u) << "the bar is gone";

    // A tab change mid-way stops the measurement.
    ASSERT_TRUE(ClickSprite(run, dial, 10360));
    ASSERT_TRUE(run.probe().advance(200));
    ASSERT_TRUE(dial->IsMeasuring());
    auto* options = dynamic_cast<CVueOptions*>(run.top());
    ASSERT_TRUE(ClickSprite(run, options, 10286));
    EXPECT_FALSE(dial->IsMeasuring());
    EXPECT_NE(dial->FindButton(10360)->GetState(), CBoutonDeSprite::kDisabled);
    EXPECT_EQ(run.close(), 0);
}

// The sample root's two courses: the open one framed green, the other
// selected blue, opened behind the waiting dialog; home follows and the
// hive names the new course.
TEST(OptionsRoad, AnotherCourseIsChosenAndOpened) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramOptions settings;
    settings.display_mode = "640x480x32";
    ProgramRun run(settings);
    ASSERT_TRUE(Start(run));
    CPravettoApp* app = GetPravettoApp();
    ASSERT_NE(app, nullptr);
    const CBaseCours* opened = app->CurrentCourseFile;
    ASSERT_NE(g_pReco, nullptr) << "the engine opens the new course's databases";

    run.probe().post_command(ID_FRAME_COURSE_CHOICE);
    ASSERT_EQ(run.top_screen(), "CVueXCours");
    auto* choice = dynamic_cast<CVueXCours*>(run.top());
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->m_nTotal, 2);
    EXPECT_EQ(choice->m_nOnPage, 2);
    const int current = choice->m_nCurrent;
    ASSERT_GE(current, 0);
    const int other = 1 - current;
    EXPECT_EQ(choice->m_nSelected, current);
    EXPECT_EQ(choice->FindButton(10462)->GetState(), CBoutonDeSprite::kDisabled);
    // Opening the course already open reloads nothing and goes home.
    run.probe().post_command(10462);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(app->CurrentCourseFile, opened);

    run.probe().post_command(ID_FRAME_COURSE_CHOICE);
    choice = dynamic_cast<CVueXCours*>(run.top());
    ASSERT_NE(choice, nullptr);
    ASSERT_TRUE(ClickSprite(run, choice, 1281 + static_cast<UINT>(other)));
    EXPECT_EQ(choice->m_nSelected, other);
    EXPECT_NE(choice->FindButton(10462)->GetState(), CBoutonDeSprite::kDisabled);
    {
        CRect picture;
        choice->FindSprite(1281 + static_cast<UINT>(other))->GetRect(&picture, FALSE);
        const display::RgbFrame frame = run.probe().screenshot();
        // The frame: 6 pixels out, pen width 640 / 200 = 3 centred on it.
        const CPoint left = ToScreen(choice, CPoint(picture.left - 6, picture.CenterPoint().y));
        EXPECT_EQ(frame.at(left.x, left.y), 0x28439Eu) << "blue frame";
        const CPoint outside = ToScreen(choice, CPoint(picture.left - 9, picture.CenterPoint().y));
        EXPECT_NE(frame.at(outside.x, outside.y), 0x28439Eu);
        auto* title = dynamic_cast<CFenTexte*>(choice->GetControl(1281 + static_cast<UINT>(other)));
        ASSERT_NE(title, nullptr);
    }
    run.probe().post_command(10462);
    // The course is opened behind the waiting dialog, on its worker.
    ASSERT_TRUE(run.advance_until([&] { return run.top_screen() == "CPravettoView"; }));
    ASSERT_NE(app->m_pCurrentCourse, nullptr);
    EXPECT_EQ(std::string(app->m_pCurrentCourse->GetFolderName()), "ANG10002");
    EXPECT_NE(app->CurrentCourseFile, nullptr);
    // The databases were opened for the new course through WM_ENGINEREOPEN
    // served on this thread (a failure there says 4719 and opens nothing).
    const std::vector<UINT> ids = run.box_ids();
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 4719u), ids.end());
    EXPECT_EQ(run.close(), 0);
    EXPECT_EQ(ProgramRun::setting("MAIN", "KST_Course"), "ANG10002");
    // The tracking file gained the new course's storage.
    std::string tracking;
    for (const std::string& f : ProgramRun::files_below(run.writable()))
        if (f.ends_with("course.fup")) tracking = read_all(run.writable() / f);
    ASSERT_FALSE(tracking.empty());
    const std::string name16 = std::string("A\0N\0G\0" "1\0" "0\0" "0\0" "0\0" "2\0", 16);
    EXPECT_NE(tracking.find(name16), std::string::npos);
}

}  // namespace
}  // namespace kestrova::test

namespace kestrova::test {
namespace {

// A course folder listed beside the sample's: the second sample course's
// course file and pictures under another name.
void CopyCourse(ProgramRun& run, const std::string& name, bool withE = true) {
    const fs::path from = run.courses() / "ANG10002";
    const fs::path to = run.courses() / name;
    fs::create_directories(to / "IMAGE");
    fs::copy_file(from / "cours.qv", to / "cours.qv");
    for (const char* picture : {"L06Home.bmp", "L10Home.bmp", "E06Home.bmp", "E10Home.bmp"})
        if (withE || picture[0] == 'L') fs::copy_file(from / "IMAGE" / picture, to / "IMAGE" / picture);
}

// Seven courses make pages of six and one; the seventh stands in slot
// 10570.
TEST(CourseChoiceRoad, SevenCoursesMakeTwoPages) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramOptions settings;
    settings.prepare = [](ProgramRun& r) {
        for (const char* name : {"ANG10003", "ANG10004", "ANG10005", "ANG10006"}) CopyCourse(r, name);
        CopyCourse(r, "ANG10007", false);
    };
    ProgramRun run(settings);
    ASSERT_TRUE(Start(run));
    run.probe().post_command(ID_FRAME_COURSE_CHOICE);
    ASSERT_EQ(run.top_screen(), "CVueXCours");
    auto* choice = dynamic_cast<CVueXCours*>(run.top());
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->m_nTotal, 7);
    EXPECT_EQ(choice->m_nFirst, 0);
    EXPECT_EQ(choice->m_nOnPage, 6);
    EXPECT_EQ(choice->FindButton(10461)->GetState(), CBoutonDeSprite::kDisabled);
    EXPECT_NE(choice->FindButton(10460)->GetState(), CBoutonDeSprite::kDisabled);
    // The page buttons are named by their tooltips: the sample's screen file
    // writes no name beside them, which would stay on a screen of one page.
    EXPECT_EQ(choice->FindButton(10460)->m_nTextId, 5156u);
    EXPECT_EQ(choice->FindButton(10461)->m_nTextId, 5157u);
    run.probe().post_command(51);  // Page Down
    EXPECT_EQ(choice->m_nFirst, 6);
    EXPECT_EQ(choice->m_nOnPage, 1);
    const CRect slot = choice->GetScreenFile().GetLayoutRect(10570);
    CSprite* seventh = choice->FindSprite(1281);
    ASSERT_NE(seventh, nullptr);
    EXPECT_EQ(seventh->GetX(), slot.left);
    EXPECT_EQ(seventh->GetY(), slot.top);
    EXPECT_EQ(choice->FindSprite(1282), nullptr);
    EXPECT_EQ(choice->FindButton(10460)->GetState(), CBoutonDeSprite::kDisabled);
    EXPECT_NE(choice->FindButton(10461)->GetState(), CBoutonDeSprite::kDisabled);
    run.probe().post_command(51);
    EXPECT_EQ(choice->m_nFirst, 6) << "no page after the last";
    run.probe().post_command(50);  // Page Up
    EXPECT_EQ(choice->m_nFirst, 0);
    EXPECT_EQ(choice->m_nOnPage, 6);
    EXPECT_EQ(run.close(), 0);
}

// 19 courses in two languages: the current one's language is listed; its
// button opens a column of two; the other lists its own courses.
TEST(CourseChoiceRoad, NineteenCoursesAreListedByLanguage) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramOptions settings;
    settings.prepare = [](ProgramRun& r) {
        for (int n = 3; n <= 10; ++n) CopyCourse(r, "ANG1" + std::string(n < 10 ? "000" : "00") + std::to_string(n));
        for (int n = 1; n <= 9; ++n) CopyCourse(r, "FRA1000" + std::to_string(n));
    };
    ProgramRun run(settings);
    ASSERT_TRUE(Start(run));
    run.probe().post_command(ID_FRAME_COURSE_CHOICE);
    ASSERT_EQ(run.top_screen(), "CVueXCours");
    auto* choice = dynamic_cast<CVueXCours*>(run.top());
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->m_bLanguageList, 1);
    EXPECT_EQ(std::string(choice->m_strLanguage), "ANG");
    EXPECT_EQ(choice->m_nTotal, 10);
    ASSERT_EQ(choice->m_languageButtons.GetSize(), 2);
    EXPECT_EQ(choice->m_nSelectedLanguage, 6002u);
    ASSERT_NE(choice->FindSprite(6002), nullptr);
    EXPECT_EQ(choice->FindSprite(6001), nullptr);
    ASSERT_TRUE(ClickSprite(run, choice, 6002));
    EXPECT_EQ(choice->m_bLanguagesShown, 1);
    CSprite* french = choice->FindSprite(6001);
    CSprite* english = choice->FindSprite(6002);
    ASSERT_NE(french, nullptr);
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(french->GetX(), english->GetX());
    EXPECT_NE(french->GetY(), english->GetY()) << "a column";
    ASSERT_TRUE(ClickSprite(run, choice, 6001));
    EXPECT_EQ(choice->m_bLanguagesShown, 0);
    EXPECT_EQ(std::string(choice->m_strLanguage), "FRA");
    EXPECT_EQ(choice->m_nTotal, 9);
    EXPECT_EQ(choice->m_nCurrent, -1) << "the open course is not among them";
    EXPECT_NE(choice->FindButton(10462)->GetState(), CBoutonDeSprite::kDisabled);
    EXPECT_NE(choice->FindSprite(6001), nullptr);
    EXPECT_EQ(choice->FindSprite(6002), nullptr);
    EXPECT_EQ(run.close(), 0);
}

// Left for the statistics and back: the selection stays as it was.
TEST(CourseChoiceRoad, BackRestoresTheSelection) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramRun run;
    ASSERT_TRUE(Start(run));
    run.probe().post_command(ID_FRAME_COURSE_CHOICE);
    auto* choice = dynamic_cast<CVueXCours*>(run.top());
    ASSERT_NE(choice, nullptr);
    const int other = 1 - choice->m_nCurrent;
    ASSERT_TRUE(ClickSprite(run, choice, 1281 + static_cast<UINT>(other)));
    ASSERT_EQ(choice->m_nSelected, other);
    run.probe().post_command(ID_FRAME_STATISTICS);
    ASSERT_EQ(run.top_screen(), "CDialogueStatistiques");
    run.probe().post_command(ID_FRAME_BACK);
    ASSERT_EQ(run.top_screen(), "CVueXCours");
    choice = dynamic_cast<CVueXCours*>(run.top());
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->m_nSelected, other);
    EXPECT_NE(choice->FindButton(10462)->GetState(), CBoutonDeSprite::kDisabled);
    EXPECT_EQ(run.close(), 0);
}

// A course whose course file is damaged: 4719, no course open, home.
TEST(CourseChoiceRoad, ADamagedCourseSaysSoAndLeavesNoneOpen) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramOptions settings;
    settings.prepare = [](ProgramRun& r) {
        const fs::path file = r.courses() / "ANG10002" / "cours.qv";
        std::string bytes = read_all(file);
        bytes.resize(bytes.size() / 2);  // the header stays: the course is listed
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    };
    ProgramRun run(settings);
    ASSERT_TRUE(Start(run));
    CPravettoApp* app = GetPravettoApp();
    run.probe().post_command(ID_FRAME_COURSE_CHOICE);
    auto* choice = dynamic_cast<CVueXCours*>(run.top());
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->m_nTotal, 2);
    const int other = 1 - choice->m_nCurrent;
    ASSERT_TRUE(ClickSprite(run, choice, 1281 + static_cast<UINT>(other)));
    run.probe().post_command(10462);
    // The course is opened behind the waiting dialog, on its worker.
    ASSERT_TRUE(run.advance_until([&] { return run.top_screen() == "CPravettoView"; }));
    const std::vector<UINT> ids = run.box_ids();
    EXPECT_NE(std::find(ids.begin(), ids.end(), 4719u), ids.end());
    EXPECT_EQ(app->m_pCurrentCourse, nullptr);
    EXPECT_EQ(app->CurrentCourseFile, nullptr);
    EXPECT_EQ(run.close(), 0);
}

// A locked page leaves the volume slider usable and still writes the
// picture and word mode; a stored Volume of 14 is shown and written as 10.
TEST(OptionsRoad, ALockedPageMovesOnlyTheVolume) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramOptions settings;
    settings.prepare = [](ProgramRun&) {
        profile_write_int("Ver40\\PRO", "IsFixOptions", 1);
        profile_write_int("Ver40\\MAIN", "Volume", 14);
        profile_write_int("Ver40\\MAIN", "AdaptMixer", 1);
        profile_write_int("Ver40\\EXERCISES", "ImageWordMode", 0);
    };
    ProgramRun run(settings);
    ASSERT_TRUE(Start(run));
    auto* options = OpenOptions(run);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->m_nVolume, 10);
    auto* dial = CurrentTab<CVueOptionsDial>(run);
    ASSERT_NE(dial, nullptr);
    EXPECT_TRUE(dial->m_bLocked);
    EXPECT_EQ(dial->m_values[1], 10) << "Volume 14 shown as 10";
    EXPECT_EQ(dial->FindButton(10342)->GetState(), CBoutonDeSprite::kDisabled);
    ASSERT_TRUE(ClickSprite(run, dial, 10342));
    EXPECT_EQ(dial->m_bQcm, 0) << "locked";
    ASSERT_TRUE(ClickTrack(run, dial, 10332, -5));
    ASSERT_TRUE(ClickTrack(run, dial, 10332, -5));
    EXPECT_EQ(dial->m_values[1], 8);
    ASSERT_TRUE(ClickSprite(run, options, 10285));
    auto* reco = CurrentTab<CVueOptionsReco>(run);
    ASSERT_NE(reco, nullptr);
    EXPECT_EQ(reco->m_bImageWordMode, 1) << "ticked while locked";
    ASSERT_TRUE(ClickSprite(run, options, 10365));
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
    EXPECT_EQ(Stored("MAIN", "Volume"), 8);
    EXPECT_EQ(Stored("EXERCISES", "ImageWordMode"), 1);
    EXPECT_EQ(Stored("EXERCISES", "DialogQCMEnable"), 0);
}

// The acceptance level moved from 4 to 6 reaches the dialogue record as one
// threshold event; OK without a change sends none.
TEST(OptionsRoad, TheAcceptanceLevelReachesTheStudentRecord) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramRun run;
    ASSERT_TRUE(Start(run));
    CPravettoApp* app = GetPravettoApp();
    ASSERT_NE(app->m_pSuiviDialogue, nullptr);
    EXPECT_EQ(app->m_pSuiviDialogue->m_nLevel, 4);
    auto* options = OpenOptions(run);
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(ClickSprite(run, options, 10365));
    EXPECT_EQ(app->m_pSuiviDialogue->m_nHighestLevel, 4) << "no change, no event";
    options = OpenOptions(run);
    auto* dial = CurrentTab<CVueOptionsDial>(run);
    ASSERT_NE(dial, nullptr);
    ASSERT_TRUE(ClickTrack(run, dial, 10333, 40));
    ASSERT_TRUE(ClickTrack(run, dial, 10333, 40));
    ASSERT_TRUE(ClickSprite(run, options, 10365));
    EXPECT_EQ(app->m_pSuiviDialogue->m_nLevel, 6);
    EXPECT_EQ(app->m_pSuiviDialogue->m_nLowestLevel, 4);
    EXPECT_EQ(app->m_pSuiviDialogue->m_nHighestLevel, 6);
    EXPECT_EQ(run.close(), 0);
    EXPECT_EQ(Stored("MAIN", "AcceptLevel"), 6);
}

}  // namespace
}  // namespace kestrova::test

namespace kestrova::test {
namespace {

// The audio tab with the sample's "Default" glossary (kind 1): the crossword
// radios disabled, the second shown, CrossWordMode 1 on OK; the crossword
// size dragged past the track's end gives 11. The dialogue tab: a stored
// DialogNbFalse of 9 is shown and written as 4; the installed-driver player
// chosen as the drivers listed allow.
TEST(OptionsRoad, AudioAndDialogueTabsWriteTheirExerciseSettings) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramOptions settings;
    settings.prepare = [](ProgramRun&) { profile_write_int("Ver40\\EXERCISES", "DialogNbFalse", 9); };
    ProgramRun run(settings);
    ASSERT_TRUE(Start(run));
    auto* options = OpenOptions(run);
    ASSERT_NE(options, nullptr);
    auto* dial = CurrentTab<CVueOptionsDial>(run);
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(dial->m_nWrongAnswers, 3u) << "DialogNbFalse 9 shows 4 wrong answers";
    EXPECT_EQ(dial->FindButton(10348)->m_nVariant, 2);
    CStringArray drivers;
    EnumVideoDrivers(nullptr, &drivers);
    const BOOL installed = dial->FindButton(10341)->GetState() != CBoutonDeSprite::kDisabled;
    EXPECT_EQ(installed, drivers.GetSize() > 0);
    if (installed) {
        ASSERT_TRUE(ClickSprite(run, dial, 10341));
        EXPECT_EQ(dial->m_nVideoType, 1u);
    }

    ASSERT_TRUE(ClickSprite(run, options, 10286));
    auto* audio = CurrentTab<CVueOptionsAudioVideo>(run);
    ASSERT_NE(audio, nullptr);
    ASSERT_EQ(g_Glossaire.m_state, 1u) << "the sample's glossary is the default one";
    EXPECT_EQ(audio->FindButton(10337)->GetState(), CBoutonDeSprite::kDisabled);
    EXPECT_EQ(audio->FindButton(10338)->GetState(), CBoutonDeSprite::kDisabled);
    EXPECT_EQ(audio->FindButton(10337)->m_nVariant, 1);
    EXPECT_EQ(audio->FindButton(10338)->m_nVariant, 2);
    EXPECT_EQ(audio->m_nCrossWordMode, 1u);
    // A drag of the crossword size's thumb past the right end of its track.
    {
        CSprite* thumb = audio->FindSprite(10352);
        ASSERT_NE(thumb, nullptr);
        CRect r;
        thumb->GetRect(&r, FALSE);
        const CRect track = audio->GetScreenFile().GetLayoutRect(10330);
        const CPoint from = ToScreen(audio, r.CenterPoint());
        const CPoint to = ToScreen(audio, CPoint(track.right + 30, r.CenterPoint().y));
        auto* headless = ui::headless_display();
        ASSERT_NE(headless, nullptr);
        headless->move_mouse(from.x, from.y);
        headless->press(display::MouseButton::left, from.x, from.y);
        ASSERT_TRUE(run.probe().wait_idle());
        headless->move_mouse(to.x, to.y);
        ASSERT_TRUE(run.probe().wait_idle());
        headless->release(display::MouseButton::left, to.x, to.y);
        ASSERT_TRUE(run.probe().wait_idle());
        EXPECT_EQ(audio->m_values[0], 6);
        EXPECT_EQ(audio->m_bDragging, 0);
    }
    ASSERT_TRUE(ClickSprite(run, options, 10365));
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
    EXPECT_EQ(Stored("EXERCISES", "CrossWordMode"), 1);
    EXPECT_EQ(Stored("EXERCISES", "CrossWordDim"), 11);
    EXPECT_EQ(Stored("EXERCISES", "DialogNbFalse"), 4);
    const reference::VideoChoice expected = reference::ChooseVideoDriver(installed ? 1 : 0, "AVIVIDEO", drivers);
    EXPECT_EQ(Stored("MAIN", "VideoType"), installed ? 1 : 0);
    EXPECT_EQ(ProgramRun::setting("PRO", "VideoDriver"), std::string(expected.driver));
}

// With one course installed there is nothing to choose: home at once.
TEST(CourseChoiceRoad, OneCourseGoesHome) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    reference::RegisterOptionsClasses();
    ProgramOptions settings;
    settings.one_course = true;
    ProgramRun run(settings);
    ASSERT_TRUE(Start(run));
    run.probe().post_command(ID_FRAME_COURSE_CHOICE);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test

// A screen of this test standing in for the dialogue screen (command 3812
// opens "CDialogue" by name): the place it hands on is the test's.
namespace place_screens {
CContexte* g_place = nullptr;

class CDialogue : public CVueBase {
    DECLARE_SERIAL(CDialogue)
public:
    CDialogue() : CVueBase("Dial", IDD_SCREEN_FORM) {}
    BOOL HasTaskBar() override { return FALSE; }
    CContexte* GetContext() override { return g_place ? g_place->Clone() : nullptr; }
};
IMPLEMENT_SERIAL(CDialogue, CVueBase, 1)
}  // namespace place_screens

namespace kestrova::test {
namespace {

// The options open on the tab of the place left: none or a dialogue's gives
// the dialogues; an exercise of type 5 or 11 audio and video; type 10 the
// dialogues; another type the recognition.
TEST(OptionsRoad, TheFirstTabFollowsThePlaceLeft) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    (void)RUNTIME_CLASS(place_screens::CDialogue);
    ProgramRun run;
    ASSERT_TRUE(Start(run));
    run.probe().post_command(3812);
    ASSERT_EQ(run.top_screen(), "CDialogue");
    struct Case {
        int kind;  // 0 none, 1 a dialogue's sentence, 5 an exercise
        int type;
        int tab;
    };
    const Case cases[] = {{0, 0, 2}, {1, 0, 2}, {5, 5, 1}, {5, 11, 1}, {5, 10, 2}, {5, 1, 0}, {5, 7, 0}};
    for (const Case& c : cases) {
        CContexte place(c.kind == 1 ? DWORD{12} : DWORD{0});
        if (c.kind == 5) place.SetExercise(c.type, 1);
        place_screens::g_place = c.kind == 0 ? nullptr : &place;
        auto* options = OpenOptions(run);
        ASSERT_EQ(run.top_screen(), "CVueOptions");
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(options->GetCurrentTab(), c.tab) << "kind " << c.kind << " type " << c.type;
        ASSERT_TRUE(ClickSprite(run, options, 10366));
        ASSERT_EQ(run.top_screen(), "CDialogue") << "Cancel goes back to the place";
        place_screens::g_place = nullptr;
    }
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test

namespace kestrova::test {
namespace {

// With AcceptLevelMini 3 the acceptance stays at level 3 or above; voice
// answers and recognition switched off (the picture and word mode ticked
// with it); AdaptMixer off keeps the Volume (8, the record's own when the
// mixer is not adapted) and still sets the loudspeaker to it (both its
// volumes at 8 / 10: a gain of 0.64).
TEST(OptionsRoad, RecognitionAndVoiceAnswersOffWithTheVolumeKept) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions settings;
    settings.prepare = [](ProgramRun&) {
        profile_write_int("Ver40\\PRO", "AcceptLevelMini", 3);
        profile_write_int("Ver40\\MAIN", "AdaptMixer", 0);
        profile_write_int("Ver40\\EXERCISES", "ImageWordMode", 0);
    };
    ProgramRun run(settings);
    ASSERT_TRUE(Start(run));
    auto* options = OpenOptions(run);
    ASSERT_NE(options, nullptr);
    auto* dial = CurrentTab<CVueOptionsDial>(run);
    ASSERT_NE(dial, nullptr);
    ASSERT_TRUE(ClickSprite(run, dial, 10356));
    EXPECT_EQ(dial->m_bVoiceAnswers, 0);
    for (UINT id : {10290u, 10360u, 10355u})
        EXPECT_EQ(dial->FindButton(id)->GetState(), CBoutonDeSprite::kDisabled) << id;
    ASSERT_TRUE(ClickTrack(run, dial, 10332, -5));
    EXPECT_EQ(dial->m_values[1], 7) << "the volume moved on the page";

    ASSERT_TRUE(ClickSprite(run, options, 10285));
    auto* reco = CurrentTab<CVueOptionsReco>(run);
    ASSERT_NE(reco, nullptr);
    EXPECT_EQ(reco->m_bImageWordMode, 0);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(ClickTrack(run, reco, 10332, -5));
    EXPECT_EQ(reco->m_values[1], 2) << "never below level 3";
    ASSERT_TRUE(ClickSprite(run, reco, 10356));
    EXPECT_EQ(reco->m_bReco, 0);
    EXPECT_EQ(reco->m_bImageWordMode, 1);
    EXPECT_EQ(reco->FindButton(10294)->m_nVariant, 2);
    for (UINT id : {10290u, 10354u, 10294u})
        EXPECT_EQ(reco->FindButton(id)->GetState(), CBoutonDeSprite::kDisabled) << id;
    ASSERT_TRUE(ClickSprite(run, options, 10365));
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_NEAR(media::playback_gain(), 0.64, 0.001);
    EXPECT_EQ(run.close(), 0);
    EXPECT_EQ(Stored("EXERCISES", "DialogMode"), 1);
    EXPECT_EQ(Stored("MAIN", "RecoEnable"), 0);
    EXPECT_EQ(Stored("EXERCISES", "ImageWordMode"), 1);
    EXPECT_EQ(Stored("MAIN", "AcceptLevel"), 3);
    EXPECT_EQ(Stored("MAIN", "Volume"), 8);
}

}  // namespace
}  // namespace kestrova::test
