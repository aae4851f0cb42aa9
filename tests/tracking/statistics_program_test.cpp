// The statistics screen in the whole program: opened from home by its
// frame command, drawn from the course's "Synth" under the title strip,
// reset, then home again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

#include "core/config/settings.h"
#include "core/course/exercise_catalogue.h"
#include "core/storage/storage_stack.h"

#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"
#include "tests/support/step_report.h"
#include "tracking/statistics.h"
#include "tracking/tracking_register.h"

namespace kestrova::test {
namespace {

constexpr UINT kCommandStatistics = 3794;
constexpr UINT kCommandHome = 3785;

struct Rgb {
    int r, g, b;
};
Rgb rgb(uint32_t c) { return {static_cast<int>(c >> 16 & 255), static_cast<int>(c >> 8 & 255), static_cast<int>(c & 255)}; }
bool near(Rgb c, Rgb want) { return std::abs(c.r - want.r) + std::abs(c.g - want.g) + std::abs(c.b - want.b) < 60; }
bool is_white(Rgb c) { return c.r > 235 && c.g > 235 && c.b > 235; }
bool is_dark(Rgb c) { return c.r < 90 && c.g < 90 && c.b < 90; }

// Whether a part of the page holds a pixel that passes `test`.
template <class Test>
bool has(const display::RgbFrame& f, int left, int top, int right, int bottom, Test test) {
    return HasInk(f, RECT{left, top, right, bottom}, [&](uint32_t c) { return test(rgb(c)); });
}

// The sample's "Synth" at 640 x 480, below the title strip (the "Titre"
// texts end at row 36): headers 3146-3149 in rows 44-68, 140 wide from 40;
// bars 24 wide every 46 pixels from x 32, their pictures from row 92 to
// 330, the labels in rows 334-364; the legend's texts right-aligned in
// (30, 376, 150, 430), each third beside its box at x 156-172.
constexpr int kBarLeft = 32, kBarStep = 46;

TEST(StatisticsInTheProgram, OpensFromHomeLaidOutUnderTheTitleResetsAndGoesHomeAgain) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    tracking::RegisterTrackingClasses();  // as the program's entry does
    g_bResultsReset = 0;
    ProgramRun run;
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_EQ(run.top_screen(), "CPravettoView");

    run.probe().post_command(kCommandStatistics);
    ASSERT_EQ(run.top_screen(), "CDialogueStatistiques");
    const auto shot = run.probe().screenshot();

    // Every header's white text lies below the title strip (it used to be
    // drawn across the strip's texts), and nothing is written between.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(has(shot, 40 + 140 * i, 44, 180 + 140 * i, 68, is_white)) << "header " << i;
    EXPECT_FALSE(has(shot, 40, 37, 600, 43, is_white));

    // A fresh student: every bar shows its picture in the grey-blue of the
    // legend's "not done" and no coloured part; the panel around it is
    // lighter.
    const Rgb greyBlue{138, 142, 180};
    for (int i = 0; i < 13; ++i) {
        const int x = kBarLeft + kBarStep * i;
        EXPECT_TRUE(near(rgb(shot.at(x + 12, 300)), greyBlue)) << "bar " << i;
        EXPECT_TRUE(near(rgb(shot.at(x + 12, 120)), greyBlue)) << "bar " << i;
        EXPECT_FALSE(near(rgb(shot.at(x + 1, 300)), greyBlue)) << "bar " << i;
    }
    // The labels keep apart: between two bars' middles some column of the
    // label rows holds no letter.
    for (int i = 0; i + 1 < 13; ++i) {
        const int from = kBarLeft + kBarStep * i + 12, to = from + kBarStep;
        bool gap = false;
        for (int x = from; x < to && !gap; ++x) gap = !has(shot, x, 334, x + 1, 372, is_dark);
        EXPECT_TRUE(gap) << "labels " << i << " and " << i + 1 << " touch";
    }
    // The legend: each box in its colour, its text ending just left of it.
    const Rgb boxes[] = {greyBlue, {255, 0, 0}, {7, 161, 7}};
    for (int k = 0; k < 3; ++k) {
        const int top = 376 + 18 * k;
        EXPECT_TRUE(near(rgb(shot.at(164, top + 9)), boxes[k])) << "legend " << k;
        EXPECT_TRUE(has(shot, 130, top, 151, top + 18, is_dark)) << "legend " << k;
        EXPECT_FALSE(has(shot, 30, top, 80, top + 18, is_dark)) << "legend " << k;
    }
    // The score and its label (3155, 3154) in the bars' green, on a ground
    // that lets it read; every text of the screen reads.
    EXPECT_TRUE(has(shot, 380, 376, 480, 426, [&](Rgb c) { return near(c, boxes[2]); })) << "the score's label";
    EXPECT_TRUE(has(shot, 488, 376, 600, 426, [&](Rgb c) { return near(c, boxes[2]); })) << "the score";
    EXPECT_EQ(UnreadableTexts(run), "");
    EXPECT_EQ(UnreadableTexts(run, true), "");

    run.probe().post_command(CDialogueStatistiques::kCommandReset);
    EXPECT_EQ(run.top_screen(), "CDialogueStatistiques");
    EXPECT_EQ(g_bResultsReset, 1);

    run.probe().post_command(kCommandHome);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
    g_bResultsReset = 0;
}

// Each bar's label stays inside its column (46 pixels, centred on its bar):
// no letter in the three columns of pixels where two columns meet, in
// either interface language ("Pictures" ran into "Crossword").
class StatisticsLabels : public ::testing::TestWithParam<const char*> {};

TEST_P(StatisticsLabels, StayInsideTheirColumns) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    tracking::RegisterTrackingClasses();
    ProgramRun run(InInterfaceLanguage(GetParam()));
    ASSERT_EQ(StartOnScreen(run, kCommandStatistics), "CDialogueStatistiques");
    const auto shot = run.probe().screenshot();
    for (int i = 0; i + 1 < 13; ++i) {
        const int meet = kBarLeft + kBarStep * i + 12 + kBarStep / 2;
        EXPECT_FALSE(has(shot, meet - 1, 334, meet + 2, 372, is_dark))
            << "labels " << i << " and " << i + 1 << " meet at x " << meet;
    }
    EXPECT_EQ(run.close(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, StatisticsLabels, ::testing::Values("ANG", "FRA"),
                         [](const auto& info) { return std::string(info.param); });

namespace sfs = std::filesystem;

std::string stream_bytes(IStorage* storage, const CString& name) {
    CStream s;
    s.OpenStream(storage, name, FALSE);
    std::string bytes(static_cast<size_t>(s.GetLength()), '\0');
    if (!bytes.empty()) s.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    s.Close();
    return bytes;
}

sfs::path student_file(const ProgramRun& run) {
    for (const std::string& f : ProgramRun::files_below(run.writable() / "Tracking"))
        if (f.ends_with("course.fup")) return run.writable() / "Tracking" / f;
    return {};
}

// The three record streams of the course's storage in the student's file.
std::map<std::string, std::string> course_streams(const sfs::path& file) {
    std::map<std::string, std::string> out;
    StorageStack root;
    if (!root.OpenFile(CString(file.string().c_str()), FALSE, FALSE, FALSE)) return out;
    StorageStack course;
    if (!course.OpenStorageOf(root, "ANG10001", FALSE, FALSE)) return out;
    for (const char* name : {"Exercices", "Dialogue", "Prononciation"}) out[name] = stream_bytes(course.GetTop(), name);
    return out;
}

std::string hex(const std::string& b) {
    std::string out;
    char t[4];
    for (unsigned char c : b) {
        std::snprintf(t, sizeof t, "%02X ", c);
        out += t;
    }
    return out;
}

TEST(StatisticsInTheProgram, ShowsTheSavedProgressAndAResetEmptiesTheStudentsRecords) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    tracking::RegisterTrackingClasses();
    g_bResultsReset = 0;
    // What the student's progress holds, as the course's catalogue made it:
    // per type, each record's number of result entries; and the dictation's
    // number of sentences.
    std::vector<std::vector<int>> entries;
    std::vector<uint32_t> currents;
    int sentences = 0;
    ProgramOptions options;
    options.prepare = [&](ProgramRun& r) {
        // An earlier session makes the student; then of the dictation's
        // sentences one is solved and one shown, written by the catalogue's
        // own save.
        std::string report;
        ASSERT_EQ(r.run_real_program(app::demo_tour_steps(), &report), 0) << report;
        const sfs::path file = student_file(r);
        ASSERT_FALSE(file.empty());
        CListeExercice catalogue;
        ASSERT_TRUE(catalogue.Load(CString((r.courses() / "ANG10001" / "EXERCICE" / "EXERCICE.INI").string().c_str())));
        StorageStack root;
        ASSERT_TRUE(root.OpenFile(CString(file.string().c_str()), TRUE, FALSE, TRUE));
        StorageStack course;
        ASSERT_TRUE(course.OpenStorageOf(root, "ANG10001", TRUE, FALSE));
        try {
            CStream in;
            in.OpenStream(course.GetTop(), "Exercices", FALSE);
            catalogue.LoadProgress(&in, FALSE);
            in.Close();
        } catch (CException* e) {
            char text[512] = {};
            e->GetErrorMessage(text, sizeof text);
            e->Delete();
            FAIL() << "progress: " << text;
        }
        for (const ExoTypeEntry& type : catalogue.Group(FALSE)) {
            currents.push_back(type.current);
            entries.emplace_back();
            for (const ExoRecord& record : type.records) entries.back().push_back(static_cast<int>(record.results.size()));
        }
        auto& dictation = catalogue.Group(FALSE)[4].records[0].results;
        // One sentence solved, one shown and at least one left untried.
        ASSERT_GE(dictation.size(), 3u);
        sentences = static_cast<int>(dictation.size());
        dictation[0].state = dictation[0].highest = 6;
        dictation[1].state = dictation[1].highest = 5;
        course.DestroyElement("Exercices");
        CStream out;
        out.CreateStream(course.GetTop(), "Exercices");
        catalogue.SaveProgress(&out, FALSE);
        out.Close();
        course.CloseAll();
        ASSERT_TRUE(root.Commit(FALSE));
        root.CloseAll();
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_GE(sentences, 3);
    ASSERT_EQ(entries.size(), 11u);
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_EQ(run.top_screen(), "CPravettoView");
    run.probe().post_command(kCommandStatistics);
    ASSERT_EQ(run.top_screen(), "CDialogueStatistiques");
    // The dictation's bar (3136, the fifth: 24 wide at x 216, its picture
    // from 92 to 330, 238 high): green in its bottom share of one sentence,
    // red in the next share, grey-blue above. Each part is looked at near
    // both its ends, 3 pixels in.
    const Rgb green{7, 161, 7}, red{255, 0, 0}, greyBlue{138, 142, 180};
    const int top = 92, bottom = 330;
    const int share = (bottom - top) / sentences;
    const int solvedTop = bottom - share, shownTop = bottom - 2 * share;
    auto shot = run.probe().screenshot();
    const int x = kBarLeft + kBarStep * 4 + 12;
    EXPECT_TRUE(near(rgb(shot.at(x, bottom - 3)), green));
    EXPECT_TRUE(near(rgb(shot.at(x, solvedTop + 3)), green));
    EXPECT_TRUE(near(rgb(shot.at(x, solvedTop - 3)), red));
    EXPECT_TRUE(near(rgb(shot.at(x, shownTop + 3)), red));
    EXPECT_TRUE(near(rgb(shot.at(x, shownTop - 3)), greyBlue));
    EXPECT_TRUE(near(rgb(shot.at(x, top + 3)), greyBlue));
    EXPECT_TRUE(near(rgb(shot.at(x - 11, 300)), {230, 240, 255}));  // white in the picture: the panel

    run.probe().post_command(CDialogueStatistiques::kCommandReset);
    ASSERT_EQ(run.top_screen(), "CDialogueStatistiques");
    shot = run.probe().screenshot();
    EXPECT_TRUE(near(rgb(shot.at(x, bottom - 3)), greyBlue));
    EXPECT_TRUE(near(rgb(shot.at(x, solvedTop - 3)), greyBlue));
    run.probe().post_command(kCommandHome);
    EXPECT_EQ(run.close(), 0);
    g_bResultsReset = 0;

    // Saved at the end, the emptied records, by hand. Little-endian u32s;
    // a time span is its status (0, valid) and a double (0.0): 12 bytes.
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const std::string zeroSpan(12, '\0');
    // The progress: 11 types, each its current exercise (0), its time and
    // its records; a record is its entry count, its best score (float 0),
    // the count again and each entry's state and highest state (1, 1:
    // untried). The records and their entries are those the student had
    // (the dictation's one entry per sentence; types 6 and 8 a record
    // without entries), but the crossword (11) keeps none after a reset.
    // The types the course offers start again at their first exercise; the
    // pronunciation rules (10), not offered, keep their current one. Then
    // the video tally: 0 right, the course's 11 questions, 0 answered, no
    // time.
    entries[10] = {0};
    std::string progress = u32(11);
    for (size_t t = 0; t < entries.size(); ++t) {
        const auto& records = entries[t];
        progress += u32(t == 9 ? currents.at(t) : 0) + zeroSpan + u32(static_cast<uint32_t>(records.size()));
        for (int n : records) {
            progress += u32(n) + u32(0) + u32(n);
            for (int k = 0; k < n; ++k) progress += std::string("\x01\x01", 2);
        }
    }
    progress += u32(0) + u32(11) + u32(0) + zeroSpan;
    // The spoken records: the course's counts (15 questions; the glossary's
    // words, 28 bytes a record, and 39 sentences) and two empty sets
    // (status, time, count: 16 zeros).
    const std::string emptySet(16, '\0');
    const auto words = static_cast<uint32_t>(sfs::file_size(run.courses() / "ANG10001" / "Glossary" / "Default.mot") / 28);
    ASSERT_GT(words, 0u);
    const auto streams = course_streams(student_file(run));
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_EQ(hex(streams.at("Exercices")), hex(progress));
    EXPECT_EQ(hex(streams.at("Dialogue")), hex(u32(15) + emptySet + emptySet));
    EXPECT_EQ(hex(streams.at("Prononciation")), hex(u32(words) + u32(39) + emptySet + emptySet));
}

}  // namespace
}  // namespace kestrova::test
