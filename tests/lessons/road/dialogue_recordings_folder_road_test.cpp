// What a dialogue makes in a student's folder, through the real program as
// students of a class's group (fake accounts made through root) under umask
// 002 and 022: the recordings' folder and every file in it are the
// student's alone from the moment they exist, so they never cost the
// student the folder, the list's entry or the record.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/main_frame.h"
#include "core/course/course_file.h"
#include "lessons/dialogue.h"
#include "lessons/register_lessons.h"
#include "platform/afx/wnd.h"
#include "platform/speech/asr_api.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/classroom.h"
#include "tests/support/scripted_said.h"
#include "tracking/spoken_records.h"
#include "tracking/tracking_host.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
constexpr UINT kCommandDialogue = 3812;

// Answer 1 of question 1 of the spoken dialogue, every part heard at the
// top level (so each is recorded into the dialogue folder's "wav\"), then
// Home, which stores the path.
std::string AnswerTheFirstQuestion(ProgramRun& run) {
    CBaseCours* course = GetPravettoApp()->CurrentCourseFile;
    if (!course) return "no course";
    const WORD parts = course->GetPartCount(1, 1);
    for (WORD p = 1; p <= parts; ++p) speech::script_outcome(Said("0011" + std::to_string(p)));
    run.probe().post_command(kCommandDialogue);
    CDialogue* dialogue = run.top<CDialogue>();
    if (!dialogue) return "no dialogue on top";
    if (!run.advance_until([&] { return dialogue->Flow().m_path.size() == 1; }, 60000))
        return "the answer was never complete";
    run.probe().post_command(ID_FRAME_HOME);
    return "";
}

// The record the program keeps in memory holds question 1's spoken answer:
// it was read from the earlier session's record.
std::string TheEarlierAnswerIsKnown(ProgramRun&) {
    CSuiviDialogue* record = GetTrackingHost().GetDialogueRecord();
    if (!record) return "no dialogue record";
    return record->GetCategory(0, 1).items.count(1) ? "" : "question 1's answer is not in the record";
}

// With the recordings kept beside the record (PRO SaveDialogInTracking 1),
// a student's first dialogue makes "wav\" in the student's folder. It is
// the student's alone, as is every file made there, so the next start finds
// nothing in the folder that others could have put there: the same folder,
// the same entry, the earlier session's record. One an earlier version left
// open to the group is closed to it again, and costs the student nothing
// either. In a class's folder and in the account's own "Tracking" folder.
TEST(StudentsOwnFolders, ADialoguesRecordingsLeaveTheStudentTheirFolderAndRecord) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    Classroom room("", OneCourseHeardByScript());
    ProgramRun::write_setting_int("PRO", "SaveDialogInTracking", 1);
    int n = 0;
    for (const bool shared : {true, false}) {
        for (mode_t mask : {mode_t{002}, mode_t{022}}) {
            SCOPED_TRACE(std::string(shared ? "a class's folder" : "the account's own folder") +
                         (mask == 002 ? ", umask 002" : ", umask 022"));
            fs::path users = room.run.writable() / "Tracking";
            if (shared) {
                room.use("class" + std::to_string(n++));
                users = room.folder;
            } else {
                ProgramRun::write_setting("PRO", "TrackingPath", "");
                fs::remove_all(users);
            }
            const fs::path own = users / "ANN_LE00";
            SessionSteps dialogue;
            dialogue.after = AnswerTheFirstQuestion;
            const Session first = run_session(room.run, room.ann, room.group, mask, "Ann Lee", dialogue);
            ASSERT_EQ(first.ids(), std::vector<UINT>{kNewStudentQuestion}) << describe(first);
            ASSERT_EQ(first.failed, "") << describe(first);
            ASSERT_TRUE(fs::is_directory(own / "wav"));
            EXPECT_TRUE(fs::exists(own / "wav" / "Q1R1P1.wav"));
            EXPECT_TRUE(fs::exists(own / "script.vsk"));
            EXPECT_EQ(open_to_others(own, room.ann), "");
            const int score = StoredBestScore(own / "course.fup", 1);
            EXPECT_GT(score, 0);
            const std::string list = read_all(users / "LISTE.TXT");
            EXPECT_EQ(list, "[Eleve]\r\nAnn Lee=ANN_LE00\r\n");

            SessionSteps again;
            again.after = TheEarlierAnswerIsKnown;
            const Session second = run_session(room.run, room.ann, room.group, mask, "Ann Lee", again);
            EXPECT_EQ(second.top, "CPravettoView") << describe(second);
            EXPECT_TRUE(second.boxes.empty()) << describe(second);
            EXPECT_EQ(second.failed, "") << describe(second);
            EXPECT_FALSE(anonymous(room.run));
            EXPECT_EQ(read_all(users / "LISTE.TXT"), list);
            EXPECT_FALSE(fs::exists(users / "ANN_LE01"));
            EXPECT_EQ(StoredBestScore(own / "course.fup", 1), score);
            EXPECT_TRUE(fs::exists(own / "wav" / "Q1R1P1.wav"));

            ASSERT_EQ(::chmod((own / "wav").c_str(), shared ? 02775 : 0775), 0);
            const Session third = run_session(room.run, room.ann, room.group, mask, "Ann Lee", again);
            EXPECT_TRUE(third.boxes.empty()) << describe(third);
            EXPECT_EQ(third.failed, "") << describe(third);
            EXPECT_EQ(read_all(users / "LISTE.TXT"), list);
            EXPECT_FALSE(fs::exists(users / "ANN_LE01"));
            struct stat wav {};
            ASSERT_EQ(::lstat((own / "wav").c_str(), &wav), 0);
            EXPECT_EQ(wav.st_mode & (S_IWGRP | S_IWOTH), 0u);
        }
    }
}

}  // namespace
}  // namespace kestrova::test
