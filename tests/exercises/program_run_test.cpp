// The exercise screen in the running program: from the home screen through
// the frame's command, a tab change, the Next exercise key, and a clean end;
// the ordering exercise answered by voice with the scripted speech engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/main_frame.h"
#include "exercises/association.h"
#include "exercises/exercise_screen.h"
#include "exercises/ordering.h"
#include "core/storage/storage_stack.h"
#include "platform/afx/wnd.h"
#include "platform/base/ole_date_time.h"
#include "platform/speech/asr_api.h"
#include "tests/exercises/support/exercise_road.h"
#include "tests/support/program_driver.h"
#include "tests/support/scripted_said.h"

namespace kestrova::test {
namespace {

// An archived string as the tracking file holds it: a length byte, then
// its characters in code page 1252.
std::string Archived(const std::string& text) { return static_cast<char>(text.size()) + text; }
std::string Count(uint32_t n) { return std::string{static_cast<char>(n), 0, 0, 0}; }
std::string Strings(const std::vector<std::string>& texts) {
    std::string out = Count(static_cast<uint32_t>(texts.size()));
    for (const std::string& t : texts) out += Archived(t);
    return out;
}

// Recognition off, the student's records, journal and day copies kept.
ProgramOptions TrackedWithoutVoice() {
    ProgramOptions options = OneCourseWithoutVoice();
    options.prepare = [prepare = options.prepare](ProgramRun& r) {
        prepare(r);
        ProgramRun::write_setting_int("PRO", "TrackingMode", 2);
    };
    return options;
}

// The student's tracking file of the sample course opened down to its
// "Suivi" storage, read only.
bool OpenSuivi(ProgramRun& run, StorageStack& root, StorageStack& course, StorageStack& suivi) {
    std::filesystem::path file;
    for (const std::string& f : ProgramRun::files_below(run.writable() / "Tracking"))
        if (f.ends_with("course.fup")) file = run.writable() / "Tracking" / f;
    return !file.empty() && root.OpenFile(CString(file.string().c_str()), FALSE, FALSE, FALSE) &&
           course.OpenStorageOf(root, "ANG10001", FALSE, FALSE) && suivi.OpenStorageOf(course, "Suivi", FALSE, FALSE);
}

// The bytes of a stream of a storage.
std::string StreamBytes(IStorage* storage, const char* name) {
    CStream s;
    s.OpenStream(storage, name, FALSE);
    std::string b(static_cast<size_t>(s.GetLength()), '\0');
    if (!b.empty()) s.Read(b.data(), static_cast<UINT>(b.size()));
    s.Close();
    return b;
}

TEST(ExercisesInTheProgram, FromHomeToTheExerciseScreenAndBack) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    // The class the frame makes by name is in this program.
    ASSERT_NE(RUNTIME_CLASS(CExercice), nullptr);
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) {
        ProgramRun::write_setting_int("MAIN", "RecoEnable", 0);
        ProgramRun::write_setting_int("PRO", "TrackingMode", 2);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    EXPECT_EQ(run.top_screen(), "CPravettoView");

    run.probe().post_command(ID_FRAME_EXERCISES);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(run.top_screen(), "CExercice");
    run.probe().post_command(3799);  // the ordering tab
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(run.top_screen(), "CExercice");
    EXPECT_TRUE(run.probe().press_key(VK_NEXT));
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(run.top_screen(), "CExercice");

    run.probe().post_command(ID_FRAME_HOME);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
    // Nothing went wrong on the way: the one question is the new student's.
    EXPECT_EQ(run.box_ids(), std::vector<UINT>{4793});

    // The student's tracking file holds the content record of an exercise
    // of the types shown ("Exercice01" below "Suivi").
    std::string fup;
    for (const std::string& f : ProgramRun::files_below(run.writable() / "Tracking"))
        if (f.ends_with("/course.fup")) {
            std::ifstream in(run.writable() / "Tracking" / f, std::ios::binary);
            fup.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    ASSERT_FALSE(fup.empty());
    EXPECT_NE(fup.find(std::string("E\0x\0e\0r\0c\0i\0c\0e\0" "0\0" "1\0", 20)), std::string::npos);
}

TEST(ExercisesInTheProgram, TheOrderingAnsweredByVoicePartByPartThenWhole) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    setenv("KESTROVA_ASR", "scripted", 1);
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) {
        ProgramRun::write_setting_int("MAIN", "RecoEnable", 1);
        ProgramRun::write_setting_int("PRO", "TrackingMode", 2);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_TRUE(speech::is_scripted());
    // The phrases of "type2.001" are named by the digits of the parts said,
    // in the file's numbering ("A cup of tea," 1, "with milk," 2, "please."
    // 3): 2, 1 and 3 one by one make a full, wrong row; the whole sentence
    // then empties the row and solves.
    run.probe().post_command(ID_FRAME_EXERCISES);
    ASSERT_EQ(run.top_screen(), "CExercice");
    run.probe().post_command(3799);  // the ordering tab
    ASSERT_TRUE(run.probe().wait_idle());
    CType2* ordering = CurrentExercise<CType2>(run);
    ASSERT_NE(ordering, nullptr);
    // With recognition on, the catalogue takes the exercise answered by voice.
    EXPECT_TRUE(ordering->GetExercisePath().Right(9).CompareNoCase("Type2.001") == 0)
        << ordering->GetExercisePath().str();
    const std::vector<int> order = ordering->Order();
    ASSERT_EQ(order.size(), 3u);
    auto until = [&](auto done) {
        for (int t = 0; t < 30000 && !done(); t += 100) {
            if (!run.probe().advance(100)) return false;
            ordering = CurrentExercise<CType2>(run);
            if (!ordering) return false;
        }
        return done();
    };
    // One part said at a time, each heard before the next is said.
    size_t heard = 0;
    for (const char* said : {"2", "1", "3"}) {
        speech::script_outcome(Said(said));
        ++heard;
        ASSERT_TRUE(until([&] { return ordering->Zones().Selection().size() == heard; }))
            << said << ": " << ordering->Zones().Selection().size() << " parts, state " << int(ordering->GetState());
    }
    ASSERT_TRUE(until([&] { return ordering->GetChecks() == 1; }));
    EXPECT_EQ(ordering->Zones().Selection(), (std::vector<int>{order[1], order[0], order[2]}));
    EXPECT_EQ(ordering->GetState(), 3);
    speech::script_outcome(Said("123"));
    ASSERT_TRUE(until([&] { return ordering->GetState() == 6; }));
    EXPECT_EQ(ordering->GetChecks(), 1);  // solved by completion: no second check
    EXPECT_EQ(ordering->Zones().Selection(), (std::vector<int>{order[0], order[1], order[2]}));
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
    EXPECT_EQ(run.box_ids(), std::vector<UINT>{4793});  // the new student's question alone

    // The student's tracking file, read with the compound-file layer.
    StorageStack root, course, suivi;
    ASSERT_TRUE(OpenSuivi(run, root, course, suivi));
    const auto bytes = StreamBytes;
    // "Exercice02": the exercise's number (a byte, 1), then its PART texts
    // and its RECOPART texts, each list a u32 count and strings of a length
    // byte and their characters.
    const std::string parts = std::string("\x03\0\0\0", 4) + "\x0D" "A cup of tea," "\x0A" "with milk," "\x07" "please.";
    EXPECT_EQ(bytes(suivi.GetTop(), "Exercice02"), "\x01" + parts + parts);
    // The course's progress, saved at the end. Type 1 comes first (the tab
    // shown on entry: 48 bytes of current, time, count and two records);
    // then type 2: its current exercise (the first, 0), its time spent (12
    // bytes the clock decides), and its two records, each an entry count,
    // the best score (a float), the count again and each entry's state and
    // highest state. The first is solved (6, 6) with the score 1.0 x F1,
    // F1 = 1 + level 1 (by voice) / (n - 1 = 1) = 2, timing being off; the
    // second is untried (1, 1).
    const std::string progress = bytes(course.GetTop(), "Exercices");
    ASSERT_GE(progress.size(), 52u + 20u + 28u);
    EXPECT_EQ(progress.substr(0, 4), std::string("\x0B\0\0\0", 4));
    EXPECT_EQ(progress.substr(52, 4), std::string(4, '\0'));
    const std::string records = std::string("\x02\0\0\0", 4) +
                                std::string("\x01\0\0\0" "\0\0\0\x40" "\x01\0\0\0" "\x06\x06", 14) +
                                std::string("\x01\0\0\0" "\0\0\0\0" "\x01\0\0\0" "\x01\x01", 14);
    EXPECT_EQ(progress.substr(52 + 16, records.size()), records);
}

// The content records of the association and the label placing, written
// when each is first shown: the "Suivi" streams "Exercice01" and
// "Exercice03" laid out by hand from the sample's exercise files.
TEST(ExercisesInTheProgram, TheTrackingFileKeepsTheAssociationAndLabelPlacingAsShown) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(TrackedWithoutVoice());
    ASSERT_TRUE(StartOnExerciseTab(run, 3798));
    auto* one = CurrentExercise<CType1>(run);
    ASSERT_NE(one, nullptr);
    // The catalogue goes on from the first exercise of a new student's
    // course: Type1.002, the opposites, SRC1..12 and DEST1..12. The right
    // column is shown shuffled; each position's byte is the file number
    // (from 0) of the text shown there.
    ASSERT_EQ(one->GetExercisePath().Right(9), CString("Type1.002"));
    const std::vector<std::string> src = {"hot",  "big",  "old",   "open",  "early", "fast",
                                          "full", "up",   "light", "happy", "cheap", "first"};
    const std::vector<std::string> dest = {"cold",  "small", "new",  "closed", "late",      "slow",
                                           "empty", "down",  "dark", "sad",    "expensive", "last"};
    std::vector<std::string> right;
    std::string partners = Count(12);
    for (const CMembreAssociation& m : one->Right()) {
        right.emplace_back(m.m_strText.GetString());
        const auto at = std::find(dest.begin(), dest.end(), right.back());
        ASSERT_NE(at, dest.end()) << right.back();
        partners += static_cast<char>(at - dest.begin());
    }
    ASSERT_EQ(right.size(), 12u);
    run.probe().post_command(3800);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_NE(CurrentExercise<CType3>(run), nullptr);
    run.probe().post_command(ID_FRAME_HOME);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(run.close(), 0);

    StorageStack root, course, suivi;
    ASSERT_TRUE(OpenSuivi(run, root, course, suivi));
    const auto bytes = [&](const char* name) { return StreamBytes(suivi.GetTop(), name); };
    // The exercise number, the left texts in file order, the right texts
    // as shown, the partner bytes.
    EXPECT_EQ(bytes("Exercice01"),
              "\x02" + Strings(src) + Strings(right) + partners);
    // Type3.001: the number, its TEXT lines as the file has them, its PART
    // labels in file order.
    EXPECT_EQ(bytes("Exercice03"), "\x01" +
                                       Strings({"A return _ticket to _London, please.",
                                                "The _train leaves from platform two. \\"}) +
                                       Strings({"ticket", "London", "train"}));
}

// The day's journal ("Suivi" of today's storage) holds the ordering's
// events in the order they happened, each a type byte, a valid time stamp
// (u32 0, then 8 bytes) and its fields: EvtDebutExo2 (53) as the tab is
// entered, then for Finish EvtExo2 (55) with the empty answer row and
// EvtFinExo2 (54: no check, 0 %, state 5), and EvtFinExo2 again as the
// screen is left.
TEST(ExercisesInTheProgram, TheJournalRecordsTheOrderingsEventsLaidOutByHand) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(TrackedWithoutVoice());
    ASSERT_TRUE(StartOnExerciseTab(run, 3799));
    auto* two = CurrentExercise<CType2>(run);
    ASSERT_NE(two, nullptr);
    // Type2.002 without voice: PART1..4 in file order, each at its place
    // among the parts as shown.
    ASSERT_EQ(two->GetExercisePath().Right(9), CString("Type2.002"));
    std::string positions = Count(4);
    for (const char* part : {"The train", "leaves", "from platform two", "at ten."}) {
        const auto at = std::find(two->Parts().begin(), two->Parts().end(), CString(part));
        ASSERT_NE(at, two->Parts().end()) << part;
        positions += static_cast<char>(at - two->Parts().begin());
    }
    run.probe().post_command(1292);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_EQ(two->GetState(), 5);
    run.probe().post_command(ID_FRAME_HOME);
    ASSERT_TRUE(run.probe().wait_idle());
    EXPECT_EQ(run.close(), 0);

    StorageStack root, course, suivi, day;
    ASSERT_TRUE(OpenSuivi(run, root, course, suivi));
    ASSERT_TRUE(day.OpenStorageOf(suivi, COleDateTime::GetCurrentTime().Format("%Y%m%d"), FALSE, FALSE));
    const std::string journal = StreamBytes(day.GetTop(), "Suivi");

    // Each record after the one before: its type, a valid stamp, its fields.
    const std::vector<std::pair<char, std::string>> records = {
        {53, std::string("\x02\x02\x00", 3) + positions},
        {55, Count(0)},
        {54, std::string("\x00\x00\x05", 3)},
        {54, std::string("\x00\x00\x05", 3)},
    };
    size_t from = 0;
    for (const auto& [type, fields] : records) {
        SCOPED_TRACE(testing::Message() << "event " << int(type) << " from byte " << from);
        size_t at = from;
        for (; at + 13 + fields.size() <= journal.size(); ++at)
            if (journal[at] == type && journal.compare(at + 1, 4, std::string(4, '\0')) == 0 &&
                journal.compare(at + 13, fields.size(), fields) == 0)
                break;
        ASSERT_LE(at + 13 + fields.size(), journal.size()) << "not in the journal";
        from = at + 13 + fields.size();
    }
}

}  // namespace
}  // namespace kestrova::test
