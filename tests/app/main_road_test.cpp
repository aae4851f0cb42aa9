// The main road of the whole program: start, the student's name, home,
// credits, Back, credits, Home, close; what it shows and what it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <cstring>
#include <set>

#include "app/main_frame.h"
#include "core/storage/storage_stack.h"
#include "platform/ui/display.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};
Rgb rgb(uint32_t c) { return {static_cast<int>(c >> 16 & 255), static_cast<int>(c >> 8 & 255), static_cast<int>(c & 255)}; }
bool is_grey(Rgb c) { return std::abs(c.r - c.g) < 10 && std::abs(c.g - c.b) < 10; }
// The face of the course-choice button, #8cb4e6.
bool is_choice_blue(Rgb c) { return c.b > c.r + 50 && c.b > 180; }

// A point of the course-choice button's face (the button is at (56, 180),
// 96x56, its globe centred at (48, 28)): left of the globe, off the edge.
constexpr int kChoiceX = 66, kChoiceY = 208;
// "Create a new student under this name?"
constexpr UINT kNewStudentQuestion = 4793;

TEST(MainRoad, HomeCreditsBackAndHomeLeaveTheirFiles) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    // Two usable courses: the course-choice button keeps its own look.
    EXPECT_TRUE(is_choice_blue(rgb(run.probe().screenshot().at(kChoiceX, kChoiceY))));

    run.probe().post_command(kCommandCredits);
    EXPECT_EQ(run.top_screen(), "CVueCredit");
    // The home screen was kept: class description, schema 1, its name.
    const std::string undo = read_all(run.writable() / "undo.000");
    ASSERT_GE(undo.size(), 19u);
    EXPECT_EQ(undo.substr(0, 6), std::string("\xFF\xFF\x01\x00\x0D\x00", 6));
    EXPECT_EQ(undo.substr(6, 13), "CPravettoView");

    run.probe().post_command(ID_FRAME_BACK);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_FALSE(fs::exists(run.writable() / "undo.000"));

    run.probe().post_command(kCommandCredits);
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_FALSE(fs::exists(run.writable() / "undo.000"));

    EXPECT_EQ(run.close(), 0);
    // The one question of the run: a new student is made for the name.
    ASSERT_EQ(run.boxes().size(), 1u);
    EXPECT_EQ(run.box_ids(), std::vector<UINT>{kNewStudentQuestion}) << run.boxes().front().text;
    EXPECT_FALSE(fs::exists(run.writable() / "MIXER.SER"));
    EXPECT_TRUE(fs::exists(run.writable() / "Serie.SER"));
    // The language library chosen, the student's language and the course
    // last opened, under the root's Id.
    EXPECT_EQ(ProgramRun::setting("MAIN", "LanguageLAN"), "ANG40.LAN");
    EXPECT_EQ(ProgramRun::setting("MAIN", "StudentLang"), "ANG");
    EXPECT_EQ(ProgramRun::setting("MAIN", "KST_Course"), "ANG10001");
    // The student list and the student's tracking file with the course's
    // storage, saved at the end.
    const std::vector<std::string> tracking = ProgramRun::files_below(run.writable() / "Tracking");
    EXPECT_NE(std::find(tracking.begin(), tracking.end(), "LISTE.TXT"), tracking.end());
    auto file = std::find_if(tracking.begin(), tracking.end(),
                             [](const std::string& f) { return f.ends_with("/course.fup"); });
    ASSERT_NE(file, tracking.end());
    const std::string fup = read_all(run.writable() / "Tracking" / *file);
    EXPECT_EQ(fup.substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    EXPECT_NE(fup.find(std::string("A\0N\0G\0" "1\0" "0\0" "0\0" "0\0" "1\0", 16)), std::string::npos);
    EXPECT_NE(fup.find(std::string("T\0i\0t\0r\0e\0", 10)), std::string::npos);
    // The course's exercise progress was saved with the catalogue still
    // there (it used to be detached first, and the stream left empty): its
    // eleven types.
    StorageStack root, course;
    ASSERT_TRUE(root.OpenFile(CString((run.writable() / "Tracking" / *file).string().c_str()), FALSE, FALSE, FALSE));
    ASSERT_TRUE(course.OpenStorageOf(root, "ANG10001", FALSE, FALSE));
    CStream progress;
    progress.OpenStream(course.GetTop(), "Exercices", FALSE);
    char types[4] = {};
    EXPECT_EQ(progress.Read(types, 4), 4u);
    EXPECT_EQ(std::string(types, 4), std::string("\x0B\0\0\0", 4));
    progress.Close();
}

TEST(MainRoad, TraceSwitchWritesTheSessionAndTheFlags) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.arguments = {"-trace_out"};
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    EXPECT_EQ(run.close(), 0);
    const std::string trace = read_all(run.writable() / "TRACE.OUT");
    EXPECT_EQ(trace.rfind("\n\nNouvelle session\n", 0), 0u) << trace;
    EXPECT_NE(trace.find("Flags: test:0  test_reco:0  wait_in:0  wait_out:0  keep_res:0\n"), std::string::npos);
}

// Credits are drawn in two colours: headings RGB(70, 70, 140), lines
// RGB(255, 120, 20), 20 pixels a line, scrolling in the area (120, 140, 520,
// 400). The sample's credits start with a heading and a line, then an empty
// line and a heading.
bool band_has(const display::RgbFrame& f, int top, int bottom, bool heading) {
    for (int y = std::max(top, 142); y < std::min(bottom, 398); ++y)
        for (int x = 130; x < 510; ++x) {
            const Rgb c = rgb(f.at(x, y));
            const bool blue = c.b > c.r + 40 && c.r < 120;
            const bool orange = c.r > 220 && c.g > 80 && c.g < 160 && c.b < 70;
            if (heading ? blue : orange) return true;
        }
    return false;
}

TEST(MainRoad, CreditsRiseOnePixelEvery50MsAndStartAgainOnceGone) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_EQ(StartOnScreen(run, kCommandCredits), "CVueCredit");
    struct Step {
        unsigned advance;  // ms since the step before
        int top;           // the credits' top: 400 - elapsed / 50 in this pass
    };
    // The pass ends once the top lies above 140 - 20 x lines: then a new
    // one starts from the bottom, where the area's clip hides it.
    std::ifstream credits(run.courses() / "Cred_ANG.txt");
    int lines = 0;
    for (std::string line; std::getline(credits, line);) ++lines;
    ASSERT_EQ(lines, 8);
    const unsigned end = static_cast<unsigned>(400 - (140 - 20 * lines) + 1) * 50;  // 21050 ms
    const Step steps[] = {{2000, 360}, {4000, 280}, {end - 6000 - 50, 400 - static_cast<int>((end - 50) / 50)}, {50, 400}, {1000, 380}};
    for (const Step& s : steps) {
        ASSERT_TRUE(run.probe().advance(s.advance));
        const display::RgbFrame f = run.probe().screenshot();
        EXPECT_EQ(band_has(f, s.top, s.top + 20, true), s.top + 10 < 400 && s.top + 10 > 140) << s.top;
        EXPECT_EQ(band_has(f, s.top + 20, s.top + 40, false), s.top + 30 < 400 && s.top + 30 > 140) << s.top;
        EXPECT_FALSE(band_has(f, s.top - 40, s.top, true)) << s.top;
        EXPECT_FALSE(band_has(f, s.top + 40, s.top + 80, false)) << s.top;
    }
    EXPECT_EQ(run.close(), 0);
}

TEST(MainRoad, CreditsStandStillWhileTheProgramIsNotTheActiveApplication) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    ASSERT_EQ(StartOnScreen(run, kCommandCredits), "CVueCredit");
    auto heading_at = [&](int top) {
        const display::RgbFrame f = run.probe().screenshot();
        return band_has(f, top, top + 20, true) && !band_has(f, top - 40, top, true);
    };
    ASSERT_TRUE(run.probe().advance(2000));
    EXPECT_TRUE(heading_at(360));
    // The backend's window loses the focus: the frame deactivates the
    // credits, whose timer stops; the clock goes on without them.
    ASSERT_NE(ui::headless_display(), nullptr);
    ui::headless_display()->set_focus(false);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_TRUE(run.probe().advance(4000));
    EXPECT_TRUE(heading_at(360));
    // Back in front: activated again, they start over from the bottom.
    ui::headless_display()->set_focus(true);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_TRUE(run.probe().advance(1000));
    EXPECT_TRUE(heading_at(380));
    EXPECT_EQ(run.close(), 0);
}

TEST(MainRoad, TheDayJournalHoldsTheCourseStartAndTheThresholdWithTheirStamps) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    setenv("TZ", "UTC", 1);
    tzset();
    ProgramRun run;  // the seeded hive: PRO TrackingMode 2 (the journal kept)
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name());
    EXPECT_EQ(run.close(), 0);
    fs::path file;
    for (const std::string& f : ProgramRun::files_below(run.writable() / "Tracking"))
        if (f.ends_with("course.fup")) file = run.writable() / "Tracking" / f;
    ASSERT_FALSE(file.empty());
    // The program clock starts at 1 700 000 000 s (14 November 2023,
    // 22:13:20 UTC): the day's storage is "20231114".
    StorageStack root, course, suivi, day;
    ASSERT_TRUE(root.OpenFile(CString(file.string().c_str()), FALSE, FALSE, FALSE));
    ASSERT_TRUE(course.OpenStorageOf(root, "ANG10001", FALSE, FALSE));
    ASSERT_TRUE(suivi.OpenStorageOf(course, "Suivi", FALSE, FALSE));
    ASSERT_TRUE(day.OpenStorageOf(suivi, "20231114", FALSE, FALSE));
    CStream journal;
    journal.OpenStream(day.GetTop(), "Suivi", FALSE);
    std::string bytes(static_cast<size_t>(journal.GetLength()), '\0');
    if (!bytes.empty()) journal.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    journal.Close();
    // Each event: its code, its stamp (a date-time's status, 0 valid, and
    // its days since 30 December 1899 as a double), its fields. Both came
    // two seconds into the run, once start-up's waits on the program clock
    // were over: 25569 + (1 700 000 000 + 2) / 86400 days. The course start
    // (30) has no field; the threshold (20) carries the acceptance level, 4.
    // The course's saving at the end (31) is never journalled.
    const double days = 25569.0 + (1'700'000'000.0 + 2.0) / 86400.0;
    char stamp[12] = {};
    std::memcpy(stamp + 4, &days, 8);
    const std::string at(stamp, 12);
    EXPECT_EQ(bytes, "\x1E" + at + "\x14" + at + "\x04");
}

TEST(MainRoad, OneCourseTurnsTheCourseChoiceButtonOff) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramOptions options;
    options.one_course = true;
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_TRUE(is_grey(rgb(run.probe().screenshot().at(kChoiceX, kChoiceY))));
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
